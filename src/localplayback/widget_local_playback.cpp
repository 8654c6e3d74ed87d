/*
 * Runs the local playback page: it finds the recorded files of chosen channels, gives them to a
 * fixed set of video windows and plays these singly or together. A window's position in m_windows
 * is also its row on the time line and its number in the tree model, so a swap must change all
 * three. Searches fill slots, windows and rows. Playback then runs in each window by itself or,
 * with the sync box ticked, through one master instance that the windows join; the transport
 * methods tell the two apart by m_master being set.
 */
#include "localplayback/widget_local_playback.h"

#include "localplayback/playmodes.h"
#include "localplayback/rodedebackvideoscreenlayoutmanager.h"
#include "localplayback/widget_local_playback_layoutmenu.h"
#include "localplayback/widget_local_playback_videos.h"
#include "localplayback/widget_localplayback_timectrl.h"
#include "localrecord/lutreemodel.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luclock.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/luusersmodel.h"
#include "device/devicefacade.h"
#include "localrecord/filesearch.h"
#include "mediaui/lutreeview.h"
#include "mediaui/luvideoscreenlayout.h"
#include "mediaui/playbackicons.h"
#include "widgets/lucalendar.h"
#include "widgets/lucombobox.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_searchbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int PlayValue = 256;
// The value of Qt::Checked, which stateChanged delivers as a plain int.
constexpr int CheckedState = 2;
// Goes through LUClock::timerInterval before use, so the timer may run at another interval than
// this one.
constexpr int GrowingFileRefreshMs = 5000;

// Shows nothing when there is no message helper, so callers need not check for one.
void toast(int textId)
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(languageText(textId));
}

} // namespace

LULoaclPlayBackDelege::LULoaclPlayBackDelege(QObject *parent)
    : LuRoleCheckDelegate(LUTreeModel::CheckRole, parent)
{
}

// The order of construction matters: buildForm makes m_right, to which the time line is added, and
// each window is handed the time line, so the windows come after both.
widget_local_playback::widget_local_playback(QWidget *hostWindow)
    : QFrame(hostWindow), TabPage(hostWindow)
{
    m_layoutMenu = new Widget_local_playback_layoutMenu(this);
    m_layoutMenu->hide();
    buildForm();

    m_timeline = new widget_Localplayback_timectrl(this);
    m_timeline->setFixedHeight(130);
    m_right->addWidget(m_timeline);

    for (int k = 0; k < WindowCount; ++k) {
        auto *window = new Widget_local_Playback_Video(this, this, m_timeline);
        // This number is the window's place in m_windows at the start; switchVideoFrameRes swaps
        // places later.
        window->setWindowIndex(k);
        connectWindow(window);
        m_windows.append(window);
    }
    currentWindow = nullptr;
    m_layout = m_previousLayout = nullptr;
    // No layout is set yet, so index 1 is looked up and gives the four-window layout. The next
    // line makes it the one a double click returns to.
    placeWindows(1, 0, 0);
    m_previousLayout = m_layout;

    // Qt calls slots in the order they were connected, so a new date first redraws the calendar
    // marks and then, through the later connection to clearAllRecfiles, empties the windows.
    connect(m_calendar, &LuCalendar::dateChanged, this, &widget_local_playback::searchRecFilesByMonth);
    connect(LUTreeModel::instance(), &LUTreeModel::LocalRecordChannleCheckBoxChange, this,
            &widget_local_playback::searchRecFilesByMonth);
    connect(m_calendar, &LuCalendar::dateChanged, this, &widget_local_playback::clearAllRecfiles);
    connect(m_search, &QPushButton::clicked, this, &widget_local_playback::searchRecFilesByDay);
    connect(m_searchBox, &Widget_SearchBox::searchRequest, this,
            qOverload<const QString &>(&widget_local_playback::searchResponse));
    connect(m_container, &Widget_Local_Playback_Videos::searhRequest, this,
            qOverload<LUGroupChannel *, QWidget *>(&widget_local_playback::searchResponse));
    connect(m_container, &Widget_Local_Playback_Videos::switchLayoutMaxOrOneReq, this,
            &widget_local_playback::switchLayoutMaxOrOneRes);
    connect(m_btnPlay, &QToolButton::clicked, this, &widget_local_playback::play);
    connect(m_btnPause, &QToolButton::clicked, this, &widget_local_playback::pause);
    connect(m_btnStop, &QToolButton::clicked, this, &widget_local_playback::stop);
    connect(m_btnForward, &QToolButton::clicked, this, &widget_local_playback::fast);
    connect(m_btnBack, &QToolButton::clicked, this, &widget_local_playback::slow);
    connect(m_btnSound, &QToolButton::clicked, this, &widget_local_playback::sound);
    connect(m_btnFull, &QToolButton::clicked, this, &widget_local_playback::FullScreen);
    connect(m_btnLayout, &QToolButton::clicked, this, &widget_local_playback::layout1Response);
    connect(m_syncBox, &QCheckBox::stateChanged, this, &widget_local_playback::sysCheckChanged);
    connect(m_timeline, &widget_Localplayback_timectrl::SendChangePos, this,
            &widget_local_playback::changePlayPos);
    connect(m_timeline, &widget_Localplayback_timectrl::sendProgressbarPress, this,
            &widget_local_playback::progressbarPressRes);
    connect(m_layoutMenu, &Widget_local_playback_layoutMenu::currentIndexChanged, this,
            &widget_local_playback::switchVideoLayout);
    connect(m_tree, &QTreeView::clicked, this, &widget_local_playback::syncCurrentPlaybackVideo);
    if (LUUsersModel *users = Service::getUsersModel())
        connect(users, &LUUsersModel::curUserChangeSingal, this,
                &widget_local_playback::curUserChangeRes);

    updatePlayButtons(PlayMode::Stopped, false);
    // Ticks only while a master exists: play() starts it and stop() ends it.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &widget_local_playback::changeSysPointerTimer);
    // A file the recorder is still writing gets longer on its row. Reading
    // its span scans the file, so the rows follow it every few seconds, not
    // with every pointer step.
    m_growTimer = new QTimer(this);
    m_growTimer->setInterval(LUClock::instance()->timerInterval(GrowingFileRefreshMs));
    connect(m_growTimer, &QTimer::timeout, LUTreeModel::instance(),
            &LUTreeModel::refreshGrowingFiles);
    // The time line is the context object, so the connection ends with it and the lambda is not
    // called for a deleted time line.
    connect(LUTreeModel::instance(), &LUTreeModel::loadedFilesGrew, m_timeline,
            [this] {
                for (int p = 0; p < widget_Localplayback_AllBars::RowCount; ++p)
                    m_timeline->refreshRow(p);
            });
    m_growTimer->start();
    m_fileType->addItem(languageText(1086));
    m_fileType->setCurrentIndex(0);

    // Kept to be compared by pointer: the double-click handlers take m_layout == m_singleLayout to
    // mean that one window fills the page.
    m_singleLayout = RODedeBackVideoScreenLayoutManager::instance()->layout(0);
    LUTreeModel::instance()->localPlaybackOpen = true;
    m_fileTypeLabel->setText(languageText(1084));
    m_syncBox->setText(languageText(1092));
    m_search->setText(languageText(1093));
    // The ticks are cleared by each search: the windows keep the channels.
    m_search->setToolTip(languageText(93820));
    // Registered last, when the page is fully built; the destructor takes it out again before
    // anything else.
    DeviceViews::add(this);
}

// Leaves the device views first, then ends a running master and empties the slots. The windows
// follow, because their stop still needs the time line and the page's slots.
widget_local_playback::~widget_local_playback()
{
    DeviceViews::remove(this);
    if (m_master)
        stop();
    clearAllRecfiles();
    // Windows stop while they and the time line they report to exist, and
    // report nothing more to a page that is going away.
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        w->stop();
        w->disconnect(this);
    }
    // Deleted here and not left to QObject's clean-up of children, which runs only after the
    // page's own members are gone.
    qDeleteAll(m_windows);
    m_windows.clear();
    LUTreeModel::instance()->localPlaybackOpen = false;
}

// Creates the left column, the video area and the control bar. The time line is not made here; the
// constructor adds it to m_right afterwards, which puts it below the control bar.
void widget_local_playback::buildForm()
{
    setObjectName(QStringLiteral("ui_widget_local_playback"));
    resize(806, 695);
    auto *horizontal = new QHBoxLayout(this);
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(0);
    horizontal->setContentsMargins(0, 0, 0, 0);

    m_left = new QFrame(this);
    m_left->setObjectName(QStringLiteral("m_pLayoutLeft"));
    m_left->setFixedWidth(205);
    m_left->setFrameShape(QFrame::StyledPanel);
    m_left->setFrameShadow(QFrame::Raised);
    auto *leftColumn = new QVBoxLayout(m_left);
    leftColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    leftColumn->setContentsMargins(0, 0, 0, 5);
    auto *treeColumn = new QVBoxLayout;
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->setSpacing(3);
    m_searchBox = new Widget_SearchBox(m_left);
    m_tree = new LuTreeView(m_left);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setItemDelegate(new LULoaclPlayBackDelege(m_tree));
    m_tree->setModel(LUTreeModel::instance());
    m_tree->setIconSize(QSize(25, 25));
    m_tree->setHeaderHidden(true);
    m_tree->setChannelDragEnabled(true);
    treeColumn->addWidget(m_searchBox, 0);
    treeColumn->addWidget(m_tree, 1);
    leftColumn->addLayout(treeColumn, 1);
    auto *controls = new QVBoxLayout;
    controls->setObjectName(QStringLiteral("verticalLayout"));
    controls->setContentsMargins(10, 5, 10, 0);
    // The English texts given to this label, the sync box and the search button are replaced by
    // language table entries at the end of the constructor.
    m_fileTypeLabel = new QLabel(QStringLiteral("File Type:"), m_left);
    m_fileTypeLabel->setObjectName(QStringLiteral("m_pLbFileType"));
    m_fileType = new LuComboBox(m_left);
    m_fileType->setObjectName(QStringLiteral("m_pCbFileType"));
    m_syncBox = new QCheckBox(QStringLiteral("Synchronous Playback"), m_left);
    m_syncBox->setObjectName(QStringLiteral("m_CkbSynchronous"));
    m_syncBox->setStyleSheet(QStringLiteral("QCheckBox:disabled\n{\n    color:rgb(60,60,60);\n}"));
    m_search = new QPushButton(QStringLiteral("Search"), m_left);
    m_search->setObjectName(QStringLiteral("pushbutton"));
    m_search->setIcon(QIcon(iconPath(QStringLiteral("serch"))));
    m_calendar = new LuCalendar(QDate::currentDate(), this);
    controls->addWidget(m_fileTypeLabel);
    controls->addWidget(m_fileType);
    controls->addWidget(m_syncBox);
    controls->addWidget(m_calendar);
    controls->addWidget(m_search);
    leftColumn->addLayout(controls);
    horizontal->addWidget(m_left);

    m_right = new QVBoxLayout;
    m_right->setObjectName(QStringLiteral("m_pLayoutRight"));
    m_right->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("m_pVideosStackedWidget"));
    m_container = new Widget_Local_Playback_Videos(m_stack);
    m_container->setDragSource(m_tree);
    m_stack->addWidget(m_container);
    m_right->addWidget(m_stack, 1);

    m_controlBar = new QFrame(this);
    m_controlBar->setObjectName(QStringLiteral("m_pControlBar"));
    m_controlBar->setFixedHeight(60);
    m_controlBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_controlBar);
    bar->setObjectName(QStringLiteral("horizontalLayout_2"));
    bar->setSpacing(12);
    bar->addSpacerItem(new QSpacerItem(125, 20, QSizePolicy::Expanding));
    // Each call appends to the bar, so the order of the calls below is the order of the buttons on
    // screen. The object name is the one pageButton searches for.
    auto tool = [&](const char *name, const QString &icon, int tip) {
        auto *b = new QToolButton(m_controlBar);
        b->setObjectName(QLatin1String(name));
        b->setIconSize(QSize(32, 28));
        // Pictures not among the resources yet leave the button's text.
        playback::setButtonIcon(b, icon, languageText(tip));
        b->setToolTip(languageText(tip));
        bar->addWidget(b);
        return b;
    };
    m_btnPlay = tool("m_pBtnPlay", QStringLiteral("mainview-play"), 1392);
    m_btnPause = tool("m_pBtnPause", QStringLiteral("playback-stop"), 1393);
    m_btnStop = tool("m_pBtnStop", QStringLiteral("playback-exit"), 1394);
    m_btnBack = tool("m_pBtnBack",
                     playback::backIconName(),
                     1396);
    m_btnForward = tool("m_pBtnForward", QStringLiteral("playback-forward"), 1395);
    m_btnFull = tool("m_pBtnFullScreen", QStringLiteral("mainview-fullscreen"), 1397);
    m_btnLayout = tool("m_pBtnLayoutOne", QStringLiteral("playback-layout1"), 1398);
    m_btnSound = tool("m_pBtnSound", QStringLiteral("playback-sound_off"), 1399);
    m_btnSound->setEnabled(false);
    m_speed = new QLabel(m_controlBar);
    m_speed->setObjectName(QStringLiteral("Speed"));
    m_speed->setFixedWidth(30);
    bar->addWidget(m_speed);
    bar->addSpacerItem(new QSpacerItem(125, 20, QSizePolicy::Expanding));
    m_right->addWidget(m_controlBar);
    horizontal->addLayout(m_right, 1);
}

// Several of these handlers find their window through sender(), so they must be run by the signal;
// a plain call would get position -1 and do nothing useful.
void widget_local_playback::connectWindow(Widget_local_Playback_Video *w)
{
    using P = widget_local_playback;
    using W = Widget_local_Playback_Video;
    connect(w, &W::playStatusChanged, this, &P::playStatusChangeRes);
    connect(w, &W::filePlayEnd, this, &P::filePlayEndRes);
    connect(w, &W::curIndexChanged, this, &P::curIndexChangedRes);
    connect(w, &W::videoSelected2profressbarSel, this, &P::profressbarSelected);
    connect(w, &W::soundStateChanged, this, &P::soundStateChangedRes);
    connect(w, &W::speedStatusChanged, this, &P::updateSpeedStatus);
    connect(w, &W::updateTimeposForPlay, this, &P::updateTimeposForPlayRes);
    connect(w, &W::switchVideoFrame, this, &P::switchVideoFrameRes);
    connect(w, &W::mouseDoubleClickSignal, this, &P::mouseDoubleRes);
}

// Null when no button on the control bar has this name.
QToolButton *widget_local_playback::pageButton(const QString &objectName) const
{
    return m_controlBar->findChild<QToolButton *>(objectName);
}

void widget_local_playback::customEvent(QEvent *)
{
    // The sync master's messages are posted here and need nothing.
}

// The position changes when windows are swapped, so it should be asked for each time and not
// stored. Null, or an object that is not one of the windows, gives -1.
int widget_local_playback::positionOf(QObject *sender) const
{
    return int(m_windows.indexOf(qobject_cast<Widget_local_Playback_Video *>(sender)));
}

bool widget_local_playback::anyWindowPlays() const
{
    return std::any_of(m_windows.cbegin(), m_windows.cend(),
                       [](const Widget_local_Playback_Video *w) { return w->playHandle() != 0; });
}

// The master counts by itself, even when no window holds a play handle.
bool widget_local_playback::isPlaying() const
{
    return m_master || anyWindowPlays();
}

void widget_local_playback::stopAll()
{
    stop();
}

// --- searches ----------------------------------------------------------------

void widget_local_playback::searchRecFilesByMonth()
{
    // The marks go before the checks, so choosing no channel, or more channels than there are
    // windows, leaves the calendar unmarked. No month is passed to the model: each day it returns
    // for a channel is marked.
    m_calendar->clearRecordMarks();
    LUTreeModel *model = LUTreeModel::instance();
    const QList<LUGroupChannel *> chosen = model->chosenChannels();
    if (chosen.isEmpty() || chosen.size() > WindowCount)
        return;
    for (LUGroupChannel *channel : chosen) {
        if (!channel)
            break;
        for (const QDate &day : model->recordDaysOfChannel(channel))
            m_calendar->setRecordMark(day);
    }
}

// The slots are emptied first, so the rows refreshed below find the model already cleared. Windows
// without a channel are passed over together with their rows.
void widget_local_playback::clearAllRecfiles()
{
    LUTreeModel::instance()->clearSlots();
    for (int k = 0; k < m_windows.size(); ++k) {
        Widget_local_Playback_Video *w = m_windows[k];
        if (!w->channel())
            continue;
        m_timeline->refreshRow(k);
        w->forgetChannel();
        w->setHasFiles(false);
    }
}

// Gives the channels ticked in the tree to the windows for the calendar's day. Each way out must
// call finish, or the search button stays disabled and the splash label stays on screen. A playing
// window or an invalid date ends the search without a message.
void widget_local_playback::searchRecFilesByDay()
{
    auto *splash = new QLabel(languageText(883), this, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash->setAlignment(Qt::AlignCenter);
    splash->setStyleSheet(QStringLiteral("color: red;"));
    splash->show();
    m_search->setEnabled(false);
    clearAllRecfiles();
    LUTreeModel *model = LUTreeModel::instance();
    const QList<LUGroupChannel *> chosen = model->chosenChannels();
    auto finish = [&] {
        m_search->setEnabled(true);
        splash->hide();
        delete splash;
    };
    if (chosen.isEmpty() || chosen.size() > WindowCount) {
        toast(1400);
        finish();
        return;
    }
    if (anyWindowPlays()) {
        finish();
        return;
    }
    // Clears each row, including those of windows without a channel, which clearAllRecfiles passes
    // over.
    for (int k = 0; k < WindowCount; ++k) {
        m_timeline->clearRow(k);
        m_windows[k]->setHasFiles(false);
    }
    const QDate day = m_calendar->selectedDate();
    if (!day.isValid()) {
        finish();
        return;
    }
    // The day is loaded before the scale is fitted, so the fit is made with the new day's files in
    // the model.
    model->loadDay(day);
    m_timeline->fitToDay();
    LUCurUserRight *rights = Service::getCurUserRight();
    int refused = 0;
    // Channel k goes to window k and slot k, and a refused channel leaves its window empty instead
    // of moving the others up: with three channels and the second refused, windows 0 and 2 are
    // filled. Without a rights object each channel is refused.
    for (int k = 0; k < chosen.size(); ++k) {
        LUGroupChannel *channel = chosen[k];
        if (!rights || !rights->canLocalPlayback(channel->ID)) {
            ++refused;
            continue;
        }
        Widget_local_Playback_Video *w = m_windows[k];
        w->setChannel(channel);
        model->setWindowSlot(k, k);
        w->setDate(day);
        // The list may be null or empty; the window then keeps its channel and date, but its row
        // is not bound.
        const QList<LocalPlayFileItem> *files = model->filesOfWindow(k);
        if (files && !files->isEmpty()) {
            w->setHasFiles(true);
            m_timeline->bindRow(k);
        }
    }
    if (refused)
        toast(refused == chosen.size() ? 1401 : 1402);
    model->uncheckAllChosen();
    finish();
}

void widget_local_playback::searchResponse(const QString &)
{
}

// Climbs from the widget through its parents, so a drop on a part inside a window counts for that
// window. The climb ends at the video container; a null widget, or one outside the windows, gives
// -1.
int widget_local_playback::windowPositionOfChild(QWidget *child) const
{
    for (QWidget *w = child; w; w = w->parentWidget()) {
        const int k = int(m_windows.indexOf(qobject_cast<Widget_local_Playback_Video *>(w)));
        if (k >= 0)
            return k;
        if (w == m_container)
            break;
    }
    return -1;
}

// Puts one channel on the window it was dropped on and starts it. While a master runs the drop is
// refused with a message, because the windows are then tied together. A drop outside the windows,
// or without a channel, is ignored.
void widget_local_playback::searchResponse(LUGroupChannel *channel, QWidget *target)
{
    if (m_master) {
        toast(1391);
        return;
    }
    const int k = windowPositionOfChild(target);
    if (k < 0 || !channel)
        return;
    m_lastWindow = k;
    Widget_local_Playback_Video *w = m_windows[k];
    LUTreeModel *model = LUTreeModel::instance();
    // The old channel is taken out of the model and its row cleared before the window stops, while
    // w->channel() still names it.
    if (w->playHandle()) {
        w->titleTimer()->stop();
        model->removeChannelFromWindow(k, w->channel());
        m_timeline->clearRow(k);
        w->stop();
    }
    w->setHasFiles(false);
    const QDate day = m_calendar->selectedDate();
    if (!day.isValid())
        return;
    model->addChosenChannel(channel);
    // The model gives the channel a slot of its own, so the window plays
    // this channel's files even when another window holds an older slot.
    model->loadChannelDay(channel, day, k);
    // The lists are compared by address, not by content, so two channels whose lists are both
    // empty are still told apart. The loop tries one slot after another until the window reads
    // this channel's own list.
    if (const LocalPlaySlot *own = model->slotOfChannel(channel);
        own && model->filesOfWindow(k) != &own->files) {
        for (int s = 0; s < LUTreeModel::SlotCount; ++s) {
            model->setWindowSlot(k, s);
            if (model->filesOfWindow(k) == &own->files)
                break;
        }
    }
    w->setDate(day);
    w->setChannel(channel);
    const QList<LocalPlayFileItem> *files = model->filesOfWindow(k);
    // A null list counts as no files. The row is bound in either case, unlike in the search by
    // day.
    w->setHasFiles(files && !files->isEmpty());
    m_timeline->bindRow(k);
    m_timeline->fitToDay();
    // With the sync box ticked, play() starts the other windows as well, on a new master.
    // Otherwise only this window starts, and its sound opens if the setting asks for it.
    if (m_syncBox->isChecked()) {
        play();
    } else {
        w->play();
        if (Settings::instance()->autoOpenSound.value())
            w->openSound();
    }
    w->setSelected(true);
    model->uncheckAllChosen();
}

// --- transport ---------------------------------------------------------------

void widget_local_playback::sendMasterMode()
{
    // Sends the mode held in m_mode, so callers change that first. m_master must not be null; each
    // caller has tested it. The buttons are then brought in line with the new mode.
    DevSetPlayMode(m_masterSession, m_master->playerInstance, m_mode, PlayValue, m_lastFileWindow, 0);
    updatePlayButtons(m_mode, m_sync);
}

// Takes one of three ways. A running master is put back to normal speed, or left alone if it
// already has it. With the sync box clear each window plays by itself. With it ticked a master is
// created, provided at least one row has files.
void widget_local_playback::play()
{
    if (m_master) {
        if (m_mode == PlayMode::Normal)
            return;
        m_mode = PlayMode::Normal;
        sendMasterMode();
        return;
    }
    const Settings *settings = Settings::instance();
    // Sound is opened for the whole page only when both settings are on.
    const bool allSounds = settings->autoOpenSound.value() && settings->multipleSounds.value();
    if (!m_syncBox->isChecked()) {
        for (Widget_local_Playback_Video *w : std::as_const(m_windows))
            w->play();
        m_sync = false;
        if (allSounds)
            openAllChannelsSound();
        return;
    }
    // m_lastFileWindow ends up as the highest window that has both files and a channel: with files
    // in windows 0, 2 and 5 it is 5. This number goes with later requests to the master for its
    // mode and its played time.
    bool someFiles = false;
    for (int k = 0; k < WindowCount; ++k) {
        if (m_timeline->rowFileCount(k) > 0) {
            someFiles = true;
            if (m_windows[k]->channel())
                m_lastFileWindow = k;
        }
    }
    if (!someFiles)
        return;
    m_sync = true;
    PlayInstanceRequest request{this, reinterpret_cast<qintptr>(this)};
    m_master = DevCreatePlayInstance(0, &m_masterSession, &request, 1);
    if (!m_master)
        return;
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->play(m_master);
    // Started only after the windows have joined the master, so they begin together.
    DevStartPlay(m_masterSession, m_master, 1);
    m_syncDay = m_calendar->selectedDate();
    m_tick->start();
    m_timeline->setRowPlaying(0, true, true);
    m_mode = PlayMode::Normal;
    if (allSounds)
        openAllChannelsSound();
    updatePlayButtons(m_mode, m_sync);
}

// With a master one command pauses the whole page; without one each window is told separately.
void widget_local_playback::pause()
{
    if (m_master) {
        m_mode = PlayMode::Paused;
        sendMasterMode();
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->pause();
}

// PlayMode::fastStep works out the next mode from the current m_mode, so repeated clicks go on
// from the speed in use. Without a master each window takes its own step.
void widget_local_playback::fast()
{
    if (m_master) {
        m_mode = PlayMode::fastStep(m_mode);
        sendMasterMode();
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->fast();
}

// The counterpart of fast(), with PlayMode::slowStep giving the next mode.
void widget_local_playback::slow()
{
    if (m_master) {
        m_mode = PlayMode::slowStep(m_mode);
        sendMasterMode();
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->slow();
}

// With a master the order is fixed: stop it, let the windows go, destroy it, and only then reset
// the fields that describe synchronous playback. Without a master each window is stopped and the
// calendar is unlocked directly; in the other case that is left to playStatusChangeRes.
void widget_local_playback::stop()
{
    if (m_master) {
        DevStopPlay(m_masterSession, m_master, 1);
        // Windows let go of the master before it is destroyed.
        for (Widget_local_Playback_Video *w : std::as_const(m_windows))
            w->stop();
        if (DevDestroyPlayInstance(&m_masterSession, m_master, 1) != 0) {
            // The player kept the instance; the page lets go of its records.
            delete m_master;
            DevLogout(m_masterSession);
            m_masterSession = nullptr;
        }
        m_tick->stop();
        m_timeline->setRowPlaying(0, false, true);
        m_syncDay = QDate();
        // From here on isPlaying and the transport methods treat the windows as independent again.
        m_master = nullptr;
        m_lastFileWindow = -1;
        m_mode = PlayMode::Stopped;
        m_sync = false;
        updatePlayButtons(PlayMode::Stopped, false);
    } else {
        for (Widget_local_Playback_Video *w : std::as_const(m_windows))
            w->stop();
        m_calendar->setEnabled(true);
    }
    m_firstShown = 0;
}

// Runs on each tick, asks the master for its played time and hands the same time to each window,
// so one query serves the whole page.
void widget_local_playback::changeSysPointerTimer()
{
    if (!m_master)
        return;
    const qint64 t =
        DevGetCurPlayedTime(m_masterSession, m_master->playerInstance, PlayValue, m_lastFileWindow);
    // Zero is taken as no time known yet; the tick is skipped so the pointers stay where they are.
    if (t == 0)
        return;
    const QDateTime time = dateTimeFromMicroseconds(quint64(t));
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->emitTimePos(time);
}

// Moves playback to a time picked on the time line. With a master all its windows move and the row
// is ignored; without one only the window of that row moves, and only if it has a channel and a
// play handle.
void widget_local_playback::changePlayPos(QTime time, int row)
{
    // In UTC the picked time stays as it is: 02:30 remains 02:30 even on a day when local clocks
    // skip that hour.
    const QDateTime target(m_calendar->selectedDate(), time, Qt::UTC);
    if (m_master) {
        // The master and the tick both rest while the windows are moved one by one, so playback
        // resumes only when each has its new time and no tick reports a time from halfway through.
        m_tick->stop();
        DevStopPlay(m_masterSession, m_master, 1);
        for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
            if (w->channel() && w->playHandle() && w->session())
                DevSetCurPlayedTimeEx(w->session(), w->playHandle(),
                                      qint64(dateTimeToMicroseconds(target)), 0);
        }
        DevStartPlay(m_masterSession, m_master, 1);
        m_tick->start();
        return;
    }
    if (row < 0 || row >= m_windows.size())
        return;
    Widget_local_Playback_Video *w = m_windows[row];
    if (!w->playHandle() || !w->channel())
        return;
    // Stopped here and started again below, the timer next fires a full interval after the seek.
    w->titleTimer()->stop();
    w->seek(target);
    m_timeline->setRowTime(row, time);
    w->titleTimer()->start();
}

// Sets the buttons of the control bar to fit the given mode. The mode matters only for synchronous
// playback, where one state holds for the whole page.
void widget_local_playback::updatePlayButtons(int mode, bool sync)
{
    const QList<QToolButton *> rest = {m_btnStop, m_btnBack, m_btnForward, m_btnSound};
    // Without sync the windows can be in different states, so none of the six buttons is disabled.
    if (!sync) {
        for (QToolButton *b : {m_btnPlay, m_btnPause, m_btnStop, m_btnBack, m_btnForward, m_btnSound})
            b->setEnabled(true);
        return;
    }
    auto set = [&](bool play, bool pause, bool others) {
        m_btnPlay->setEnabled(play);
        m_btnPause->setEnabled(pause);
        for (QToolButton *b : rest)
            b->setEnabled(others);
    };
    // Normal disables only play, Paused disables only pause, and Stopped leaves nothing but play.
    // The slow and fast modes enable them all; a mode outside these leaves the buttons as they
    // were.
    if (mode == PlayMode::Normal)
        set(false, true, true);
    else if (mode == PlayMode::Stopped)
        set(true, false, false);
    else if (mode == PlayMode::Paused)
        set(true, false, true);
    else if (PlayMode::isSlow(mode) || (mode >= PlayMode::FastTwo && mode <= PlayMode::FastSixteen))
        set(true, true, true);
    updateSpeedStatus(m_mode, m_sync);
}

// With sync on, the master's m_mode is shown and the mode passed in is ignored. With it off the
// passed mode is shown, but the text is cleared unless the current window holds a play handle.
void widget_local_playback::updateSpeedStatus(int mode, bool sync)
{
    if (!sync && (!currentWindow || !currentWindow->playHandle())) {
        m_speed->clear();
        return;
    }
    m_speed->setText(PlayMode::speedText(sync ? m_mode : mode));
}

// --- sound -------------------------------------------------------------------

void widget_local_playback::sound()
{
    // Switches the sound of the current window only; without one the click does nothing. The icon
    // is set ahead of the window's own change, and updateSoundButton sets it again from soundOn()
    // when the window reports.
    if (!currentWindow)
        return;
    if (currentWindow->soundOn()) {
        m_btnSound->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
        currentWindow->closeSound();
    } else {
        m_btnSound->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_on"))));
        currentWindow->openSound();
    }
}

// Takes the picture from the current window's real sound state. If there is no current window, or
// it is not playing, the button shows sound off and is disabled.
void widget_local_playback::updateSoundButton()
{
    if (currentWindow && currentWindow->playHandle()) {
        m_btnSound->setIcon(QIcon(iconPath(currentWindow->soundOn()
                                               ? QStringLiteral("playback-sound_on")
                                               : QStringLiteral("playback-sound_off"))));
        m_btnSound->setEnabled(true);
        return;
    }
    m_btnSound->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
    m_btnSound->setEnabled(false);
}

// Does nothing unless the setting for several sounds at once is on. Windows whose sound is already
// on are passed over, so they are not opened twice.
void widget_local_playback::openAllChannelsSound()
{
    if (!Settings::instance()->multipleSounds.value())
        return;
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (!w->soundOn())
            w->openSound();
    }
}

// Tied to the same setting as the opening: with it off nothing is closed here, not even a single
// open sound.
void widget_local_playback::closeAllChannelsSound()
{
    if (!Settings::instance()->multipleSounds.value())
        return;
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (w->soundOn())
            w->closeSound();
    }
}

void widget_local_playback::soundStateChangedRes()
{
    updateSoundButton();
}

// --- following the current window -------------------------------------------

void widget_local_playback::curIndexChangedRes()
{
    // The button follows the current window, while the tree follows the window that sent the
    // signal. sender() is valid only inside the slot, so it is turned into a position here and
    // passed on.
    updateSoundButton();
    syncPlayBackGroupTree(positionOf(sender()));
}

// Selects the window's channel in the tree and scrolls to it. A window without a channel, or with
// one the tree does not hold, clears the selection. Setting the current index from code emits no
// clicked signal, so syncCurrentPlaybackVideo is not called back.
void widget_local_playback::syncPlayBackGroupTree(int k)
{
    if (k < 0 || k >= m_windows.size())
        return;
    LUGroupChannel *channel = m_windows[k]->channel();
    const QModelIndex at = channel ? LUTreeModel::instance()->channelIndex(channel) : QModelIndex();
    if (!at.isValid()) {
        m_tree->clearSelection();
        return;
    }
    m_tree->setCurrentIndex(at);
    m_tree->scrollTo(at);
}

void widget_local_playback::profressbarSelected()
{
    const int k = positionOf(sender());
    if (k < 0)
        return;
    // A window without a channel passes -1 instead of its position, so its empty row is not
    // selected.
    m_timeline->selectRow(m_windows[k]->channel() ? k : -1);
}

// The way back from profressbarSelected: a press on a row selects its window, unless the row is
// out of range or the window has no channel.
void widget_local_playback::progressbarPressRes(int row)
{
    if (row >= 0 && row < m_windows.size() && m_windows[row]->channel())
        m_windows[row]->setSelected(true);
}

void widget_local_playback::updateTimeposForPlayRes(QTime time)
{
    // The sender's position in m_windows serves directly as the row number.
    const int k = positionOf(sender());
    if (k >= 0)
        m_timeline->setRowTime(k, time);
}

void widget_local_playback::syncCurrentPlaybackVideo(const QModelIndex &index)
{
    // A click on a channel selects the window that shows it, turning the page if needed. Other
    // tree nodes, and channels in no window, are ignored.
    LUTreeModel *model = LUTreeModel::instance();
    if (model->nodeKind(index) != LuTreeView::ChannelKind)
        return;
    auto *channel = qobject_cast<LUGroupChannel *>(model->itemOfIndex(index));
    int k = -1;
    for (int i = 0; i < m_windows.size() && k < 0; ++i) {
        if (channel && m_windows[i]->channel() == channel)
            k = i;
    }
    if (k < 0 || !m_layout)
        return;
    const int n = m_layout->windowCount();
    // Pages start at multiples of the layout's window count: with four windows shown from 0 and
    // the channel in window 6, the new start is 4 * (6 / 4) = 4, which shows windows 4 to 7.
    if (k < m_firstShown || k > m_firstShown + n - 1) {
        m_firstShown = n * (k / n);
        placeWindows(-1, m_firstShown, 0);
    }
    m_windows[k]->setSelected(true);
}

// Ticking the box creates no master; it only sets m_sync and the buttons, and play() does the
// rest. playStatusChangeRes keeps the box locked during playback, so the choice cannot change
// under a running player.
void widget_local_playback::sysCheckChanged(int state)
{
    if (state == CheckedState) {
        m_sync = true;
        for (Widget_local_Playback_Video *w : std::as_const(m_windows))
            w->updateControls(w->playMode(), true);
        updatePlayButtons(m_mode, true);
        return;
    }
    m_sync = false;
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->updateControls(w->playMode(), false);
    for (QToolButton *b : {m_btnPlay, m_btnPause, m_btnStop, m_btnBack, m_btnForward, m_btnSound})
        b->setEnabled(true);
}

// Locks the sync box and the calendar as soon as a window plays, since a new day or a new way of
// playing would not fit the running files.
void widget_local_playback::playStatusChangeRes(bool playing)
{
    if (playing) {
        m_syncBox->setEnabled(false);
        m_calendar->setEnabled(false);
        updateSoundButton();
        return;
    }
    // The controls stay locked until the last window has given up its play handle.
    if (anyWindowPlays())
        return;
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (!w->channel())
            w->setHasFiles(false);
    }
    m_syncBox->setEnabled(true);
    m_calendar->setEnabled(true);
    updateSoundButton();
}

// The end of the files stops the whole page, not only the window that reports it.
void widget_local_playback::filePlayEndRes()
{
    stop();
}

// Stops playback and drops the files found for the previous user. The slots are emptied before the
// rows are refreshed, so the rows do not read the old files again. The windows keep their channels
// here, unlike in clearAllRecfiles.
void widget_local_playback::curUserChangeRes()
{
    stop();
    LUTreeModel::instance()->clearSlots();
    for (int k = 0; k < m_windows.size(); ++k) {
        if (!m_windows[k]->channel())
            continue;
        m_windows[k]->setHasFiles(false);
        m_timeline->refreshRow(k);
    }
    m_windows[0]->setSelected(true);
}

// A model node that is not a channel casts to null, which stopChannelPlayback ignores.
void widget_local_playback::closeChannel(LUModel_Base *channel)
{
    stopChannelPlayback(qobject_cast<LUGroupChannel *>(channel));
}

// Ends playback of one channel and makes its windows forget it; the stop comes first in both
// branches. With a master the whole synchronous playback is stopped, since its windows share one
// instance.
void widget_local_playback::stopChannelPlayback(LUGroupChannel *channel)
{
    if (!channel)
        return;
    // The tree holds its own channel nodes; the groups model's node is the
    // same channel when the IDs match.
    auto shows = [channel](const Widget_local_Playback_Video *w) {
        return w->channel() && (w->channel() == channel || w->channel()->ID == channel->ID);
    };
    if (m_master) {
        stop();
        for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
            if (shows(w))
                w->forgetChannel();
        }
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (shows(w)) {
            w->stop();
            w->forgetChannel();
        }
    }
}

// --- layouts -----------------------------------------------------------------

QList<Widget_local_Playback_Video *> widget_local_playback::shownWindows() const
{
    // Lists the windows in the grid row by row, from the top left. A merged window is found at
    // each cell it covers, four times for a 2x2 one, so contains() keeps it to one entry. Without
    // a grid or a layout the list is empty.
    QList<Widget_local_Playback_Video *> shown;
    auto *grid = qobject_cast<QGridLayout *>(m_container->layout());
    if (!grid || !m_layout)
        return shown;
    quint8 rows = 0;
    quint8 cols = 0;
    m_layout->getSize(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (QLayoutItem *item = grid->itemAtPosition(r, c)) {
                auto *w = qobject_cast<Widget_local_Playback_Video *>(item->widget());
                if (w && !shown.contains(w))
                    shown.append(w);
            }
        }
    }
    return shown;
}

// Lays out the windows from position first onwards. layoutIndex counts only when m_layout is null,
// so callers either clear m_layout to choose by index or pass -1 to use the layout they have set.
// With keep equal to 1 the existing grid is filled again and no window is hidden or shown; any
// other value builds a new grid.
void widget_local_playback::placeWindows(int layoutIndex, int first, int keep)
{
    auto *grid = qobject_cast<QGridLayout *>(m_container->layout());
    if (keep != 1 || !grid) {
        // Without a layout the span is 0 and every window is hidden first. With a one-window
        // layout and first 5, only window 5 can stay visible, and only if it has a session.
        const int span = m_layout ? m_layout->windowCount() : 0;
        for (int k = 0; k < m_windows.size(); ++k) {
            // A window that plays and will be shown keeps its native surface.
            if (!(m_windows[k]->session() && k >= first && k < first + span))
                m_windows[k]->hide();
        }
        // A widget refuses a second layout, so the old one must go before setLayout below.
        // Deleting a layout deletes its items but not the windows in it.
        delete m_container->layout();
        grid = new QGridLayout;
    } else {
        // takeAt hands over the layout item, which is deleted here; the window it held lives on.
        while (grid->count())
            delete grid->takeAt(0);
    }
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    if (layoutIndex != -1 && !m_layout)
        m_layout = RODedeBackVideoScreenLayoutManager::instance()->layout(layoutIndex);
    if (m_layout) {
        quint8 rows = 0;
        quint8 cols = 0;
        m_layout->getSize(rows, cols);
        // Counts windows, not cells, since merged cells use up fewer windows than the grid has
        // places. The loops also end when the windows run out, so a last page may be only partly
        // filled.
        int next = std::max(0, first);
        for (int r = 0; r < rows && next < m_windows.size(); ++r) {
            for (int c = 0; c < cols && next < m_windows.size(); ++c) {
                // A value below 1 marks a cell that takes no window of its own, and any other
                // value is the window's span. In the six-window layout cell (0,0) spans 2 by 2,
                // its three covered cells are skipped, and the other five cells take one window
                // each.
                const int n = m_layout->cellAt(r, c);
                if (n < 1)
                    continue;
                Widget_local_Playback_Video *w = m_windows[next++];
                grid->addWidget(w, r, c, n, n);
                if (keep != 1)
                    w->show();
            }
        }
    }
    // A grid that was filled again already belongs to the container; only a new one has to be set.
    if (m_container->layout() != grid)
        m_container->setLayout(grid);
}

// Counts up to the last window with a channel, gaps included: channels in windows 0 and 4 give 5.
// Paging uses this as its end, and 0 means that no window has a channel.
int widget_local_playback::lastUsedWindowCount() const
{
    for (int k = int(m_windows.size()) - 1; k >= 0; --k) {
        if (m_windows[k]->channel())
            return k + 1;
    }
    return 0;
}

// Applies a choice from the layout menu and starts again at window 0; choosing the index already
// in use does nothing. m_layout is cleared first because placeWindows looks up an index only when
// no layout is set.
void widget_local_playback::switchVideoLayout(int index)
{
    if (index == m_layoutIndex)
        return;
    m_layout = nullptr;
    m_layoutIndex = index;
    placeWindows(index, 0, 2);
    m_previousLayout = m_layout;
    m_firstShown = 0;
}

// Goes back to the layout at index 1 and makes it the one a double click returns to.
void widget_local_playback::setVideoLayout()
{
    m_layout = m_previousLayout = nullptr;
    placeWindows(1, 0, 0);
    m_previousLayout = m_layout;
}

void widget_local_playback::layout4Response()
{
    setVideoLayout();
}

// Goes one page back and wraps from the first page to the last. With 10 windows in use and 4 to a
// page the starts are 0, 4 and 8; from 0 the step gives -4, which becomes 4 * (9 / 4) = 8. Nothing
// happens when the used windows fit on one page.
void widget_local_playback::OnPreScreen()
{
    const int a = lastUsedWindowCount();
    const int n = m_layout ? m_layout->windowCount() : 0;
    if (a == 0 || n >= a)
        return;
    m_firstShown -= n;
    if (m_firstShown < 0)
        m_firstShown = n * ((a - 1) / n);
    placeWindows(-1, m_firstShown, 0);
}

// The same paging forwards: with 10 windows in use and 4 to a page, the step from 8 gives 12,
// which is past the end and wraps to 0.
void widget_local_playback::OnNextScreen()
{
    const int a = lastUsedWindowCount();
    const int n = m_layout ? m_layout->windowCount() : 0;
    if (a == 0 || n >= a)
        return;
    m_firstShown += n;
    if (m_firstShown >= a)
        m_firstShown = 0;
    placeWindows(-1, m_firstShown, 0);
}

// Switches between the one-window layout and the layout used before it, for the window that was
// double-clicked.
void widget_local_playback::mouseDoubleRes()
{
    const int k = positionOf(sender());
    if (k < 0)
        return;
    m_lastWindow = k;
    // The remembered menu choice stays: maximising is not a menu choice.
    if (m_layout == m_singleLayout) {
        m_layout = m_previousLayout;
        // Returns to the page that holds the window, not to the first: window 6 in a four-window
        // layout gives start 4.
        const int n = m_layout ? m_layout->windowCount() : 1;
        m_firstShown = n * (k / n);
        placeWindows(-1, m_firstShown, 0);
        return;
    }
    // Saved before m_layout is overwritten, as the way back depends on it.
    m_previousLayout = m_layout;
    m_layout = m_singleLayout;
    placeWindows(-1, k, 0);
    m_firstShown = k;
}

// Does the same switch for a widget inside a window, which windowPositionOfChild resolves. Coming
// back, it shows the windows from position 0 and not the page of the target. It does not set
// m_previousLayout, so the way back is the layout last remembered elsewhere.
void widget_local_playback::switchLayoutMaxOrOneRes(QWidget *target)
{
    const int k = windowPositionOfChild(target);
    if (k < 0)
        return;
    m_lastWindow = k;
    if (m_layout == m_singleLayout) {
        m_layout = m_previousLayout;
        placeWindows(-1, 0, 0);
        return;
    }
    m_layout = m_singleLayout;
    placeWindows(-1, k, 0);
}

// Swaps two windows by position: dragging window 1 onto window 3 puts it at 3 and the other at 1.
// The list changes first because placeWindows reads it; then the model and the time line rows
// follow, so all three agree again. If either window is not in the list, nothing changes.
void widget_local_playback::switchVideoFrameRes(Widget_local_Playback_Video *dragged,
                                                Widget_local_Playback_Video *target)
{
    const int b = int(m_windows.indexOf(dragged));
    const int c = int(m_windows.indexOf(target));
    if (b < 0 || c < 0)
        return;
    m_windows[c] = dragged;
    m_windows[b] = target;
    LUTreeModel *model = LUTreeModel::instance();
    if (dragged->channel())
        model->rebindWindow(dragged->channel(), c);
    if (target->channel())
        model->rebindWindow(target->channel(), b);
    // Counted from the first shown window, so a later page keeps its windows.
    placeWindows(-1, m_firstShown, 1);
    m_timeline->swapRows(b, c);
}

void widget_local_playback::layout1Response()
{
    // Global coordinates are used, and the menu is set above the button with one free pixel
    // between them: a button top at y 600 puts the 91 pixel high menu at 600 - 1 - 91 = 508.
    const QPoint topLeft = m_btnLayout->mapToGlobal(QPoint(0, 0));
    m_layoutMenu->setGeometry(topLeft.x(), topLeft.y() - 1 - 91, 126, 91);
    m_layoutMenu->show();
}

// Acts on the video container alone, so the tree, the control bar and the time line take no part.
void widget_local_playback::FullScreen()
{
    m_container->toggleFullScreen();
}
