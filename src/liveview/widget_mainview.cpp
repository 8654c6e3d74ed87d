/*
 * Builds the live-view page and joins its tree, screen grid, popups and PTZ panel through signals.
 * A tree action is resolved to a group, device or channel node, checked as far as that action
 * needs, and handed to the grid. In the other direction the grid reports its selected window, and
 * the page moves the tree's current index and sets button icons and enabled states from that
 * window's channel. Tree clicks, double clicks and the close command look channels up in the
 * shared preview registry, so they may act on another page's grid. One edition flag decides
 * between two ways of following the selected window.
 */
#include "liveview/widget_mainview.h"

#include "livepreview/griddevice.h"
#include "livepreview/liveviewlog.h"
#include "livepreview/previewregistry.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/widget_mainview_ptz.h"
#include "liveview/luvideoscreen.h"
#include "liveview/mainviewtree.h"
#include "liveview/screenswitchctrlmenu.h"
#include "liveview/videocontrolbarmanager.h"
#include "liveview/widget_mainview_date.h"
#include "liveview/widget_mainview_layoutmenu.h"
#include "mediaui/certificatetrust.h"
#include "mediaui/liveviewflags.h"
#include "mediaui/luvideoscreenlayout.h"
#include "mediaui/passwordgate.h"
#include "mediaui/remoteconfigopener.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/grouplogids.h"
#include "data/lucuruserright.h"
#include "data/lugroupsmodel.h"
#include "device/deviceviews.h"
#include "device/ludevice.h"
#include "widgets/luitemdelegate.h"

#include <QHBoxLayout>
#include <iterator>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The distributor reaches the page when it closed sounds: the sound
// button follows the selected window again.
class MainViewSoundView : public DeviceView
{
public:
    // Registration lasts exactly as long as this object. It keeps a plain pointer to the page, so
    // the page creates it last in its constructor and drops it first in its destructor.
    explicit MainViewSoundView(Widget_MainView *page) : m_page(page) { DeviceViews::add(this); }
    ~MainViewSoundView() override { DeviceViews::remove(this); }
    Kind viewKind() const override { return Kind::LiveView; }
    void refreshSoundButton() override { m_page->updateSoundButton(); }

private:
    Widget_MainView *m_page;
};

namespace {

// With this edition flag set, the info label turns teal and the Original button stays; without it
// the label keeps its gradient and the button is hidden.
constexpr int InfoColourFlag = 48;
constexpr int RecordButtonTip = 1033;
constexpr int CaptureButtonTip = 1034;
constexpr int NoSoundButtonFlag = 41;
const QString TealText = QStringLiteral("color:rgb(1,193,172)");

bool editionFlag(int n)
{
    return Settings::instance()->editionFlag(n);
}

// The choice made here must agree across the page: the start icon of the stop-all button, the
// tooltips, the PTZ panel's visibility and the handling of a newly selected window all ask it.
bool compactEdition()
{
    return editionFlag(liveview::CompactEditionFlag);
}

// The object name given here is a first value; setUpButtons replaces it for the buttons other than
// m_btnOriginal.
QToolButton *toolButton(QWidget *parent, const char *name, QSize minimum, QSize icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    // A default QSize is -1 x -1 and therefore invalid, so passing {} leaves the style's own
    // minimum, while {0, 0} is valid and is set explicitly.
    if (minimum.isValid())
        b->setMinimumSize(minimum);
    b->setIconSize(icon);
    b->setText(QStringLiteral("..."));
    return b;
}

} // namespace

// The order of the steps matters. buildForm creates the tree, stack and buttons that the later
// steps use, the grid must exist before connectAll reaches its control bar manager, and
// applyEditionTexts comes after setUpButtons to hide or show buttons that are already set up.
Widget_MainView::Widget_MainView(QWidget *hostWindow)
    : QFrame(hostWindow), TabPage(hostWindow),
      m_layoutMenu(std::make_unique<Widget_MainView_LayoutMenu>())
{
    setObjectName(PageName::of(ViewType::MainView));
    m_switchMenu = new ScreenSwitchCtrlMenu(this);
    buildForm();
    // A view does not take ownership of its delegate, so the tree is made the delegate's parent
    // and deletes it.
    m_tree->setItemDelegate(new LuItemDelegate(m_tree));
    // The model belongs to the service locator, not to the tree: setModel takes no ownership, so
    // the model outlives the page's view of it.
    m_tree->setModel(Service::getGroupsModel());
    m_remainTicksLabel->setStyleSheet(TealText);
    connectTree();
    setAcceptDrops(true);
    // Created without a parent; adding it to the stack in the next statement makes the stack its
    // parent and owner.
    m_screen = new LUVideoScreen;
    m_stack->addWidget(m_screen);
    // The catalogue entry is dereferenced unchecked, so the catalogue must already hold the
    // default layout. The page's connections to the grid are made further down, so signals sent
    // during this call do not reach its slots.
    m_screen->setLayout(*LUVideoScreenLayoutManager::instance()->layoutAt(DefaultLayout));
    setUpButtons();
    connectAll();
    applyEditionTexts();
    m_soundView = std::make_unique<MainViewSoundView>(this);
}

Widget_MainView::~Widget_MainView()
{
    // Nothing the grid says while it goes may reach the half-destroyed page.
    m_soundView.reset();
    // The grid is a child widget and is deleted by the QWidget destructor, after this body has run
    // and the page's own members are gone. Cutting its connections to the page here keeps a late
    // signal from calling a slot on those members.
    if (m_screen)
        m_screen->disconnect(this);
}

// The page is a row over the control bar: tree above PTZ panel on the left, then the narrow
// show/hide button, then the stack that takes the remaining space.
void Widget_MainView::buildForm()
{
    resize(712, 581);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setSizeConstraint(QLayout::SetMaximumSize);
    QMargins margins = row->contentsMargins();
    // Only the top margin is cleared; left, right and bottom keep the style's values, so the row
    // starts flush with the page's upper edge.
    margins.setTop(0);
    row->setContentsMargins(margins);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    m_tree = new MainViewTree(this);
    m_tree->setObjectName(QStringLiteral("m_pGroupTree"));
    m_ptz = new Widget_MainView_PTZ(this);
    m_ptz->setObjectName(QStringLiteral("m_pPtz"));
    m_ptz->setFixedWidth(200);
    left->addWidget(m_tree);
    left->addWidget(m_ptz);
    m_btnShow = new QPushButton(this);
    m_btnShow->setObjectName(QStringLiteral("showorhide"));
    m_btnShow->setMaximumWidth(10);
    m_btnShow->setIconSize(QSize(8, 8));
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addLayout(left);
    row->addWidget(m_btnShow);
    row->addWidget(m_stack);
    pageLayout->addLayout(row);
    buildControlBar();
    pageLayout->addWidget(m_controlBar);
}

void Widget_MainView::buildControlBar()
{
    m_controlBar = new QFrame(this);
    m_controlBar->setObjectName(QStringLiteral("m_pControlBar"));
    m_controlBar->setFixedHeight(60);
    m_controlBar->setFrameShape(QFrame::StyledPanel);
    m_controlBar->setFrameShadow(QFrame::Raised);
    m_controlBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_controlBar);
    bar->setContentsMargins(0, 0, 0, 0);
    const QSize wide(32, 28);
    m_btnVideoMode = toolButton(m_controlBar, "m_pVideoModeSwitch", {39, 34}, {24, 24});
    m_btnFullScreen = toolButton(m_controlBar, "m_pBtnFullScreen", {0, 0}, wide);
    m_btnLayout = toolButton(m_controlBar, "m_pBtnLayout", {0, 0}, wide);
    m_btnStopAll = toolButton(m_controlBar, "m_pBtnStopAll", {0, 0}, wide);
    m_btnRecording = toolButton(m_controlBar, "m_pBtnRecording", {0, 0}, wide);
    m_btnCapture = toolButton(m_controlBar, "m_pBtnCapture", {0, 0}, wide);
    m_btnPrev = toolButton(m_controlBar, "m_pBtnPrve", {0, 0}, wide);
    m_btnNext = toolButton(m_controlBar, "m_pBtnNext", {0, 0}, wide);
    m_btnAutoSwitch = toolButton(m_controlBar, "m_pBtnAutoSwitchScreen", {}, {24, 24});
    m_btnVolume = toolButton(m_controlBar, "m_pBtnVolume", {}, wide);
    m_btnOriginal = toolButton(m_controlBar, "m_pBtnSwitchOriginal", {}, wide);
    m_remainTicksLabel = new QLabel(m_controlBar);
    m_remainTicksLabel->setObjectName(QStringLiteral("mRemainTicksLabel"));
    m_infoLabel = new QLabel(QStringLiteral("Page 1 of 1"), m_controlBar);
    m_infoLabel->setObjectName(QStringLiteral("mInfoLabel"));
    m_infoLabel->setStyleSheet(QStringLiteral(
        "QLabel {\t\n\tcolor: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 "
        "rgba(152, 148, 173, 255), stop:0.329545 rgba(211, 211, 211, 255), stop:0.517 "
        "rgba(240, 243, 243, 255), stop:0.755682 rgba(206, 207, 215, 255), stop:1 rgba(152, "
        "156, 175, 255));\n\tfont: 75 11pt \"Century\";\n}"));

    bar->addItem(new QSpacerItem(224, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // This list sets the order of the buttons from left to right. The expanding spacers before and
    // after share the spare width, which keeps the group away from both ends of the bar.
    for (QToolButton *b : {m_btnVideoMode, m_btnFullScreen, m_btnLayout, m_btnStopAll,
                           m_btnRecording, m_btnCapture, m_btnPrev, m_btnNext, m_btnAutoSwitch,
                           m_btnVolume, m_btnOriginal})
        bar->addWidget(b);
    bar->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    bar->addWidget(m_remainTicksLabel);
    bar->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    bar->addWidget(m_infoLabel);
    bar->addItem(new QSpacerItem(100, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_date = new Widget_MainView_Date(m_controlBar);
    // The date label is created last but inserted at position 0, so it stands at the far left,
    // before the first spacer.
    bar->insertWidget(0, m_date);
}

// A QIcon does not tell which name it was built from, so the name is kept as a property beside it
// and iconOf can read it back. Changing an icon without this method would leave that property
// stale.
void Widget_MainView::setIcon(QWidget *button, const QString &name)
{
    if (auto *tool = qobject_cast<QToolButton *>(button))
        tool->setIcon(QIcon(iconPath(name)));
    else if (auto *push = qobject_cast<QPushButton *>(button))
        push->setIcon(QIcon(iconPath(name)));
    button->setProperty("iconName", name);
}

QString Widget_MainView::iconOf(const QWidget *button)
{
    return button ? button->property("iconName").toString() : QString();
}

// Compares current object names and returns the first match in list order. After setUpButtons ten
// of the eleven buttons share the name controlbutton, so that name yields m_btnVideoMode, while
// m_pBtnSwitchOriginal still finds its own button.
QToolButton *Widget_MainView::button(const QString &objectName) const
{
    for (QToolButton *b : {m_btnVideoMode, m_btnFullScreen, m_btnLayout, m_btnStopAll,
                           m_btnRecording, m_btnCapture, m_btnPrev, m_btnNext, m_btnAutoSwitch,
                           m_btnVolume, m_btnOriginal})
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

void Widget_MainView::setUpButtons()
{
    const bool compact = compactEdition();
    const QList<std::pair<QToolButton *, const char *>> icons = {
        {m_btnVideoMode, "mainview_SD"},
        {m_btnFullScreen, "mainview-fullscreen"},
        {m_btnLayout, "mainview-layout1"},
        {m_btnStopAll, compact ? "mainview-play" : "mainview-stop"},
        {m_btnRecording, "playback-record"},
        {m_btnCapture, "playback-capture"},
        {m_btnPrev, "mainview-prev"},
        {m_btnNext, "mainview-next"},
        {m_btnAutoSwitch, "auto-switch-screen"},
        {m_btnVolume, "playback-sound_off"},
        {m_btnOriginal, "original"},
    };
    for (const auto &[b, icon] : icons) {
        setIcon(b, QLatin1String(icon));
        // m_btnOriginal keeps the name from buildControlBar; the others get one common object
        // name.
        if (b != m_btnOriginal)
            b->setObjectName(QStringLiteral("controlbutton"));
    }
    // The icon names what a click will do, and the tree starts out visible, so the first one is
    // hide.
    setIcon(m_btnShow, QStringLiteral("hide"));
    // These four act on a selected window or its channel. They stay disabled until
    // doCurVideoStatusChanged reports a window that has a channel.
    m_btnVideoMode->setEnabled(false);
    m_btnRecording->setEnabled(false);
    m_btnCapture->setEnabled(false);
    m_btnVolume->setEnabled(false);
    m_btnVolume->setHidden(editionFlag(NoSoundButtonFlag));
}

// The table holds slots without arguments, for which Qt drops the checked state that triggered
// carries. Where a slot has an overload taking a node, qOverload picks the empty one, which works
// on the tree's current node.
void Widget_MainView::connectTree()
{
    using T = MainViewTree;
    const QList<std::pair<T::Entry, void (Widget_MainView::*)()>> plain = {
        {T::GroupMainStream, &Widget_MainView::mainStreamAll},
        {T::GroupSubStream, &Widget_MainView::subStreamAll},
        {T::GroupDeviceTime, &Widget_MainView::setDevTimeAll},
        {T::OpenAll, qOverload<>(&Widget_MainView::openAllChannel)},
        {T::CloseAll, &Widget_MainView::closeAllChannel},
        {T::DeviceMainStream, qOverload<>(&Widget_MainView::mainStreamAll1)},
        {T::DeviceSubStream, qOverload<>(&Widget_MainView::subStreamAll1)},
        {T::DeviceMobileStream, qOverload<>(&Widget_MainView::mobileStreamAll1)},
        {T::RemoteConfig, &Widget_MainView::remoteConfig},
        {T::TrustCertificate, &Widget_MainView::trustCertificate},
        {T::TwoWayAudio, &Widget_MainView::twowayAudio},
        {T::ChannelMainStream, qOverload<>(&Widget_MainView::mainStream)},
        {T::ChannelSubStream, qOverload<>(&Widget_MainView::subStream)},
        {T::ChannelMobileStream, qOverload<>(&Widget_MainView::mobileStream)},
    };
    for (const auto &[entry, slot] : plain)
        connect(m_tree->entry(entry), &QAction::triggered, this, slot);
    // This entry and the two-way talk entry stay out of the table because their slots take the
    // checked state: true switches on, false switches off.
    connect(m_tree->entry(T::AlarmSubscription), &QAction::triggered, this,
            &Widget_MainView::subscribeAlarm);
    connect(m_tree->entry(T::TwoWayTalk), &QAction::triggered, this,
            &Widget_MainView::devDualTalk);
    connect(m_btnShow, &QPushButton::clicked, this, &Widget_MainView::showGroupList);
}

// Runs once, after the grid exists; a second run would double the connections, so that one click
// would turn two pages or toggle full screen twice.
void Widget_MainView::connectAll()
{
    using W = Widget_MainView;
    using S = LUVideoScreen;
    connect(m_btnLayout, &QToolButton::clicked, this, &W::showLayoutMenu);
    // The grid's signal carries a model index too, so the two-argument overload is chosen; it
    // drops the index and forwards the channel.
    connect(m_screen, &S::openChannelRequest, this,
            qOverload<LUGroupChannel *, const QModelIndex &>(&W::openChannel));
    connect(m_screen, &S::openAllChannelRequest, this,
            qOverload<LUGroupDevice *, const QModelIndex &>(&W::openAllChannel));
    connect(m_screen, &S::ChangeScreenLayoutRequest, this, &W::ChangeScreenLayout);
    connect(m_tree, &QTreeView::clicked, this, &W::syncCurrentVideo);
    connect(m_screen, &S::syncGroupTreeRequest, this, &W::doSyncCurrentTreeIndex);
    connect(m_screen, &S::curVideoStatusChanged, this, &W::doCurVideoStatusChanged);
    connect(m_btnFullScreen, &QToolButton::clicked, m_screen, &S::dofullOrRestoreScreen);
    connect(m_btnOriginal, &QToolButton::clicked, m_screen, &S::doVideoModeSwicthClicked);
    connect(m_btnStopAll, &QToolButton::clicked, this, &W::doStopAllClicked);
    connect(m_btnCapture, &QToolButton::clicked, this, &W::doCaptureButtonClicked);
    connect(m_btnRecording, &QToolButton::clicked, this, &W::doRecordButtonClicked);
    connect(m_btnNext, &QToolButton::clicked, m_screen, &S::nextScreenPage);
    connect(m_btnPrev, &QToolButton::clicked, m_screen, &S::lastScreenPage);
    connect(m_btnVolume, &QToolButton::clicked, this, &W::doSoundButtonClicked);
    connect(m_tree, &QTreeView::doubleClicked, this, &W::doTreeItemDoubleClicked);
    connect(m_screen, &S::updatePageInfoRequest, m_infoLabel, &QLabel::setText);
    connect(m_btnAutoSwitch, &QToolButton::clicked, this, &W::showScreenAutoSwitchMenu);
    connect(m_btnVideoMode, &QToolButton::clicked, this, &W::doSwitchAllStreamMode);
    VideoControlBarManager *manager = m_screen->controlBarManager();
    // PTZ requests skip the page and go straight to the grid's manager, so the panel in the page
    // steers the selected window of this page's own grid.
    connect(m_ptz, &Widget_MainView_PTZ::ptzNormalCtrlReq, manager,
            &VideoControlBarManager::ptzNormalCtrl);
    connect(m_ptz, &Widget_MainView_PTZ::ptzPresetCtrlReq, manager,
            &VideoControlBarManager::ptzPresetCtrl);
    connect(m_ptz, &Widget_MainView_PTZ::ptzCruiseCtrlReq, manager,
            &VideoControlBarManager::ptzCruiseCtrl);
    connect(m_layoutMenu.get(), &Widget_MainView_LayoutMenu::currentIndexChanged, this,
            &W::switchScreenLayout);
    // Automatic switching uses the same grid slot as the next button, so both turn pages in the
    // same way.
    connect(m_switchMenu, &ScreenSwitchCtrlMenu::autoSwitchScreenRequest, m_screen,
            &S::nextScreenPage);
    connect(m_switchMenu, &ScreenSwitchCtrlMenu::updateRemainTicksRequest, m_remainTicksLabel,
            &QLabel::setText);
}

void Widget_MainView::applyEditionTexts()
{
    const bool compact = compactEdition();
    // The compact edition gets neither these tooltips nor the translated info text, so its label
    // shows the text from buildControlBar until the grid sends page information.
    if (!compact) {
        const QList<std::pair<QToolButton *, int>> tips = {
            {m_btnFullScreen, 1030},
            {m_btnLayout, 1031},
            {m_btnStopAll, 1032},
            {m_btnRecording, RecordButtonTip},
            {m_btnCapture, CaptureButtonTip},
            {m_btnPrev, 1035},
            {m_btnNext, 1036},
            {m_btnAutoSwitch, 1037},
            {m_btnVolume, 1038},
            {m_btnVideoMode, 1831},
        };
        for (const auto &[b, id] : tips)
            b->setToolTip(languageText(id));
        m_btnOriginal->setToolTip(QStringLiteral("Original"));
        m_infoLabel->setText(languageText(1039));
    }
    // A style sheet replaces the earlier one as a whole, so the gradient and font set in
    // buildControlBar are gone once the teal style is applied.
    if (editionFlag(InfoColourFlag))
        m_infoLabel->setStyleSheet(TealText);
    else
        m_btnOriginal->hide();
    m_ptz->setVisible(compact);
    m_btnVideoMode->setVisible(compact);
}

// --- the main window's calls ---

bool Widget_MainView::hasOpenedVideo() const
{
    return m_screen->getOpenedVideoCount() != 0;
}

void Widget_MainView::stopAllPreview()
{
    m_screen->MutexStopAllPreview();
}

void Widget_MainView::restoreOpenChannels()
{
    m_screen->restoreOpenChannels(m_layoutIndex);
}

void Widget_MainView::getStatus(MainviewStatus &status) const
{
    // The status is filled by three parties: the page gives the layout index, the grid adds its
    // part, and the switch menu supplies the automatic switching values, which are written last.
    status.screenIndex = m_layoutIndex;
    m_screen->getStatus(status);
    const ScreenSwitchCtrlMenu::Status switching = m_switchMenu->status();
    status.autoSwitchInterval = switching.interval;
    status.autoSwitchIndependent = switching.independent;
    status.autoSwitchIsOn = switching.running;
}

void Widget_MainView::restoreStatus(const MainviewStatus &status)
{
    // A saved index outside the range is clamped, so -3 becomes 0. The layout goes first because
    // the grid's own status is restored into its windows, and automatic switching is restored
    // last, when the grid is in place.
    switchScreenLayout(qBound(0, status.screenIndex, MainviewStatus::LayoutCount - 1));
    m_screen->restoreStatus(status);
    m_switchMenu->restoreStatus(status.autoSwitchInterval, status.autoSwitchIndependent,
                                status.autoSwitchIsOn);
}

// --- layouts and popups ---

int Widget_MainView::layoutForWindows(int n)
{
    // Window counts of the catalogue layouts below the 128-window one.
    static const int counts[] = {1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16, 17, 19, 22, 25, 32, 64};
    // The counts ascend, so the first one that is large enough is also the smallest that fits: n =
    // 5 stops at 6 and gives index 2, n = 20 stops at 22 and gives 13. With equal counts the
    // earlier layout wins, so n = 10 gives 5 and not 6. Zero or a negative n gives 0. The list
    // must stay in step with the catalogue's order, since the position is the layout index.
    for (int i = 0; i < int(std::size(counts)); ++i)
        if (counts[i] >= n)
            return i;
    // Reached for n above 64. The result is the same for counts above 128, so a caller cannot
    // assume that the layout holds n windows.
    return LargestLayout;
}

void Widget_MainView::showLayoutMenu()
{
    // The button's position is relative to the control bar, so the bar has to do the mapping; the
    // menu is a top-level window and needs screen coordinates.
    const QPoint p = m_controlBar->mapToGlobal(m_btnLayout->pos());
    // A QRect built from two points includes both, so the menu is 255 wide and 140 high and ends
    // just above the button: with the button's top at 700 it covers 560 to 699.
    m_layoutMenu->setGeometry(QRect(QPoint(p.x(), p.y() - 140), QPoint(p.x() + 254, p.y() - 1)));
    m_layoutMenu->show();
}

void Widget_MainView::showScreenAutoSwitchMenu()
{
    const QPoint p = m_controlBar->mapToGlobal(m_btnAutoSwitch->pos());
    // Same placement as the layout menu, 325 wide and 250 high, with its last row directly above
    // the button.
    m_switchMenu->setGeometry(QRect(QPoint(p.x(), p.y() - 250), QPoint(p.x() + 324, p.y() - 1)));
    m_switchMenu->show();
}

void Widget_MainView::switchScreenLayout(int index)
{
    LUVideoScreenLayoutManager *layouts = LUVideoScreenLayoutManager::instance();
    // An index outside the catalogue changes nothing: the grid and m_layoutIndex keep their
    // values.
    if (index < 0 || index >= layouts->layoutCount())
        return;
    // The bar floats over one window of the grid, and the new layout rearranges those windows, so
    // it is hidden before they move.
    m_screen->hideControlBar();
    // Stored before the grid is changed, so a slot that the grid triggers during setLayout already
    // sees the new index.
    m_layoutIndex = index;
    m_screen->setLayout(*layouts->layoutAt(index));
}

void Widget_MainView::ChangeScreenLayout(int windowCount)
{
    // The argument is a number of windows, not an index: 9 windows lead to layout index 4.
    switchScreenLayout(layoutForWindows(windowCount));
}

void Widget_MainView::showGroupList()
{
    // isHidden reports an explicit hide, whereas isVisible would also be false while the page
    // itself is not on screen, and the toggle would then go the wrong way.
    const bool show = m_tree->isHidden();
    m_tree->setVisible(show);
    setIcon(m_btnShow, show ? QStringLiteral("hide") : QStringLiteral("show"));
    // In the other edition the PTZ panel was hidden by applyEditionTexts and must stay so when the
    // tree comes back.
    if (compactEdition())
        m_ptz->setVisible(show);
}

// --- the tree's current node ---

template <typename Node> Node *Widget_MainView::currentNode(int kind) const
{
    auto *model = qobject_cast<LUGroupsModel *>(m_tree->model());
    const QModelIndex index = m_tree->currentIndex();
    // The kind has to be the one that belongs to Node. If the two disagree, the cast below gives
    // null, the same answer as for a node of another kind.
    if (!model || model->itemType(index) != kind)
        return nullptr;
    return qobject_cast<Node *>(model->itemFromIndex(index));
}

LUGroup *Widget_MainView::currentGroup() const
{
    return currentNode<LUGroup>(LUGroupsModel::ItemGroup);
}

LUGroupDevice *Widget_MainView::currentGroupDevice() const
{
    return currentNode<LUGroupDevice>(LUGroupsModel::ItemGroupDevice);
}

LUGroupChannel *Widget_MainView::currentChannel() const
{
    return currentNode<LUGroupChannel>(LUGroupsModel::ItemChannel);
}

// --- opening and closing ---

void Widget_MainView::openChannel(LUGroupChannel *channel, const QModelIndex &index)
{
    Q_UNUSED(index)
    openChannel(channel);
}

void Widget_MainView::openChannel(LUGroupChannel *channel)
{
    const LUGroupDevice *groupDevice = channel ? channel->groupDevice() : nullptr;
    // A null channel, one without a group device and one whose device is not online are ignored
    // without a message.
    if (groupDevice && groupDevice->loginState() == LUDevice::Online)
        m_screen->openChannel(channel);
}

void Widget_MainView::openAllChannel(LUGroupDevice *groupDevice, const QModelIndex &index)
{
    Q_UNUSED(index)
    openAllChannel(groupDevice);
}

void Widget_MainView::openAllChannel()
{
    // The current node may be of another kind and then gives null, which the overload accepts and
    // ignores.
    openAllChannel(currentGroupDevice());
}

void Widget_MainView::openAllChannel(LUGroupDevice *groupDevice)
{
    if (!groupDevice || groupDevice->loginState() != LUDevice::Online || !groupDevice->device())
        return;
    // The password is asked for before the layout changes, so a refused command leaves the grid as
    // it was.
    if (passwordGate(groupDevice->device(), true))
        return;
    // The layout is enlarged or reduced first, so that the grid has enough windows when the device
    // is opened: a device with 5 channels gets layout 2 with 6 windows.
    switchScreenLayout(layoutForWindows(int(groupDevice->channels().size())));
    m_screen->openDeviceRequest(groupDevice, QModelIndex());
}

void Widget_MainView::doTreeItemDoubleClicked(const QModelIndex &index)
{
    auto *model = qobject_cast<LUGroupsModel *>(m_tree->model());
    // A double click on a group or a device ends here; opening a whole device is left to the menu
    // entry and the grid's own request.
    if (!model || model->itemType(index) != LUGroupsModel::ItemChannel)
        return;
    auto *channel = qobject_cast<LUGroupChannel *>(model->itemFromIndex(index));
    LUGroupDevice *groupDevice = channel ? qobject_cast<LUGroupDevice *>(channel->parent()) : nullptr;
    if (!groupDevice || !groupDevice->device())
        return;
    if (passwordGate(groupDevice->device(), false))
        return;
    if (PreviewVideo *pane = getPreviewVideo(channel)) {
        // The channel shows already, maybe in another page's grid: that
        // grid toggles its enlarged window, nothing opens here.
        if (auto *grid = qobject_cast<LUVideoScreen *>(pane->frame()->parentWidget())) {
            grid->hideControlBar();
            grid->maxmizeOrRestoreVideo(false);
        }
        // A channel that is already showing ends here even if its frame has no grid as parent, so
        // a double click does not open it a second time.
        return;
    }
    m_screen->openChannel(channel);
    // The registry is asked again to see whether the opening gave the channel a pane. The buttons
    // are refreshed then, from the grid's selected window; otherwise they keep their state.
    if (getPreviewVideo(channel))
        doCurVideoStatusChanged(m_screen->selectedVideo());
}

void Widget_MainView::closeAllChannel()
{
    LUGroupDevice *groupDevice = currentGroupDevice();
    if (!groupDevice)
        return;
    // The lookup goes through the registry, so a channel of this device is stopped in whichever
    // page shows it. Channels without a pane or frame are skipped.
    for (LUGroupChannel *channel : groupDevice->channels())
        if (PreviewVideo *pane = getPreviewVideo(channel); pane && pane->frame())
            pane->frame()->stopPreview();
    m_screen->hideControlBar();
    // Windows of other devices may still be playing, with sound, so the sound button and
    // m_soundAll are reset only when this page's grid is empty.
    if (m_screen->isAllFree()) {
        setIcon(m_btnVolume, QStringLiteral("playback-sound_off"));
        m_btnVolume->setEnabled(false);
        m_soundAll = false;
    }
}

// Callers return at once when the result is true. Nothing here resumes the action afterwards, so
// the user has to start it again. The logLine argument affects the debug output and not the
// decision.
bool Widget_MainView::passwordGate(LUDevice *device, bool logLine)
{
    if (!griddevice::needsPasswordChange(device))
        return false;
    if (logLine)
        qCDebug(lcLiveView) << "RemoteCfg:ChangePwd";
    askNewDevicePassword(device, {1040, 1041, 1042, &liveview::toast});
    return true;
}

// Both the right for this particular device and the general device right are needed. A null device
// or a missing rights object counts as a refusal.
bool Widget_MainView::mayConfigure(const LUDevice *device) const
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    return device && rights && rights->canConfigDevice(device->ID) && rights->hasDeviceRight();
}

void Widget_MainView::remoteConfig()
{
    LUGroupDevice *groupDevice = currentGroupDevice();
    LUDevice *device = groupDevice ? groupDevice->device() : nullptr;
    // A non-null device implies a non-null groupDevice, which is why isVirtual can be read here
    // without a further check.
    if (!device || groupDevice->isVirtual)
        return;
    if (!mayConfigure(device)) {
        qCDebug(lcLiveView) << "remote configuration refused: no right for device" << device->ID;
        return;
    }
    // The user's right is tested before the login state, so someone without the right does not get
    // the offline message; the password question comes last, for a device that is permitted and
    // online.
    if (device->getLoginState() != LUDevice::Online) {
        liveview::toast(1043);
        return;
    }
    if (passwordGate(device, true))
        return;
    RemoteConfigOpener::open(device);
}

void Widget_MainView::trustCertificate()
{
    LUGroupDevice *groupDevice = currentGroupDevice();
    LUDevice *device = groupDevice ? groupDevice->device() : nullptr;
    if (device && !groupDevice->isVirtual)
        trustChangedCertificate(device, logIdsOf(groupDevice));
}

// --- tree and grid in step ---

void Widget_MainView::syncCurrentVideo(const QModelIndex &index)
{
    auto *model = qobject_cast<LUGroupsModel *>(m_tree->model());
    // The index is followed to channel, pane, frame and grid, and a null at one step passes
    // through to the next, so the single grid test below covers an index of another kind as well
    // as a channel that is not showing.
    auto *channel = model && model->itemType(index) == LUGroupsModel::ItemChannel
                        ? qobject_cast<LUGroupChannel *>(model->itemFromIndex(index))
                        : nullptr;
    PreviewVideo *pane = channel ? getPreviewVideo(channel) : nullptr;
    PreviewVideoFrame *frame = pane ? pane->frame() : nullptr;
    auto *grid = frame ? qobject_cast<LUVideoScreen *>(frame->parentWidget()) : nullptr;
    if (!grid) {
        m_screen->setSelectedVideo(nullptr);
        m_screen->hideControlBar();
        return;
    }
    if (grid == m_screen) {
        m_screen->setSelectedVideo(frame);
        m_screen->hideControlBar();
        return;
    }
    // The channel shows in another page. This grid's selection is cleared and the window is
    // selected over there, so this page does not keep a selected window that differs from the
    // clicked node.
    m_screen->setSelectedVideo(nullptr);
    grid->setSelectedVideo(frame);
    m_screen->hideControlBar();
    grid->hideControlBar();
}

void Widget_MainView::doSyncCurrentTreeIndex(const QModelIndex &index)
{
    if (index.isValid() && index.model()) {
        // Setting the current index does not emit clicked, so syncCurrentVideo is not called back
        // and the two directions cannot chase each other.
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index, QAbstractItemView::EnsureVisible);
    } else {
        // This removes the highlight but leaves the tree's current index, so currentNode still
        // answers with the earlier node.
        m_tree->clearSelection();
    }
}

void Widget_MainView::doCurVideoStatusChanged(PreviewVideoFrame *frame)
{
    if (compactEdition())
        followFrameCompact(frame);
    else
        followFrame(frame);
}

void Widget_MainView::followFrameCompact(PreviewVideoFrame *frame)
{
    // No selected window: the four buttons that need one are disabled. A frame without a channel
    // takes the other exit below and leaves them as they are.
    if (!frame) {
        for (QToolButton *b : {m_btnRecording, m_btnCapture, m_btnVideoMode, m_btnVolume})
            b->setEnabled(false);
        return;
    }
    LUGroupChannel *channel = frame->channel();
    if (!channel)
        return;
    for (QToolButton *b : {m_btnRecording, m_btnCapture, m_btnVideoMode})
        b->setEnabled(true);
    // Types 1 and 2 share the SD icon, and the mode is then taken from the type the channel would
    // open with. Type 0 gives the HD icon and mode 0. With another value both the icon and
    // m_streamMode stay as they were.
    if (channel->StreamType == 1 || channel->StreamType == 2) {
        m_streamMode = griddevice::openingStreamType(channel);
        setIcon(m_btnVideoMode, QStringLiteral("mainview_SD"));
    } else if (channel->StreamType == 0) {
        m_streamMode = 0;
        setIcon(m_btnVideoMode, QStringLiteral("mainview_HD"));
    }
    m_btnVolume->setEnabled(true);
    setIcon(m_btnStopAll, QStringLiteral("mainview-stop"));
    // Set together with the stop icon, since a selected window with a channel means that there is
    // something to stop. The icon and this flag have to change as a pair.
    m_playingAll = true;
    const LUCurUserRight *rights = Service::getCurUserRight();
    bool ptz = rights && rights->canControlPtz(channel->ID);
    // The device is asked only after the user's own right is given, and it can take the permission
    // away but not grant it. If the parent is not a group device, the user's right alone decides.
    if (ptz)
        if (const LUGroupDevice *groupDevice = qobject_cast<LUGroupDevice *>(channel->parent()))
            ptz = groupDevice->hasDeviceChannelRight(LUDevice::RightPtz, channel);
    m_ptz->setControlEnabled(ptz);
    m_ptz->setEnabled(ptz);
}

void Widget_MainView::followFrame(PreviewVideoFrame *frame)
{
    // A frame without a channel is treated like no frame, so the block below resets the buttons in
    // both cases.
    LUGroupChannel *channel = frame ? frame->channel() : nullptr;
    if (!channel) {
        m_screen->controlBarManager()->hidePtzPanel();
        m_btnCapture->setEnabled(false);
        m_btnRecording->setEnabled(false);
        // allowByRight is also given the texts for a missing right, so the plain tooltips are put
        // back here for a page without a selected channel.
        m_btnCapture->setToolTip(languageText(CaptureButtonTip));
        m_btnRecording->setToolTip(languageText(RecordButtonTip));
        setIcon(m_btnRecording, QStringLiteral("playback-record"));
        setIcon(m_btnVolume, QStringLiteral("playback-sound_off"));
        m_btnVolume->setEnabled(false);
        return;
    }
    const LUCurUserRight *rights = Service::getCurUserRight();
    // A missing rights object counts as no right, here as well as for recording and PTZ.
    liveview::allowByRight(m_btnCapture, rights && rights->canCapture(channel->ID),
                           languageText(CaptureButtonTip), liveview::CaptureRightText);
    liveview::allowByRight(m_btnRecording, rights && rights->canRecord(channel->ID),
                           languageText(RecordButtonTip), liveview::RecordRightText);
    m_btnVolume->setEnabled(true);
    // The pane is used without a test: the code relies on a frame with a channel also having a
    // pane. The sound and record icons come from its real state, so they are right even when the
    // change was made elsewhere.
    const PreviewVideo *pane = frame->pane();
    setIcon(m_btnVolume, pane->isSoundOpen() ? QStringLiteral("playback-sound_on")
                                             : QStringLiteral("playback-sound_off"));
    setIcon(m_btnRecording, pane->isRecording() ? QStringLiteral("playback-record_r")
                                                : QStringLiteral("playback-record"));
    // The PTZ dialog acts on the selected window, so it must not stay open when the selection
    // moves to a channel the user may not steer. With the right present it is left as it is and
    // not opened.
    if (!rights || !rights->canControlPtz(channel->ID))
        m_screen->controlBarManager()->hidePtzPanel();
}
