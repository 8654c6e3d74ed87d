#pragma once

#include "widgets/tabpage.h"

#include <QFrame>
#include <QModelIndex>

class LUEmapPreview;
class LUEmapTreeView;
class LUPicLable;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;

// The main window's page of electronic maps: the group tree, the button
// that hides it, the map area and a tool bar. The map area shows the grid of
// every map's thumbnail; the tree marks the maps that hold a channel.
class widget_Emap : public QFrame, public TabPage
{
    Q_OBJECT
public:
    explicit widget_Emap(QWidget *parent = nullptr);
    ~widget_Emap() override;

    ViewType viewType() const override { return ViewType::EMap; }
    bool isBusy() const override { return false; }
    void stop() override {}

    // The map to keep in the window status: -1 for the grid.
    int currentMapId() const;
    // Opens the map of that ID as a new visit; an unknown ID does nothing.
    void showMapById(int id);
    // Whether the shown map already holds a hot spot of the channel; no map
    // is shown while the grid is.
    bool showsChannelHotSpot(qint64 channelId) const;

    LUEmapTreeView *treeView() const { return m_pTreeView; }
    LUEmapPreview *preview() const { return m_preview; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QPushButton *showButton() const { return m_pShow; }
    QPushButton *previewModeButton() const { return m_pMapPreview; }
    QPushButton *editModeButton() const { return m_pMapEdit; }
    QPushButton *exportButton() const { return m_pMapExport; }
    // The ten tool buttons in tool bar order.
    QList<QToolButton *> toolButtons() const;
    QToolButton *addButton() const { return m_pAddMap; }
    QToolButton *modifyButton() const { return m_pEditMap; }
    QToolButton *deleteButton() const { return m_pDelMap; }
    QToolButton *backButton() const { return m_pBackupParMap; }
    QToolButton *nextButton() const { return m_pNext; }

    void showGridButtons();

public slots:
    void showTree(bool checked);
    void showPicList();
    void exportMap();
    void deleteMap();
    void modifyEmapResponse();
    void editEmapResponse(LUPicLable *label, bool history);
    void pressTreeChannel(const QModelIndex &index);
    void curUserChangeRes();

private:
    void buildForm();
    void initTree();
    void initStyle();
    void applyRights();
    bool hasRight() const;

    LUEmapTreeView *m_pTreeView = nullptr;
    QPushButton *m_pShow = nullptr;
    LUEmapPreview *m_preview = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_lLayout = nullptr;
    QFrame *m_pTitlebar = nullptr;
    QPushButton *m_pMapPreview = nullptr;
    QPushButton *m_pMapEdit = nullptr;
    QPushButton *m_pMapExport = nullptr;
    QToolButton *m_pBackUpPicList = nullptr;
    QToolButton *m_pAddMap = nullptr;
    QToolButton *m_pEditMap = nullptr;
    QToolButton *m_pDelMap = nullptr;
    QToolButton *m_pAddHotRegion = nullptr;
    QToolButton *m_pModifyHotSPot = nullptr;
    QToolButton *m_pDelhotSpot = nullptr;
    QToolButton *m_pClearAlarm = nullptr;
    QToolButton *m_pBackupParMap = nullptr;
    QToolButton *m_pNext = nullptr;
};
