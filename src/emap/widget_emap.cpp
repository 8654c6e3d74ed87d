/*
 * Runs the map page: a channel tree, and beside it one place shared by the thumbnail grid and the
 * canvas of an opened map. Moving between them means closing the map on the canvas, switching
 * which of the two is shown, and choosing the buttons that fit. The history in m_preview records
 * where the user is, with -1 for the grid and -2 for no entry. Changing maps needs the map right,
 * which is checked in the slots as well as by disabling buttons.
 */
#include "widget_emap.h"

#include "emapnotice.h"
#include "emapobjecttable.h"
#include "emappictures.h"
#include "lueditemapwidget.h"
#include "luemap.h"
#include "luemapforwordandbackup.h"
#include "luemappreview.h"
#include "luemapshowwidget.h"
#include "luemaptreeview.h"
#include "lupiclable.h"
#include "widget_addemap.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/luusersmodel.h"
#include "widgets/dialog_base.h"
#include "widgets/luitemdelegateforhotspot.h"
#include "widgets/widget_confirmbox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int StyledEditionFlag = 48;
constexpr int ExportEditionFlag = 34;

// Copies the plain files of one folder into another, replacing files of the
// same name; the first failure ends the walk.
bool copyFolderFiles(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList files =
        QDir(from).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString target = QDir(to).filePath(file.fileName());
        // QFile::copy() refuses to overwrite, so a file of the same name must go first.
        if (QFileInfo::exists(target))
            QFile::remove(target);
        if (!QFile::copy(file.absoluteFilePath(), target))
            return false;
    }
    return true;
}
} // namespace

widget_Emap::widget_Emap(QWidget *parent) : QFrame(parent), TabPage(parent)
{
    // Comes first because it creates the widgets the later steps use. The grid widget has no owner
    // until initStyle() puts it into the scroll area.
    buildForm();
    m_pTreeView->setModel(Service::getGroupsModel());
    m_pTreeView->setPage(this);
    m_preview->history()->setCurrentId(-1);
    showGridButtons();
    initTree();
    initStyle();

    connect(m_pShow, &QPushButton::clicked, this, &widget_Emap::showTree);
    connect(m_pMapPreview, &QPushButton::clicked, this, &widget_Emap::showMapPreview);
    connect(m_pMapEdit, &QPushButton::clicked, this, &widget_Emap::showMapEdit);
    connect(m_pMapExport, &QPushButton::clicked, this, &widget_Emap::exportMap);
    connect(m_pBackUpPicList, &QToolButton::clicked, this, &widget_Emap::showPicList);
    connect(m_preview, &LUEmapPreview::editEmapRequest, this, &widget_Emap::editEmapResponse);
    connect(m_canvas, &LUEditEmapWidget::showEditEmapObjectButton, this,
            &widget_Emap::showEditEmapObjectButton);
    connect(m_canvas, &LUEditEmapWidget::jumpTOTargetMap, this, &widget_Emap::jumpTOTargetMapRes);
    // A double-click on the map acts as the modify button, hidden or not.
    connect(m_canvas, &LUEditEmapWidget::modifyMapReq, m_pEditMap,
            [this] { emit m_pEditMap->clicked(); });
    connect(m_canvas, &LUEditEmapWidget::pressEmaoObjectReq, this,
            &widget_Emap::pressObjectResponse);
    connect(m_pBackupParMap, &QToolButton::clicked, this, &widget_Emap::backup);
    connect(m_pNext, &QToolButton::clicked, this, &widget_Emap::next);
    connect(m_pAddMap, &QToolButton::clicked, this, [this] {
        if (hasRight())
            m_preview->addEmapResponse();
    });
    connect(m_pDelMap, &QToolButton::clicked, this, &widget_Emap::deleteMap);
    connect(m_pEditMap, &QToolButton::clicked, this, &widget_Emap::modifyEmapResponse);
    // The object actions change maps: only for a user with the map right.
    connect(m_pModifyHotSPot, &QToolButton::clicked, this, [this] {
        if (hasRight())
            m_canvas->modifyEmapObject();
    });
    connect(m_pDelhotSpot, &QToolButton::clicked, this, [this] {
        if (hasRight())
            m_canvas->deleteEmapObject();
    });
    connect(m_pAddHotRegion, &QToolButton::clicked, this, [this] {
        if (hasRight())
            m_canvas->addHotRegion();
    });
    connect(m_pTreeView, &QTreeView::clicked, this, &widget_Emap::pressTreeChannel);
    connect(m_pClearAlarm, &QToolButton::clicked, m_canvas, &LUEditEmapWidget::clearAllAlarm);
    connect(m_preview, &LUEmapPreview::deleteEmapUpdateTree, m_canvas,
            &LUEditEmapWidget::deleteEmapUpdateTree);
    if (LUUsersModel *users = Service::getUsersModel())
        connect(users, &LUUsersModel::curUserChangeSingal, this, &widget_Emap::curUserChangeRes);

    // Needed once at the start; later curUserChangeRes() repeats it when the user changes.
    applyRights();
    m_pMapPreview->setText(languageText(1357));
    m_pMapEdit->setText(languageText(1358));
    if (Service::getSettings()->editionFlag(StyledEditionFlag)) {
        m_pMapPreview->setStyleSheet(QStringLiteral("color:rgb(0,175,152)"));
        m_pMapEdit->setStyleSheet(QStringLiteral("color:rgb(0,175,152)"));
    }
}

widget_Emap::~widget_Emap()
{
    // The canvas is a child widget and is deleted only after this body, so it can still close its
    // map here.
    m_canvas->closeMap();
}

void widget_Emap::closePopups()
{
    m_canvas->closeVideoPopup();
}

// Sets up the widgets and their places. The texts of the mode buttons and the object names of the
// tool buttons are provisional: initStyle() and the constructor replace them with translated texts
// and with names shared by a group of buttons.
void widget_Emap::buildForm()
{
    setObjectName(QStringLiteral("widget_Emap"));
    resize(743, 619);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("m_verticalLayout"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);

    m_lLayout = new QHBoxLayout;
    m_lLayout->setObjectName(QStringLiteral("m_lLayout"));
    m_lLayout->setSpacing(0);
    m_pTreeView = new LUEmapTreeView(this);
    m_pTreeView->setFixedWidth(200);
    m_pShow = new QPushButton(this);
    m_pShow->setFixedWidth(10);
    m_pShow->setCheckable(true);
    m_lLayout->addWidget(m_pTreeView);
    m_lLayout->addWidget(m_pShow);
    // The map area: the canvas and the grid in its scroll area share one
    // place; one of them is shown.
    m_preview = new LUEmapPreview;
    m_preview->setObjectName(QStringLiteral("widget"));
    m_canvas = new LUEditEmapWidget(this);
    m_canvas->setObjectName(QStringLiteral("widget_2"));
    m_canvas->setChannelSource(m_pTreeView);
    m_canvas->hide();
    m_lLayout->addWidget(m_canvas);
    m_scroll = new QScrollArea(this);
    m_lLayout->addWidget(m_scroll);
    vertical->addLayout(m_lLayout);

    m_pTitlebar = new QFrame(this);
    m_pTitlebar->setMinimumSize(5, 40);
    m_pTitlebar->setFrameShape(QFrame::StyledPanel);
    m_pTitlebar->setFrameShadow(QFrame::Raised);
    auto *bar = new QHBoxLayout(m_pTitlebar);
    bar->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *modes = new QHBoxLayout;
    modes->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_pMapPreview = new QPushButton(QStringLiteral("Map Preview"), m_pTitlebar);
    m_pMapPreview->setCheckable(true);
    m_pMapEdit = new QPushButton(QStringLiteral("Edit Map"), m_pTitlebar);
    m_pMapEdit->setCheckable(true);
    m_pMapExport = new QPushButton(QStringLiteral("PushButton"), m_pTitlebar);
    m_pMapExport->setMinimumSize(80, 30);
    m_pMapExport->setMaximumSize(150, 30);
    modes->addWidget(m_pMapPreview);
    modes->addWidget(m_pMapEdit);
    modes->addWidget(m_pMapExport);
    bar->addLayout(modes);
    bar->addStretch();
    // Each call appends to the bar, so the order of the calls below is the order of the buttons in
    // it.
    const auto tool = [this, bar](const char *name, const char *text) {
        auto *button = new QToolButton(m_pTitlebar);
        button->setObjectName(QLatin1String(name));
        button->setText(QLatin1String(text));
        button->setFixedSize(30, 30);
        bar->addWidget(button);
        return button;
    };
    m_pBackUpPicList = tool("m_pBackUpPicList", "B_L");
    m_pAddMap = tool("m_pAddMap", "E_a");
    m_pEditMap = tool("m_pEditMap", "E_m");
    m_pDelMap = tool("m_pDelMap", "E_d");
    m_pAddHotRegion = tool("m_pAddHotRegion", "O_a");
    m_pModifyHotSPot = tool("m_pModifyHotSPot", "O_m");
    m_pDelhotSpot = tool("m_pDelhotSpot", "O_d");
    m_pClearAlarm = tool("m_pClearAlarm", "C_A");
    m_pClearAlarm->setMinimumSize(30, 0);
    m_pBackupParMap = tool("m_pBackupParMap", "B_p");
    m_pNext = tool("m_pNext", "N");
    bar->addStretch();
    vertical->addWidget(m_pTitlebar);
}

QList<QToolButton *> widget_Emap::toolButtons() const
{
    return {m_pBackUpPicList, m_pAddMap,     m_pEditMap,    m_pDelMap,       m_pAddHotRegion,
            m_pModifyHotSPot, m_pDelhotSpot, m_pClearAlarm, m_pBackupParMap, m_pNext};
}

void widget_Emap::initTree()
{
    QList<int> ids = EmapObjectTable().allChannelIds();
    ids.removeAll(0);
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->channelsByIds(ids);
    m_pTreeView->setObjectName(QStringLiteral("TreeView"));
    m_pTreeView->header()->hide();
    m_pTreeView->setAnimated(true);
    m_pTreeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pTreeView->setItemDelegate(new LuItemDelegateForHotSpot(m_pTreeView));
    m_pTreeView->setIconSize(QSize(25, 25));
}

void widget_Emap::initStyle()
{
    // All ten share one object name, which lets a single style rule reach them; from here on they
    // can no longer be found by the names buildForm() gave them.
    for (QToolButton *button : toolButtons()) {
        button->setObjectName(QStringLiteral("controlbutton"));
        button->setIconSize(QSize(30, 30));
    }
    for (QPushButton *button : {m_pMapPreview, m_pMapEdit, m_pMapExport})
        button->setObjectName(QStringLiteral("EmapModelButton"));
    m_pShow->setObjectName(QStringLiteral("showorhide"));
    m_pShow->setIcon(QIcon(iconPath(QStringLiteral("hide"))));
    m_pTitlebar->setObjectName(QStringLiteral("EMapTitleBar"));

    // A null icon means the button gets its picture later: showEditEmapObjectButton() sets it by
    // the type of the object.
    const struct
    {
        QToolButton *button;
        const char *icon;
        int tip;
    } tools[] = {
        {m_pBackUpPicList, "emap-piclist", 1368},
        {m_pAddMap, "emap-add", 1367},
        {m_pEditMap, "emap-modify", 1362},
        {m_pDelMap, "emap-del", 1361},
        {m_pAddHotRegion, "emap-hot-region-add", 1359},
        {m_pModifyHotSPot, nullptr, 1363},
        {m_pDelhotSpot, nullptr, 1360},
        {m_pClearAlarm, "clear-alarm", 1366},
        {m_pBackupParMap, "emap-previous", 1364},
        {m_pNext, "emap-next", 1365},
    };
    for (const auto &tool : tools) {
        if (tool.icon)
            tool.button->setIcon(QIcon(iconPath(QLatin1String(tool.icon))));
        tool.button->setToolTip(languageText(tool.tip));
    }
    m_pMapExport->setText(languageText(2126));
    m_pMapEdit->setToolTip(languageText(1369));
    m_pMapPreview->setToolTip(languageText(1370));
    m_pMapEdit->setChecked(false);
    m_pMapPreview->setChecked(true);

    m_scroll->setObjectName(QStringLiteral("EmappreviewScroll"));
    m_scroll->setWidgetResizable(true);
    // From here the scroll area owns the grid and, being resizable, fits it to the view.
    m_scroll->setWidget(m_preview);
    m_scroll->setAutoFillBackground(true);
    m_scroll->setStyleSheet(
        Service::getSettings()->editionFlag(StyledEditionFlag)
            ? QStringLiteral("background:rgb(255,255,255);border:1px solid rgb(1,193,172);")
            : QStringLiteral("background:rgb(160,160,181);border:1px solid rgb(139,137,137);"));
    m_scroll->show();
    m_pMapExport->setVisible(Service::getSettings()->editionFlag(ExportEditionFlag));
}

// Next is left alone here and in showEditButtons(): editEmapResponse() and step() set it.
void widget_Emap::showViewButtons()
{
    m_pMapPreview->show();
    m_pMapEdit->show();
    m_pAddMap->hide();
    m_pEditMap->hide();
    m_pDelMap->hide();
    m_pAddHotRegion->hide();
    m_pModifyHotSPot->hide();
    m_pDelhotSpot->hide();
    m_pClearAlarm->show();
    m_pBackupParMap->show();
    m_pBackUpPicList->show();
}

void widget_Emap::showEditButtons()
{
    m_pMapPreview->show();
    m_pMapEdit->show();
    m_pAddMap->hide();
    m_pEditMap->show();
    m_pDelMap->show();
    m_pAddHotRegion->show();
    m_pModifyHotSPot->hide();
    m_pDelhotSpot->hide();
    m_pClearAlarm->hide();
    m_pBackupParMap->hide();
    m_pBackUpPicList->show();
}

void widget_Emap::showNewMapButtons()
{
    m_pEditMap->show();
    m_pDelMap->show();
    m_pAddHotRegion->show();
    m_pClearAlarm->hide();
}

void widget_Emap::showGridButtons()
{
    m_pMapPreview->hide();
    m_pMapEdit->hide();
    m_pAddMap->show();
    m_pEditMap->show();
    m_pDelMap->show();
    m_pAddHotRegion->hide();
    m_pModifyHotSPot->hide();
    m_pDelhotSpot->hide();
    m_pClearAlarm->hide();
    m_pBackupParMap->hide();
    m_pBackUpPicList->hide();
    m_pNext->hide();
}

bool widget_Emap::hasRight() const
{
    // Without a rights object the answer is no, so the page is locked rather than open in that
    // case.
    const LUCurUserRight *rights = Service::getCurUserRight();
    return rights && rights->hasEmapRight();
}

// Sets the enabled state of the buttons, while the methods that pick buttons for a mode work on
// visibility; so switching modes cannot enable a button for a user without the right. Edit mode is
// left in either case, so a new user starts out viewing.
void widget_Emap::applyRights()
{
    const bool allowed = hasRight();
    for (QWidget *button : std::initializer_list<QWidget *>{
             m_pMapPreview, m_pMapEdit, m_pAddMap, m_pEditMap, m_pDelMap, m_pAddHotRegion,
             m_pBackupParMap, m_pBackUpPicList, m_pClearAlarm, m_pDelhotSpot, m_pModifyHotSPot})
        button->setEnabled(allowed);
    // Exporting copies every map picture out of the client.
    m_pMapExport->setEnabled(allowed);
    m_canvas->setEditMode(false);
    // The grid's own add button acts for the page's.
    if (QPushButton *add = m_preview->addButton())
        add->setEnabled(allowed);
}

void widget_Emap::curUserChangeRes()
{
    applyRights();
    // Leaving edit mode shows the view mode's buttons while a map is shown.
    if (!gridShown() && m_canvas->currentPicLable())
        showMapPreview(false);
}

// The history answers first. If it has no entry (-2), what is shown decides: -1 for the grid, the
// map's ID for the canvas, or again -2 when neither gives an answer.
int widget_Emap::currentMapId() const
{
    const int id = m_preview->history()->currentId();
    if (id != -2)
        return id;
    if (gridShown())
        return -1;
    if (m_canvas->isVisibleTo(this) && m_canvas->currentPicLable() &&
        m_canvas->currentPicLable()->emap())
        return int(m_canvas->currentPicLable()->emap()->ID);
    return -2;
}

bool widget_Emap::gridShown() const
{
    // Asks whether the grid would be visible if the page were, so the answer stays right while the
    // page itself is hidden, behind another tab for instance. isVisible() would then be false.
    return m_scroll->isVisibleTo(this);
}

void widget_Emap::showMapById(int id)
{
    m_preview->openMapById(id, false);
}

bool widget_Emap::showsChannelHotSpot(qint64 channelId) const
{
    return !gridShown() && m_canvas->currentPicLable() && m_canvas->hasChannelHotSpot(channelId);
}

// Toggles by whether the tree is shown now, not by the button's checked state, so the two cannot
// drift apart. The icon names the next action: hiding the tree sets "show".
void widget_Emap::showTree(bool checked)
{
    Q_UNUSED(checked)
    const bool shown = m_pTreeView->isVisibleTo(this);
    m_pTreeView->setVisible(!shown);
    m_pShow->setIcon(QIcon(iconPath(shown ? QStringLiteral("show") : QStringLiteral("hide"))));
}

// Clicking a checkable button flips its state before this slot runs, so both states are set
// outright here. In view mode Edit is checked and Preview is not; showMapEdit() leaves the
// reverse.
void widget_Emap::showMapPreview(bool checked)
{
    Q_UNUSED(checked)
    showViewButtons();
    m_canvas->setEditMode(false);
    if (m_pMapPreview->isChecked())
        m_pMapPreview->setChecked(false);
    if (!m_pMapEdit->isChecked())
        m_pMapEdit->setChecked(true);
}

// The right is checked before anything changes, since a slot can be called without its button and
// a disabled button alone would not stop that.
void widget_Emap::showMapEdit(bool checked)
{
    Q_UNUSED(checked)
    if (!hasRight())
        return;
    showEditButtons();
    m_canvas->setEditMode(true);
    if (!m_pMapPreview->isChecked())
        m_pMapPreview->setChecked(true);
    if (m_pMapEdit->isChecked())
        m_pMapEdit->setChecked(false);
}

// Does not touch the history, so that step() can return to the grid without adding a visit; a
// caller that goes there anew records -1 itself, as showPicList() does. The map is closed while
// the canvas is still in place.
void widget_Emap::showGrid()
{
    m_canvas->closeMap();
    m_scroll->show();
    m_canvas->hide();
    showGridButtons();
    // Must follow showGridButtons(), which hides this button; a grid reached from a map still
    // offers the way back.
    m_pBackupParMap->show();
    m_pNext->hide();
}

void widget_Emap::showPicList()
{
    m_preview->history()->visit(-1);
    showGrid();
}

// Brings the label's map to the canvas in view mode. history is true for a map reached through the
// history, whose position has already moved; recording a visit then would add an entry for a mere
// step back or forward.
void widget_Emap::editEmapResponse(LUPicLable *label, bool history)
{
    if (!label || !label->emap())
        return;
    // A map still on the canvas (several maps just added, a map opened by
    // its id) is written back first: its objects would stay over the next
    // map and the map would count as open for good.
    if (m_canvas->currentPicLable() && m_canvas->currentPicLable() != label)
        m_canvas->closeMap();
    if (!history)
        m_preview->history()->visit(int(label->emap()->ID));
    m_pBackupParMap->show();
    m_pNext->hide();
    m_pMapPreview->setChecked(true);
    m_pMapEdit->setChecked(false);
    // The canvas and the grid take turns in one place: the one shown last
    // has the size. A map that came back with the page, or led to by a
    // hot region, leaves a grid that was never laid out.
    const QSize size = m_scroll->isVisible() ? m_scroll->size() : m_canvas->size();
    // Hidden only after its size was read: once hidden, isVisible() is false and the canvas's size
    // would be taken instead.
    m_scroll->hide();
    m_canvas->show();
    showMapPreview(false);
    m_canvas->showMap(label, size.width(), size.height());
    // A map never closed opens for editing, which only the map right may.
    if (m_canvas->editMode() && !hasRight()) {
        m_canvas->setEditMode(false);
        showViewButtons();
    }
}

void widget_Emap::jumpTOTargetMapRes(int mapId, bool history)
{
    Q_UNUSED(history)
    // A region whose map went meanwhile leads nowhere: the map stays.
    if (!m_preview->thumbnailOf(mapId)) {
        m_canvas->show();
        return;
    }
    // Closed first, so the canvas writes this map back before the next one takes its place.
    m_canvas->closeMap();
    m_preview->openMapById(mapId, false);
}

void widget_Emap::next()
{
    step(true);
}

void widget_Emap::backup()
{
    step(false);
}

// Suppose the history runs from the grid to map 5 to map 7, with 7 shown. Back yields 5: the
// canvas closes 7, map 5 opens, Next appears because 7 can be returned to, and Back stays because
// the grid is still behind. Another Back yields -1, showGrid() runs, and Back disappears since
// nothing is left before it.
void widget_Emap::step(bool forward)
{
    LUEmapForwordAndBackup *history = m_preview->history();
    const int id = forward ? history->goForward() : history->goBack();
    if (id == -2) {
        // There was no place to move to, so the button for this direction is hidden and the
        // opposite one shown.
        emapNotice(forward ? 1376 : 1377);
        m_pBackupParMap->setVisible(forward);
        m_pNext->setVisible(!forward);
        return;
    }
    if (id >= 0) {
        m_canvas->closeMap();
        m_preview->openMapById(id, true);
    } else if (id == -1 && !gridShown()) {
        showGrid();
    }
    // Set last, because showGrid() and editEmapResponse() hide Next and show Back whatever the
    // history holds. The button opposite to the move is shown outright, since the place just left
    // can be returned to.
    m_pNext->setVisible(!forward || history->canGoForward());
    m_pBackupParMap->setVisible(forward || history->canGoBack());
}

void widget_Emap::showEditEmapObjectButton(bool visible, int type)
{
    if (!visible) {
        m_pModifyHotSPot->hide();
        m_pDelhotSpot->hide();
        return;
    }
    m_pModifyHotSPot->show();
    m_pDelhotSpot->show();
    // Type 0 gets the hot spot icons and tips, type 1 those of a hot region; another value leaves
    // the buttons as last set.
    if (type == 0) {
        m_pModifyHotSPot->setIcon(QIcon(iconPath(QStringLiteral("emap-hotspot-modify"))));
        m_pDelhotSpot->setIcon(QIcon(iconPath(QStringLiteral("emap-hotspot-del"))));
        m_pModifyHotSPot->setToolTip(languageText(1363));
        m_pDelhotSpot->setToolTip(languageText(1360));
    } else if (type == 1) {
        m_pModifyHotSPot->setIcon(QIcon(iconPath(QStringLiteral("emap-hot-region-modify"))));
        m_pDelhotSpot->setIcon(QIcon(iconPath(QStringLiteral("emap-hot-region-del"))));
        m_pModifyHotSPot->setToolTip(languageText(1374));
        m_pDelhotSpot->setToolTip(languageText(1375));
    }
}

// Follows a press on a map object back into the tree. The channel sits below a node, which sits
// below a group; both are expanded from the outside in before the channel becomes current, so its
// row can be seen. Setting the current index does not emit clicked, so pressTreeChannel() is not
// run in return.
void widget_Emap::pressObjectResponse(int channelId)
{
    LUGroupChannel *channel = m_canvas->channelOf(channelId);
    auto *groups = qobject_cast<LUGroupsModel *>(m_pTreeView->model());
    if (!channel || !groups)
        return;
    const QModelIndex index = groups->channelIndex(channel);
    if (!index.isValid())
        return;
    const QModelIndex node = index.parent();
    const QModelIndex group = node.parent();
    if (group.isValid() && !m_pTreeView->isExpanded(group))
        m_pTreeView->expand(group);
    if (node.isValid() && !m_pTreeView->isExpanded(node))
        m_pTreeView->expand(node);
    m_pTreeView->setCurrentIndex(index);
}

// The double-click on the canvas emits the button's clicked signal directly, which works even
// while the button is disabled; the check of the right here is what holds then.
void widget_Emap::modifyEmapResponse()
{
    if (!hasRight())
        return;
    const bool grid = gridShown();
    LUPicLable *label = nullptr;
    if (grid) {
        LUEmapShowWidget *selected = m_preview->selected();
        if (!selected) {
            emapNotice(1371);
            return;
        }
        label = selected->picLabel();
    } else {
        label = m_canvas->currentPicLable();
    }
    if (!label)
        return;
    auto *content = new Widget_AddEmap(label, this);
    Dialog_Base dialog(content, languageText(1373));
    dialog.activateWindow();
    if (dialog.exec() != RESULT_ACCEPTED)
        return;
    // takeNewMaps() makes the edited maps this method's own. They are deleted below, so
    // reloadMap() and updateMapLabel() must not be left holding the pointers.
    const QList<LUEmap *> edited = content->takeNewMaps();
    // exec() ran its own event loop, so the canvas may have moved on meanwhile; it is reloaded
    // only if it still shows the label the dialog was opened for.
    for (LUEmap *map : edited) {
        if (!grid && m_canvas->currentPicLable() == label)
            m_canvas->reloadMap(map);
        m_preview->updateMapLabel(map);
    }
    qDeleteAll(edited);
}

// In the grid the selected thumbnail is deleted. With a map open, its thumbnail is selected first,
// the canvas is left for the grid, and then the same delete runs. Both ways end on the grid.
void widget_Emap::deleteMap()
{
    if (!hasRight())
        return;
    const bool grid = gridShown();
    if (grid && !m_preview->selected()) {
        emapNotice(1371);
        return;
    }
    Dialog_Base dialog(new Widget_ConfirmBox(languageText(1372)), languageText(1633));
    dialog.activateWindow();
    if (dialog.exec() != RESULT_YES)
        return;
    if (grid) {
        m_preview->deleteSelectedMap();
        m_canvas->clearMap();
    } else if (LUPicLable *label = m_canvas->currentPicLable()) {
        // The map shown is the one to delete: written back and left first.
        const qint64 id = label->emap() ? label->emap()->ID : -1;
        m_preview->setSelected(m_preview->thumbnailOf(id));
        // Goes through the button, so showPicList() closes the map. click() does nothing on a
        // disabled button, which is why the grid is then checked for and shown directly.
        m_pBackUpPicList->click();
        if (!gridShown())
            showGrid();
        if (m_preview->selected())
            m_preview->deleteSelectedMap();
        m_canvas->clearMap();
    }
    // Records the grid as the current place, so the history does not stand on the deleted map.
    m_preview->history()->visit(-1);
    m_pBackupParMap->show();
    m_pNext->hide();
}

// Groups and nodes are ignored; only a channel has something to point at. In the grid the maps of
// that channel are highlighted, on an open map its hot spot is selected.
void widget_Emap::pressTreeChannel(const QModelIndex &index)
{
    auto *groups = qobject_cast<LUGroupsModel *>(m_pTreeView->model());
    if (!groups || groups->itemType(index) != LUGroupsModel::ItemChannel)
        return;
    auto *channel = qobject_cast<LUGroupChannel *>(groups->itemFromIndex(index));
    if (!channel)
        return;
    if (gridShown())
        m_preview->highlightMapsOfChannel(int(channel->ID));
    else if (m_canvas->isVisibleTo(this))
        m_canvas->selectChannelHotSpot(int(channel->ID));
}

void widget_Emap::exportMap()
{
    // The pictures leave the client: only for a user with the map right.
    if (!hasRight())
        return;
    auto *chooser = new QFileDialog(nullptr, QString(), QDir::homePath());
    // Dialog_Base takes the chooser as its content, which needs Qt's own dialog.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    Dialog_Base dialog(chooser, languageText(102));
    if (dialog.exec() != RESULT_ACCEPTED)
        return;
    // Runs in the calling thread, so the page does not respond until the last file is copied.
    copyFolderFiles(EmapPictures::folder(), chooser->directory().absolutePath());
}
