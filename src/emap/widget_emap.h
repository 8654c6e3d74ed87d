#pragma once

#include "widgets/tabpage.h"

#include <QFrame>
#include <QModelIndex>

class LUEditEmapWidget;
class LUEmapPreview;
class LUEmapTreeView;
class LUPicLable;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;

// The main window's page of electronic maps: the group tree, the button
// that hides it, the map area and a tool bar. The map area shows either the
// grid of every map's thumbnail or the canvas with one map, in view or edit
// mode; each mode has its own tool buttons. A channel clicked in the tree
// marks the maps or the hot spot that hold it, a hot spot pressed on the
// map shows its channel in the tree.
class widget_Emap : public QFrame, public TabPage
{
    Q_OBJECT
public:
    explicit widget_Emap(QWidget *parent = nullptr);
    ~widget_Emap() override;

    ViewType viewType() const override { return ViewType::EMap; }
    bool isBusy() const override { return false; }
    void stop() override {}
    void closePopups() override;

    // The map to keep in the window status: -1 for the grid, -2 for none.
    int currentMapId() const;
    // Opens the map of that ID as a new visit; an unknown ID does nothing.
    void showMapById(int id);
    // Whether the shown map already holds a hot spot of the channel; no map
    // is shown while the grid is.
    bool showsChannelHotSpot(qint64 channelId) const;

    LUEmapTreeView *treeView() const { return m_pTreeView; }
    LUEditEmapWidget *editWidget() const { return m_canvas; }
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
    QToolButton *backToGridButton() const { return m_pBackUpPicList; }
    QToolButton *addHotRegionButton() const { return m_pAddHotRegion; }
    QToolButton *modifyObjectButton() const { return m_pModifyHotSPot; }
    QToolButton *deleteObjectButton() const { return m_pDelhotSpot; }
    QToolButton *clearAlarmButton() const { return m_pClearAlarm; }

    void showGridButtons();
    void showViewButtons();
    void showEditButtons();
    // Over the view mode's set while a map never closed before is shown.
    void showNewMapButtons();

public slots:
    void showTree(bool checked);
    void showMapPreview(bool checked);
    void showPicList();
    void showMapEdit(bool checked);
    void exportMap();
    void deleteMap();
    void modifyEmapResponse();
    void editEmapResponse(LUPicLable *label, bool history);
    void showEditEmapObjectButton(bool visible, int type);
    void pressTreeChannel(const QModelIndex &index);
    void pressObjectResponse(int channelId);
    void next();
    void backup();
    void jumpTOTargetMapRes(int mapId, bool history);
    void curUserChangeRes();

private:
    void buildForm();
    void initTree();
    void initStyle();
    void applyRights();
    bool hasRight() const;
    bool gridShown() const;
    // Leaves the canvas for the grid after its map was written back.
    void showGrid();
    // One history step; a step with nowhere to go hides its own button.
    void step(bool forward);

    LUEmapTreeView *m_pTreeView = nullptr;
    QPushButton *m_pShow = nullptr;
    LUEmapPreview *m_preview = nullptr;
    LUEditEmapWidget *m_canvas = nullptr;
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
