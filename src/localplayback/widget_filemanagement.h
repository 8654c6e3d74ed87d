/*
 * Declares the page that joins the group tree with the two search tabs. The public accessors hand
 * out the page's own widgets, which stay owned by it; the slots act on whichever tab is current
 * when they run.
 */
#pragma once

#include "widgets/tabpage.h"

#include <QFrame>

class CaptureSearchWidget;
class FileSearchWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;
class VideoSearchWidget;

// The file page: the group tree on the left, the capture and video search
// tabs on the right, delete and save-as below.
class Widget_FileManagement : public QFrame, public TabPage
{
    Q_OBJECT
public:
    explicit Widget_FileManagement(QWidget *parent = nullptr);

    ViewType viewType() const override { return ViewType::File; }
    // The page always reports itself idle and stop() has no effect, so a caller that asks has
    // nothing to wait for.
    bool isBusy() const override { return false; }
    void stop() override {}

    QTreeView *groupTree() const { return m_tree; }
    QTabWidget *tabs() const { return m_tabs; }
    CaptureSearchWidget *captureSearch() const { return m_captures; }
    VideoSearchWidget *videoSearch() const { return m_videos; }
    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *saveAsButton() const { return m_saveAs; }

public slots:
    void deleteFiles();
    void savaAs();
    void showOrHideWidget();
    void checkStatus();

private:
    // Looked up anew on each call instead of being stored, so it cannot lag behind a change of
    // tab.
    FileSearchWidget *currentSearch() const;

    QFrame *m_treeFrame = nullptr;
    QTreeView *m_tree = nullptr;
    QPushButton *m_show = nullptr;
    QTabWidget *m_tabs = nullptr;
    CaptureSearchWidget *m_captures = nullptr;
    VideoSearchWidget *m_videos = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_saveAs = nullptr;
};
