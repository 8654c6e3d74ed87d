/*
 * Builds the remote playback page and keeps its window grid, channel tree and time ruler in step.
 * The constructor makes the widgets in a fixed order: first the form, then the parts placed into
 * it and their signal connections, then icons and texts. After that the page runs on signals:
 * buttons, calendar, tree and ruler call slots of the page, and the playback windows report back
 * through connectWindow. The shared state is currentWindow, the window that sound, tree selection
 * and ruler row refer to, and m_layoutCode, which setVideoLayout compares with the requested code.
 */
#include "playback/widget_playback.h"

#include "mediaui/lutreeview.h"
#include "mediaui/playbackicons.h"
#include "playback/lugroupsmodeldelege.h"
#include "playback/widget_playback_timectrl.h"
#include "playback/widget_playback_videos.h"
#include "playback/widget_void.h"

#include "core/appglobals.h"
#include "core/editionflags.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "widgets/lucalendar.h"
#include "widgets/lucombobox.h"
#include "widgets/widget_searchbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The edition with the compact page: its own file types, no tooltips.
constexpr int CompactFlag = 18;
// The editions that choose the main or sub stream of a playback.
constexpr int StreamChoiceFlagA = 13;
constexpr int StreamChoiceFlagB = 60;
// The editions whose file types list IO alarms, and the one with sensors.
constexpr int IoFileTypesFlagA = 11;
constexpr int IoFileTypesFlagB = 15;
constexpr int SensorFileTypesFlag = 17;
// The edition with four more file types.
constexpr int ExtraFileTypesFlag = 14;
// An edition that starts on the fifth file type, as the compact one does.
constexpr int AllFilesFirstFlag = 39;

bool flag(int n)
{
    return Settings::instance()->editionFlag(n);
}

// Rows and columns of a layout code; 0 for a code off the table.
int gridSide(int code)
{
    // The codes are identifiers, not side lengths: 4 stands for three by three and 10 for four by
    // four. setVideoLayout ignores a code that yields 0 here.
    switch (code) {
    case Widget_Playback::LayoutOne:
        return 1;
    case Widget_Playback::LayoutFour:
        return 2;
    case Widget_Playback::LayoutNine:
        return 3;
    case Widget_Playback::LayoutSixteen:
        return 4;
    default:
        return 0;
    }
}

} // namespace

// The order of the steps matters. The volume popup must exist before initPage connects to it,
// buildForm makes the buttons and boxes that the later steps fill, and initTexts may tick the
// synchronous box, which needs the connections of initPage. The page registers with DeviceViews
// last, when all its widgets exist.
Widget_Playback::Widget_Playback(QWidget *hostWindow)
    : QFrame(hostWindow), TabPage(hostWindow)
{
    // The lower bound guarantees that window 0 exists, which setVideoLayout falls back to when it
    // selects a window. The upper bound is the largest grid, four by four.
    m_windowCount = std::clamp(appMaxPlaybackChannels(), 1, 16);
    // Made without a parent, so it is a top-level window placed in screen coordinates, and the
    // destructor has to delete it.
    m_volumePopup = new widget_void(nullptr);
    buildForm();
    initTypeCombos();
    initPage();
    initIcons();
    initTexts();
    DeviceViews::add(this);
}

// Unregisters first, then ends playback while the page's members and windows still exist. Qt
// deletes the child widgets only after this body has run.
Widget_Playback::~Widget_Playback()
{
    DeviceViews::remove(this);
    if (m_syncInstance)
        stop();
    // A window that still holds a play object after the synchronous group has ended is stopped on
    // its own; the others are left alone.
    for (Widget_Playback_Video *window : std::as_const(m_windows)) {
        if (window->playObject())
            window->stop();
    }
    delete m_volumePopup;
}

// Defined here and not in the header because the conversion from LuComboBox to QComboBox needs the
// full class, which the header only forward-declares.
QComboBox *Widget_Playback::fileTypeBox() const
{
    return m_fileType;
}

QComboBox *Widget_Playback::streamTypeBox() const
{
    return m_streamType;
}

// Lays out a fixed left column and a right column that takes the remaining width. The tree,
// calendar and ruler are added later by initPage, which relies on the positions set up here.
void Widget_Playback::buildForm()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_left = new QFrame(this);
    m_left->setObjectName(QStringLiteral("m_pLayoutLeft"));
    m_left->setFixedWidth(205);
    auto *leftColumn = new QVBoxLayout(m_left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    m_leftControls = new QVBoxLayout;
    m_leftControls->setObjectName(QStringLiteral("verticalLayout"));
    m_leftControls->setContentsMargins(10, 5, 10, 0);
    m_streamLabel = new QLabel(QStringLiteral("Stream Type"), m_left);
    m_streamType = new QComboBox(m_left);
    m_fileLabel = new QLabel(QStringLiteral("File Type:"), m_left);
    m_fileType = new LuComboBox(m_left);
    m_syncBox = new QCheckBox(QStringLiteral("Synchronous Playback"), m_left);
    m_syncBox->setStyleSheet(QStringLiteral("QCheckBox:disabled\n{\n    color:rgb(60,60,60);\n}"));
    m_searchButton = new QPushButton(QStringLiteral("Search"), m_left);
    // The search button must stay last in this column, because initPage inserts the calendar one
    // place before the end.
    for (QWidget *w : {static_cast<QWidget *>(m_streamLabel), static_cast<QWidget *>(m_streamType),
                       static_cast<QWidget *>(m_fileLabel), static_cast<QWidget *>(m_fileType),
                       static_cast<QWidget *>(m_syncBox), static_cast<QWidget *>(m_searchButton)})
        m_leftControls->addWidget(w);
    leftColumn->addLayout(m_leftControls);
    row->addWidget(m_left);

    m_right = new QVBoxLayout;
    m_right->setContentsMargins(0, 0, 0, 0);
    m_right->setSpacing(0);
    m_videosStack = new QStackedWidget(this);
    m_videosStack->setObjectName(QStringLiteral("m_pVideosStackedWidget"));
    m_right->addWidget(m_videosStack, 1);
    m_controlBar = new QFrame(this);
    m_controlBar->setObjectName(QStringLiteral("m_pControlBar"));
    m_controlBar->setFixedHeight(60);
    m_controlBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_controlBar);
    bar->setSpacing(12);
    bar->addSpacerItem(new QSpacerItem(125, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Runs through the Control enum in order, so that a button's position in m_controls equals its
    // enum value. control() looks buttons up by that value; a change in the enum order also moves
    // the buttons on the bar.
    for (int c = Play; c <= VolumeButton; ++c) {
        auto *button = new QToolButton(m_controlBar);
        button->setAutoRaise(true);
        button->setIconSize(QSize(24, 24));
        bar->addWidget(button);
        m_controls.append(button);
    }
    m_speed = new QLabel(m_controlBar);
    m_speed->setObjectName(QStringLiteral("Speed"));
    m_speed->setFixedWidth(30);
    bar->addWidget(m_speed);
    bar->addSpacerItem(new QSpacerItem(125, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_right->addWidget(m_controlBar);
    row->addLayout(m_right, 1);
}

// Fills both boxes according to the edition flags. Each file type entry carries its record-type
// mask as item data, with -1 for every type. The first matching branch wins, so an edition with
// several of these flags gets only one base list.
void Widget_Playback::initTypeCombos()
{
    const bool streams = flag(StreamChoiceFlagA) || flag(StreamChoiceFlagB);
    m_streamLabel->setVisible(streams);
    m_streamType->setVisible(streams);
    m_streamType->clear();
    m_streamType->addItem(languageText(605));
    m_streamType->addItem(languageText(606));

    using Entry = QPair<QString, int>;
    QList<Entry> entries;
    if (flag(CompactFlag)) {
        entries = {{QStringLiteral("Normal"), 1}, {languageText(1087), 2}, {languageText(1098), 4},
                   {QStringLiteral("IO"), 8},      {languageText(1085), -1}};
    } else if (flag(IoFileTypesFlagA) || flag(IoFileTypesFlagB)) {
        entries = {{languageText(1086), 1}, {languageText(1097), 8}, {languageText(1098), 4},
                   {languageText(1087), 2}, {languageText(1085), -1}};
    } else if (flag(SensorFileTypesFlag)) {
        entries = {{languageText(1085), -1}, {languageText(1086), 1}, {languageText(1087), 2},
                   {languageText(1098), 4},  {QStringLiteral("Sensor"), 256}};
    } else {
        entries = {{languageText(1086), 1}, {languageText(1087), 2}, {languageText(1085), -1}};
    }
    // Appended to whichever base list was chosen, so the indexes of the base entries do not move.
    if (flag(ExtraFileTypesFlag))
        entries += {{languageText(1088), 16}, {languageText(1089), 32}, {languageText(1090), 64},
                    {languageText(1091), 29296}};
    m_fileType->clear();
    for (int i = 0; i < entries.size(); ++i)
        m_fileType->insertItem(i, entries.at(i).first, entries.at(i).second);
    // Index 4 is the -1 entry in the first two lists. The plain list has only three entries, so
    // without the extra types the check below falls back to index 0, mask 1.
    const int initial =
        flag(CompactFlag) || flag(AllFilesFirstFlag) || flag(EditionFlag::PlainTimeline) ? 4 : 0;
    m_fileType->setCurrentIndex(initial < m_fileType->count() ? initial : 0);
}

// Creates the tree, calendar, video area, ruler and windows, lays the windows out and connects the
// signals. The ruler must come before the windows, which take it as a constructor argument, and
// before setVideoLayout, which sets its row count.
void Widget_Playback::initPage()
{
    m_singleWindowIndex = -1;
    m_searchBox = new Widget_SearchBox(m_left);
    m_tree = new LuTreeView(m_left);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setItemDelegate(new LUGroupsModelDelege(m_tree));
    if (LUGroupsModel *groups = Service::getGroupsModel())
        m_tree->setModel(groups);
    m_tree->setIconSize(QSize(25, 25));
    m_tree->setChannelDragEnabled(true);
    auto *treeBox = new QVBoxLayout;
    treeBox->setContentsMargins(0, 0, 0, 0);
    treeBox->setSpacing(3);
    treeBox->addWidget(m_searchBox);
    treeBox->addWidget(m_tree, 1);
    // Goes above the controls in the left column, and the stretch of 1 gives the tree the spare
    // height.
    static_cast<QVBoxLayout *>(m_left->layout())->insertLayout(0, treeBox, 1);

    m_calendar = new LuCalendar(QDate::currentDate(), m_left);
    // With the six widgets from buildForm this is index 5, directly above the search button.
    m_leftControls->insertWidget(m_leftControls->count() - 1, m_calendar);

    m_videos = new Widget_Playback_Videos(m_videosStack);
    m_videos->setDragSource(m_tree);
    m_videosStack->addWidget(m_videos);

    m_ruler = new Widget_Playback_TimeCtrl(this);
    m_ruler->setFixedHeight(Widget_Playback_TimeCtrl::FourRowHeight);
    m_right->addWidget(m_ruler);

    for (int i = 0; i < m_windowCount; ++i) {
        // Parented to the page only for now; setVideoLayout moves the windows it shows into
        // m_videos through the grid.
        auto *window = new Widget_Playback_Video(this, this, m_ruler);
        connectWindow(window);
        window->setWindowIndex(i);
        // Window numbers shown to the user start at 1 and have two digits: index 0 gives 01, index
        // 11 gives 12. Only the "%1" part goes through arg(), so a percent sign in the translated
        // text is not touched.
        window->setTitleText(languageText(1096) + QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        window->hide();
        m_windows.append(window);
    }
    // With no current window, currentIndex() is -1 and the first layout selects window 0.
    currentWindow = nullptr;
    setVideoLayout(LayoutFour);

    connect(control(SoundButton), &QToolButton::clicked, this, &Widget_Playback::sound);
    connect(control(VolumeButton), &QToolButton::clicked, this, &Widget_Playback::showVolumePopup);
    connect(control(One), &QToolButton::clicked, this, &Widget_Playback::layout1Response);
    connect(control(Four), &QToolButton::clicked, this, &Widget_Playback::layout4Response);
    connect(control(Nine), &QToolButton::clicked, this, &Widget_Playback::layout9Response);
    connect(control(Sixteen), &QToolButton::clicked, this, &Widget_Playback::layout16Response);
    connect(m_searchBox, &Widget_SearchBox::searchRequest, this,
            qOverload<const QString &>(&Widget_Playback::searchResponse));
    connect(m_videos, &Widget_Playback_Videos::searhRequest, this,
            qOverload<LUGroupChannel *, QWidget *>(&Widget_Playback::searchResponse));
    connect(m_searchButton, &QPushButton::clicked, this, &Widget_Playback::searchRecFilesByDay);
    connect(control(Play), &QToolButton::clicked, this, &Widget_Playback::play);
    connect(control(Pause), &QToolButton::clicked, this, &Widget_Playback::pause);
    connect(control(Stop), &QToolButton::clicked, this, [this] { stop(); });
    connect(control(Forward), &QToolButton::clicked, this, &Widget_Playback::fast);
    connect(control(Back), &QToolButton::clicked, this, &Widget_Playback::slow);
    connect(m_ruler, &Widget_Playback_TimeCtrl::SendChangePos, this,
            &Widget_Playback::changePlayPos);
    connect(m_syncBox, &QCheckBox::stateChanged, this, &Widget_Playback::sysCheckChanged);
    // Two slots on one signal run in the order of connection, so the records of the old day are
    // cleared before the month search starts. Keep these two lines in this order.
    connect(m_calendar, &LuCalendar::dateChanged, this, &Widget_Playback::clearAllRecfiles);
    connect(m_calendar, &LuCalendar::dateChanged, this, &Widget_Playback::searchRecFilesByMonth);
    if (LUGroupsModel *groups = Service::getGroupsModel())
        connect(groups, &LUGroupsModel::modelCheckBoxChange, this,
                &Widget_Playback::searchRecFilesByMonth);
    connect(control(FullScreenButton), &QToolButton::clicked, this, &Widget_Playback::FullScreen);
    connect(m_tree, &QTreeView::clicked, this, &Widget_Playback::syncCurrentPlaybackVideo);
    // The popup is shared by all windows and acts on whichever is current when the signal arrives.
    // Without a current window the change is dropped.
    connect(m_volumePopup, &widget_void::currentValueChanged, this, [this](int volume) {
        if (currentWindow)
            currentWindow->setSoundValue(volume);
    });
    connect(m_volumePopup, &widget_void::audioSetSignal, this, [this](int on) {
        if (!currentWindow)
            return;
        if (on)
            currentWindow->openSound();
        else
            currentWindow->closeSound();
    });

    updatePlayButtons(m_pagePlayMode, m_syncMode);
    m_syncPointerTimer.setInterval(1000);
    connect(&m_syncPointerTimer, &QTimer::timeout, this, [] {
        // The group's pointer belongs to the synchronous control.
    });
}

// Called once per window from initPage. A second call for the same window would make each of these
// slots run twice per signal.
void Widget_Playback::connectWindow(Widget_Playback_Video *window)
{
    connect(window, &Widget_Playback_Video::playStatusChanged, this,
            &Widget_Playback::playStatusChangeRes);
    connect(window, &Widget_Playback_Video::mouseDoubleClickSignal, this,
            &Widget_Playback::mouseDoubleRes);
    connect(window, &Widget_Playback_Video::curIndexChanged, this,
            &Widget_Playback::curIndexChangedRes);
    connect(window, &Widget_Playback_Video::filePlayEnd, this, &Widget_Playback::filePlayEndRes);
    connect(window, &Widget_Playback_Video::soundStateChanged, this,
            &Widget_Playback::soundStateChangedRes);
    connect(window, &Widget_Playback_Video::speedStatusChanged, this,
            &Widget_Playback::updateSpeedStatus);
    connect(window, &Widget_Playback_Video::fullScreenRequested, this, &Widget_Playback::FullScreen);
    connect(window, &Widget_Playback_Video::openAllSoundRequested, this,
            &Widget_Playback::openAllChannelsSound);
    connect(window, &Widget_Playback_Video::closeAllSoundRequested, this,
            &Widget_Playback::closeAllChannelsSound);
}

// Gives each button its icon and, except in the compact edition, a tooltip, then sets the starting
// state of the bar.
void Widget_Playback::initIcons()
{
    struct Spec
    {
        Control control;
        QString icon;
        int tip;
    };
    const Spec specs[] = {
        {Play, QStringLiteral("mainview-play"), 1099},
        {Pause, QStringLiteral("playback-stop"), 1100},
        {Stop, QStringLiteral("mainview-stop"), 1101},
        {Back, playback::backIconName(), 1103},
        {Forward, QStringLiteral("playback-forward"), 1102},
        {FullScreenButton, QStringLiteral("mainview-fullscreen"), 1104},
        {One, QStringLiteral("playback-layout1"), 1105},
        {Four, QStringLiteral("playback-layout4"), 1106},
        {Nine, QStringLiteral("mainview-layout9"), 1606},
        {Sixteen, QStringLiteral("mainview-layout16"), 1610},
        {SoundButton, QStringLiteral("playback-sound_off"), 1107},
        {VolumeButton, QStringLiteral("playback-sound_on"), 91600},
    };
    for (const Spec &spec : specs) {
        QToolButton *button = control(spec.control);
        playback::setButtonIcon(button, spec.icon, languageText(spec.tip));
        if (!flag(CompactFlag))
            button->setToolTip(languageText(spec.tip));
    }
    // The nine and sixteen layouts are offered only with the full set of windows. With any smaller
    // count, even 9 to 15, both buttons are hidden.
    const bool sixteen = m_windowCount == 16;
    control(Nine)->setVisible(sixteen);
    control(Sixteen)->setVisible(sixteen);
    // This runs after initPage, so it overrides whatever state the first window selection gave the
    // button.
    control(SoundButton)->setEnabled(false);
    m_searchButton->setObjectName(QStringLiteral("pushbutton"));
    m_searchButton->setIcon(QIcon(iconPath(QStringLiteral("serch"))));
    if (flag(EditionFlag::PlainTimeline))
        m_speed->setStyleSheet(QStringLiteral("color:rgb(1,193,172)"));
}

// Replaces the English placeholder texts from buildForm with those of the language table.
void Widget_Playback::initTexts()
{
    m_streamLabel->setText(languageText(1275));
    m_fileLabel->setText(languageText(1084));
    m_syncBox->setText(languageText(1092));
    m_searchButton->setText(languageText(1093));
    // The box is already connected, so ticking it here also runs sysCheckChanged, as a click by
    // the user would.
    if (flag(EditionFlag::PlainTimeline))
        m_syncBox->setChecked(true);
    m_allSoundOn = false;
}

// --- Layouts ----------------------------------------------------------------

int Widget_Playback::currentIndex() const
{
    return currentWindow ? int(m_windows.indexOf(currentWindow)) : -1;
}

// Rebuilds the grid for a layout code and picks the window to select. A repeated code does
// nothing, except LayoutOne, which then moves on to the next window. An unknown code, or LayoutOne
// with no window to show, returns before anything is changed.
void Widget_Playback::setVideoLayout(int code)
{
    const int side = gridSide(code);
    if (side == 0 || (code == m_layoutCode && code != LayoutOne))
        return;
    int single = -1;
    if (code == LayoutOne) {
        // The current window is preferred; without one, the window last shown alone is used again.
        single = currentIndex() >= 0 ? currentIndex() : m_singleWindowIndex;
        if (single < 0)
            return;
        // Already in the single view, so step forward and wrap round: with four windows, 2 gives 3
        // and 3 gives 0.
        if (m_layoutCode == LayoutOne)
            single = (single + 1) % m_windowCount;
    }
    // A grid can have more cells than there are windows: LayoutFour with two windows shows two and
    // leaves the second row empty.
    const int count = std::min(side * side, m_windowCount);
    m_ruler->setLayoutCount(count);

    for (Widget_Playback_Video *window : std::as_const(m_windows))
        window->hide();
    // A widget accepts a new layout only when it has none, so the old one has to go first.
    // Deleting a layout does not delete the windows in it.
    delete m_videos->layout();
    // Made on the container, so that the windows move there before they
    // are shown: moving a shown window hides it again.
    auto *grid = new QGridLayout(m_videos);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    if (code == LayoutOne) {
        Widget_Playback_Video *window = m_windows.at(single);
        grid->addWidget(window, 0, 0);
        window->setSelected(true);
        window->show();
        m_singleWindowIndex = single;
    } else {
        // Fills row by row: in a two by two grid, window 2 goes to row 1, column 0.
        for (int i = 0; i < count; ++i) {
            grid->addWidget(m_windows.at(i), i / side, i % side);
            m_windows.at(i)->show();
        }
        // Keeps the current window if it is still visible, otherwise selects the first. Going from
        // sixteen to four, window 2 stays selected, while window 9 gives way to window 0.
        const int current = currentIndex();
        m_windows.at(current >= 0 && current < count ? current : 0)->setSelected(true);
    }
    // Equal stretch on every row and column keeps the cells the same size, including rows and
    // columns without a window.
    for (int i = 0; i < side; ++i) {
        grid->setRowStretch(i, 1);
        grid->setColumnStretch(i, 1);
    }
    m_layoutCode = code;
    // Read again after the selection above, since the current window may have changed.
    m_ruler->setCurrentRow(currentIndex());
}

// Toggles between a grid and the single view. The grid is remembered only here, so a single view
// reached by its button returns to the grid of the last double click, or stays as it is if there
// was none.
void Widget_Playback::mouseDoubleRes()
{
    if (m_layoutCode != LayoutOne) {
        m_previousLayoutCode = m_layoutCode;
        setVideoLayout(LayoutOne);
    } else if (m_previousLayoutCode != -1) {
        setVideoLayout(m_previousLayoutCode);
    }
}

void Widget_Playback::FullScreen()
{
    m_videos->toggleFullScreen();
}

bool Widget_Playback::isVideosFullScreen() const
{
    return m_videos->isFullScreenShown();
}

// --- Current window and tree ------------------------------------------------

void Widget_Playback::curIndexChangedRes()
{
    // The tree and the ruler row are both taken from currentWindow, so it must already hold the
    // new window when curIndexChanged is emitted.
    updateSoundButton();
    syncPlayBackGroupTree();
    m_ruler->setCurrentRow(currentIndex());
}

// Selects the current window's channel in the tree, or clears the selection when the window has no
// channel or the model does not know it. Setting the index from code does not emit clicked, so
// syncCurrentPlaybackVideo is not called in return.
void Widget_Playback::syncPlayBackGroupTree()
{
    if (!currentWindow)
        return;
    LUGroupsModel *groups = Service::getGroupsModel();
    const QModelIndex index = currentWindow->channel() && groups
                                  ? groups->indexOfItem(currentWindow->channel())
                                  : QModelIndex();
    if (index.isValid()) {
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    } else {
        m_tree->clearSelection();
    }
}

// The opposite direction of syncPlayBackGroupTree: a click on a channel selects the first window
// bound to it. A click on another kind of item, or on a channel that no window holds, deselects
// the current window.
void Widget_Playback::syncCurrentPlaybackVideo(const QModelIndex &index)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (groups && groups->itemType(index) == 3) {
        QObject *node = groups->itemFromIndex(index);
        for (Widget_Playback_Video *window : std::as_const(m_windows)) {
            // The first test keeps a window without a channel from matching when the index yields
            // a null item.
            if (window->channel() && window->channel() == node) {
                window->setSelected(true);
                return;
            }
        }
    }
    if (currentWindow)
        currentWindow->setSelected(false);
}

void Widget_Playback::showVolumePopup()
{
    QToolButton *button = control(VolumeButton);
    if (currentWindow)
        m_volumePopup->showSoundState(currentWindow->isSoundOn());
    const QPoint below = button->mapToGlobal(QPoint(0, 0));
    // The popup is centred over the button with its lower edge at the button's top: a button 24
    // wide and a popup 40 wide shift it 8 pixels to the left. Despite its name, the point is the
    // button's top left corner.
    m_volumePopup->move(below.x() + (button->width() - m_volumePopup->width()) / 2,
                        below.y() - m_volumePopup->height());
    m_volumePopup->show();
}
