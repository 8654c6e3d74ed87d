#pragma once

#include <QPointer>
#include <QWidget>

class LUGroupChannel;
class QStackedWidget;

// The container of the remote playback windows: takes a channel dropped
// from a playback tree of its own page and goes full screen (Escape
// toggles).
class Widget_Playback_Videos : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Playback_Videos(QWidget *parent = nullptr);

    void toggleFullScreen();
    bool isFullScreenShown() const { return m_fullScreen; }
    // Drops are taken only from this tree (null: from none).
    void setDragSource(QWidget *tree) { m_tree = tree; }

signals:
    void searhRequest(LUGroupChannel *channel, QWidget *target);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const QObject *ownTree() const;

    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_tree;
    bool m_fullScreen = false;
};
