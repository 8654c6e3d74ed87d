/*
 * Plays the record files of one channel in one window and serves its buttons, menu, mouse and
 * player events. play() turns the slot's file blocks into a player request, and the session and
 * handle it gets back gate the player actions until stop() clears them. Pause, speed and
 * single-frame clicks go through setMode(), which stores the mode, tells the player and has
 * updateControls() set the buttons from the stored mode. Player events return through
 * customEvent(). An object shared with the page names the current window, and setSelected() moves
 * both the border and the sound along with it.
 */
#include "localplayback/widget_local_playback_video.h"

#include "localplayback/playmodes.h"
#include "localplayback/widget_local_playback_videos.h"
#include "localplayback/widget_localplayback_timectrl.h"
#include "localplayback/widget_localvideo_controlbar.h"
#include "localrecord/lutreemodel.h"

#include "core/editionflags.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "distributor/devmsgdistributor.h"
#include "localrecord/filesearch.h"
#include "mediaui/mimedata.h"
#include "mediaui/playbackicons.h"
#include "mediaui/playerwindowcommands.h"
#include "mediaui/widget_video.h"
#include "widgets/model_msghelper.h"

#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <memory>

namespace {

constexpr int PlayValue = 256;
constexpr int ToastMs = 3000;
// The toast kinds start at 1 because toast() takes 0 to mean a message without a kind.
constexpr int FileToastKind = 1;
constexpr int VideoToastKind = 2;
// Mask tested against the value of an incoming image event; customEvent() saves a frame only when
// this bit is set in it.
constexpr unsigned CaptureFrameBit = 0x20;
constexpr int CaptureKind = 8192;
constexpr int FrameCaptureKind = 8;
constexpr int ClipKind = 16385;

// Without a message helper the text is dropped silently, so callers need no check of their own. A
// kind of 0 picks the overload without a kind; both stay up for ToastMs, which is 3 seconds.
void toast(const QString &text, int kind = 0)
{
    if (Model_MsgHelper *helper = Service::getMsgHelper()) {
        if (kind)
            helper->showMessage(text, kind, ToastMs);
        else
            helper->showMessage(text, ToastMs);
    }
}

// Puts the four bytes of value at a byte offset inside a request block. Copying with memcpy avoids
// alignment and aliasing trouble, but nothing checks the offset, so the caller must know that
// offset + 4 stays within the block.
void writeInt(void *block, int offset, qint32 value)
{
    std::memcpy(static_cast<char *>(block) + offset, &value, sizeof value);
}

} // namespace

Widget_local_Playback_Video::Widget_local_Playback_Video(QWidget *page, LuLocalIndexObject *current,
                                                         widget_Localplayback_timectrl *timeline)
    : QFrame(page), m_current(current), m_timeline(timeline), m_page(page)
{
    setAcceptDrops(true);
    setMouseTracking(true);
    // The style sheets in setBorderHighlight() select the frame by exactly this object name. With
    // another name the border rule no longer matches and the highlight disappears.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ui_Widget_local_Playback_Video"));
    // Qt holds back the resize event of a widget that is not visible yet, so placeSurface() does
    // not run before buildControls() has made the surface and the bar it moves.
    resize(400, 269);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(QStringLiteral("Frame"));
    buildControls();
    setBorderHighlight(false);
}

// stop() runs while the child widgets still exist, since QObject deletes them only after this
// body, and it needs the surface, the buttons and the timer. The shared pointer is cleared
// afterwards so that the page and the other windows are not left with a dangling current window.
Widget_local_Playback_Video::~Widget_local_Playback_Video()
{
    stop();
    if (m_current && m_current->currentWindow == this)
        m_current->currentWindow = nullptr;
}

// Creates the surface, the ten tool buttons, the bar and the context menu, and wires buttons and
// menu entries to the same slots. The constructor calls it once; the button and action pointers
// have no value before it has run.
void Widget_local_Playback_Video::buildControls()
{
    m_video = new Widget_Video(this);
    m_video->setObjectName(QStringLiteral("video"));
    // The zoom rectangle is drawn with the mouse on the surface, so the window has to see the
    // surface's mouse events in eventFilter().
    m_video->installEventFilter(this);
    m_video->setMouseTracking(true);
    m_hasFiles = false;

    auto tool = [this](const QString &icon, int tip, void (Widget_local_Playback_Video::*slot)(),
                       bool selects) {
        auto *b = new QToolButton(this);
        b->setFixedSize(20, 20);
        b->setIconSize(QSize(20, 20));
        // A picture missing from the theme leaves the button's words, not
        // an empty square.
        playback::setButtonIcon(b, icon, languageText(tip));
        b->setToolTip(languageText(tip));
        // The overload without arguments is chosen on purpose. clicked carries the checked state,
        // which is false for these buttons, and the bool overload would take that as a request to
        // clear the selection.
        if (selects)
            connect(b, &QToolButton::clicked, this,
                    qOverload<>(&Widget_local_Playback_Video::setSelected));
        // Qt calls slots in the order they were connected, so the window is already current when
        // its action runs, and the speed signal that updateControls() sends for the current window
        // only gets out.
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    using W = Widget_local_Playback_Video;
    m_zoomBtn = tool(QStringLiteral("playback-zoomout"), 1236, &W::zoom, true);
    m_captureBtn = tool(QStringLiteral("playback-capture"), 1237, &W::capture, true);
    m_recordBtn = tool(QStringLiteral("playback-record"), 1238, &W::record, true);
    // The sound button does not select first, because sound() selects the window itself after it
    // has switched the sound.
    m_soundBtn = tool(QStringLiteral("playback-sound_off"), 1239, &W::sound, false);
    m_play = tool(QStringLiteral("mainview-play"), 1240, qOverload<>(&W::play), true);
    m_pause = tool(QStringLiteral("playback-stop"), 1241, &W::pause, true);
    m_stop = tool(QStringLiteral("playback-exit"), 1242, &W::stop, true);
    m_slow = tool(playback::backIconName(), 1243, &W::slow, true);
    m_fast = tool(QStringLiteral("playback-forward"), 1244, &W::fast, true);
    m_single = tool(QStringLiteral("playback-ff"), 1245, &W::single, true);

    m_bar = new Widget_LocalVideo_Controlbar(this, {m_play, m_pause, m_stop, m_slow, m_fast, m_single},
                                             {m_zoomBtn, m_captureBtn, m_recordBtn, m_soundBtn});
    // The bar stays hidden until enterEvent() shows it for a window that has both a channel and
    // files.
    m_bar->hide();

    m_menu = new QMenu(this);
    auto action = [this](const QString &icon, int text) {
        return m_menu->addAction(QIcon(iconPath(icon)), languageText(text));
    };
    m_aPlay = action(QStringLiteral("mainview-play"), 1240);
    m_aPause = action(QStringLiteral("playback-stop"), 1241);
    m_aStop = action(QStringLiteral("playback-exit"), 1242);
    m_aFast = action(QStringLiteral("playback-forward"), 1244);
    m_aSlow = action(playback::backIconName(), 1243);
    m_aSingle = action(QStringLiteral("playback-ff"), 1245);
    m_aPrev = action(QStringLiteral("local_playback_pre"), 568);
    m_aNext = action(QStringLiteral("local_playback_next"), 570);
    m_menu->addSeparator();
    m_aZoom = action(QStringLiteral("playback-zoomout"), 1236);
    m_aCapture = action(QStringLiteral("playback-capture"), 1237);
    m_aRecord = action(QStringLiteral("playback-record"), 1238);
    m_aSound = action(QStringLiteral("playback-sound_off"), 1246);
    m_menu->addSeparator();
    m_aFull = action(QStringLiteral("mainview-fullscreen"), 1233);
    connect(m_aPlay, &QAction::triggered, this, qOverload<>(&W::play));
    connect(m_aPause, &QAction::triggered, this, &W::pause);
    // Stopping from the menu runs after the menu's own loop has ended.
    connect(m_aStop, &QAction::triggered, this, &W::stop, Qt::QueuedConnection);
    connect(m_aFast, &QAction::triggered, this, &W::fast);
    connect(m_aSlow, &QAction::triggered, this, &W::slow);
    connect(m_aSingle, &QAction::triggered, this, &W::single);
    connect(m_aZoom, &QAction::triggered, this, &W::zoom);
    connect(m_aCapture, &QAction::triggered, this, &W::capture);
    connect(m_aRecord, &QAction::triggered, this, &W::record);
    connect(m_aSound, &QAction::triggered, this, &W::sound);
    // The page is known here only as a QWidget, so its slots are looked up by name at run time.
    // OnPreScreen() serves as the probe for all three: a page that has it must also offer
    // OnNextScreen() and FullScreen(). For other pages these three entries stay unconnected.
    if (m_page && m_page->metaObject()->indexOfSlot("OnPreScreen()") >= 0) {
        connect(m_aPrev, SIGNAL(triggered()), m_page, SLOT(OnPreScreen()));
        connect(m_aNext, SIGNAL(triggered()), m_page, SLOT(OnNextScreen()));
        connect(m_aFull, SIGNAL(triggered()), m_page, SLOT(FullScreen()));
    }

    // Puts the buttons into the state of a window that has not played yet, before the first click
    // can arrive.
    updateControls(m_playMode, m_sync);
    m_titleTimer = new QTimer(this);
    m_titleTimer->setInterval(1000);
    connect(m_titleTimer, &QTimer::timeout, this, &W::SetTitelTime);
}

// Transport buttons come first, then the tools. The order differs from menuActions(): here slow
// stands before fast, there fast before slow, so one index does not fit both lists.
QList<QToolButton *> Widget_local_Playback_Video::toolButtons() const
{
    return {m_play, m_pause, m_stop, m_slow, m_fast, m_single,
            m_zoomBtn, m_captureBtn, m_recordBtn, m_soundBtn};
}

QList<QAction *> Widget_local_Playback_Video::menuActions() const
{
    return {m_aPlay, m_aPause, m_aStop, m_aFast, m_aSlow, m_aSingle, m_aPrev,
            m_aNext, m_aZoom, m_aCapture, m_aRecord, m_aSound, m_aFull};
}

QWidget *Widget_local_Playback_Video::videoSurface() const
{
    return m_video;
}

// Binds the channel together with its slot, so that play() need not search the tree model. Null is
// ignored and leaves the old channel bound; forgetChannel() is the way to unbind.
void Widget_local_Playback_Video::setChannel(LUGroupChannel *channel)
{
    if (!channel)
        return;
    m_channel = channel;
    m_slot = LUTreeModel::instance()->slotOfChannel(channel);
}

void Widget_local_Playback_Video::forgetChannel()
{
    // While a player is open the channel stays, because capture, clip and speed changes still need
    // it. The call then has no effect and must be repeated after stop() if the window is to be
    // unbound.
    if (!m_playHandle) {
        m_channel = nullptr;
        m_slot = nullptr;
    }
}

void Widget_local_Playback_Video::setHasFiles(bool has)
{
    m_hasFiles = has;
    updateControls(m_playMode, m_sync);
}

// --- play --------------------------------------------------------------------

void Widget_local_Playback_Video::play()
{
    play(nullptr);
}

// Opens the slot's files as one list, or returns a window that already has a session to normal
// speed. It returns quietly when there is no channel, no matching slot, no files or no session
// from the player, and up to that point no member has changed.
void Widget_local_Playback_Video::play(PlayHandle *master)
{
    if (!m_channel)
        return;
    // A slot emptied or handed to another channel since it was bound
    // plays nothing here.
    const LocalPlaySlot *slot = m_slot;
    if (!slot || !slot->filled || slot->channelId != m_channel->ID || slot->files.isEmpty())
        return;
    // With a list already open, Play means going on from pause or from another speed. Opening
    // again would replace m_session without closing the old one.
    if (m_session) {
        m_playMode = PlayMode::Normal;
        DevSetPlayMode(m_session, m_playHandle, PlayMode::Normal, PlayValue, 0, 0);
        updateControls(PlayMode::Normal, false);
        return;
    }
    int count = 0;
    // The array belongs to this function and the request only points into it, so it has to outlive
    // the open call below.
    std::unique_ptr<LocalPlayFileBlock[]> blocks(LUTreeModel::fileBlocksOfSlot(slot, &count));
    if (!blocks || count == 0)
        return;
    // The blocks are handed over by reinterpret_cast, which checks nothing. This stops the build
    // if the two item types drift apart in size; the order of their fields still has to be kept
    // equal by hand.
    static_assert(sizeof(LocalPlayFileBlock) == sizeof(RODedeFileListItem));
    // With a master the window is opened as a member of the master's player instance; without one
    // it gets instance 0 and starts at once.
    const PreviewWindow window{m_video, master ? master->playerInstance : 0,
                               master ? PlayWindowSyncMember : PlayWindowStartNow, m_windowIndex};
    PlayFileRequest request;
    std::memset(&request, 0, sizeof request);
    request.receiver = this;
    request.userValue = reinterpret_cast<qintptr>(this);
    request.list.items = reinterpret_cast<const RODedeFileListItem *>(blocks.get());
    request.list.count = count;
    QLUFactory *session = DevOpenPlayFileList(0, &window, &request);
    if (!session)
        return;
    m_session = session;
    m_playMode = PlayMode::Normal;
    updateControls(PlayMode::Normal, false);
    setHasFiles(true);
    // The player writes the handle into the request during the open call; the request was zeroed
    // before, so the value read here comes from that call.
    m_playHandle = request.playerInstance;
    // The surface keeps its own copy of session and handle. stop() resets these together with the
    // members, so that the surface does not go on using a closed session.
    m_video->session = m_session;
    m_video->playerInstance = m_playHandle;
    m_video->videoShown = true;
    // Both calls return early without session and handle, so this has to come after the two are
    // stored.
    if (Settings::instance()->autoOpenSound.value())
        openSound();
    else
        closeSound();
    // An attached window neither runs the title timer nor marks its row in the timeline; those
    // belong to windows that play on their own. stop() uses m_sync to make the same choice for the
    // row.
    if (master) {
        m_sync = true;
    } else {
        m_sync = false;
        m_titleTimer->start();
        if (m_timeline)
            m_timeline->setRowPlaying(m_windowIndex, true, false);
    }
    updateControls(m_playMode, m_sync);
    emit playStatusChanged(true);
}

// Takes the window back to the stopped state and does nothing without a session, so a second call
// is harmless. Clip, zoom and sound are ended first because their calls still need the open
// session and handle. m_sync keeps its value, so an attached window remains marked as attached
// after the stop.
void Widget_local_Playback_Video::stop()
{
    if (!m_session)
        return;
    // When endClip() succeeds it has done its own clean-up. The body is for a refused stop only
    // and brings flag, file hold and icon back by hand.
    if (m_recording && !endClip()) {
        // Closing the list below finishes the clip's file.
        m_recording = false;
        m_clipWriting.release();
        m_recordBtn->setIcon(QIcon(iconPath(QStringLiteral("playback-record"))));
    }
    // zoom() is a toggle, so calling it while the zoom is on ends it.
    if (m_zoomOn)
        zoom();
    if (m_soundOn || m_soundOpen)
        closeSound();
    DevClosePlayFile(m_session);
    DevLogout(m_session);
    // Returns the surface to Qt's buffered painting now that the player no longer draws on it.
    m_video->setAttribute(Qt::WA_PaintOnScreen, false);
    m_video->session = nullptr;
    m_video->playerInstance = 0;
    m_video->videoShown = false;
    m_playMode = PlayMode::Stopped;
    m_session = nullptr;
    m_playHandle = 0;
    m_titleTimer->stop();
    if (!m_sync && m_timeline)
        m_timeline->setRowPlaying(m_windowIndex, false, false);
    updateControls(PlayMode::Stopped, m_sync);
    emit playStatusChanged(false);
    update();
}

// Common path of pause, fast, slow and single. m_playMode is stored before updateControls() runs,
// because that method reads the member and not its argument.
void Widget_local_Playback_Video::setMode(int mode)
{
    if (!canAct())
        return;
    m_playMode = mode;
    DevSetPlayMode(m_session, m_playHandle, mode, PlayValue, 0, 0);
    updateControls(mode, m_sync);
}

void Widget_local_Playback_Video::pause()
{
    setMode(PlayMode::Paused);
}

void Widget_local_Playback_Video::fast()
{
    // The next speed is worked out from the current mode, so repeated clicks go on from the speed
    // already reached.
    setMode(PlayMode::fastStep(m_playMode));
}

void Widget_local_Playback_Video::slow()
{
    setMode(PlayMode::slowStep(m_playMode));
}

void Widget_local_Playback_Video::single()
{
    setMode(PlayMode::SingleFrame);
}

// Timer slot, called once a second, that turns the player's position into a time of day for the
// timeline. A position of 0 is taken as no position and skipped, and a window under a sync master
// reports nothing.
void Widget_local_Playback_Video::SetTitelTime()
{
    if (!m_playHandle || !m_channel || !m_session)
        return;
    const qint64 t = DevGetCurPlayedTime(m_session, m_playHandle, PlayValue, 0);
    if (t != 0 && m_timeline && !m_sync)
        emit updateTimeposForPlay(dateTimeFromMicroseconds(quint64(t)).time());
}

void Widget_local_Playback_Video::emitTimePos(const QDateTime &time)
{
    emit updateTimeposForPlay(time.time());
}

void Widget_local_Playback_Video::seek(const QDateTime &time)
{
    // An invalid time or a window without a player is ignored. The player counts in microseconds,
    // the same unit SetTitelTime() reads back.
    if (time.isValid() && !time.isNull() && m_session && m_playHandle)
        DevSetCurPlayedTimeEx(m_session, m_playHandle, qint64(dateTimeToMicroseconds(time)), 0);
}

void Widget_local_Playback_Video::customEvent(QEvent *event)
{
    if (int(event->type()) == PlayStatusEventType) {
        const int code = static_cast<QConnectEvent *>(event)->code();
        qCDebug(lcPlayback) << "local playback: window" << m_windowIndex << "play status" << code;
        // This is the only status that is acted on; the others are just logged. An attached window
        // reports the end and leaves the reaction to its listeners, while a window on its own
        // stops itself.
        if (code != 11)
            return;
        if (m_sync)
            emit filePlayEnd();
        else
            stop();
    } else if (int(event->type()) == RGBImageEventType) {
        auto *frame = static_cast<QRGBImageEvent *>(event);
        // Frames without the capture bit are not meant for a file, and without a channel no file
        // name can be formed.
        if (!(frame->frameValue() & CaptureFrameBit) || !m_channel)
            return;
        const QString path = FileSearch::capturePathNow(m_channel, FrameCaptureKind);
        if (path.isEmpty())
            return;
        // PNG is lossless, so the quality of 100 only asks for the least compression and does not
        // change the picture.
        if (QPixmap::fromImage(frame->image()).save(path, "PNG", 100))
            toast(path, FileToastKind);
        else
            toast(languageText(1252));
    }
}

// --- controls ----------------------------------------------------------------

void Widget_local_Playback_Video::updateControls(int, bool sync)
{
    m_sync = sync;
    const int mode = m_playMode;
    const QList<QObject *> transport = {m_play, m_pause, m_stop, m_fast, m_slow, m_single,
                                        m_aPlay, m_aPause, m_aStop, m_aFast, m_aSlow, m_aSingle};
    const QList<QObject *> tools = {m_zoomBtn, m_captureBtn, m_recordBtn, m_soundBtn,
                                    m_aZoom, m_aCapture, m_aRecord, m_aSound};
    // Buttons and actions have only QObject in common, and setEnabled() is declared separately in
    // QWidget and QAction, so each object is cast to the one that fits.
    auto enable = [](QObject *o, bool on) {
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(on);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(on);
    };
    auto enableAll = [&](const QList<QObject *> &list, bool on) {
        for (QObject *o : list)
            enable(o, on);
    };
    // The highest fast speed is left out. FastThirtyTwo therefore ends up as Other further down,
    // while the remaining fast and slow speeds become Changed.
    const bool moving = mode == PlayMode::Normal || PlayMode::isSlow(mode) ||
                        (PlayMode::isFast(mode) && mode != PlayMode::FastThirtyTwo);
    if (sync) {
        // The master drives the transport of an attached window, so its own transport is off. The
        // tools follow the mode: on while moving, off when stopped or paused, and left as they are
        // for single frame and FastThirtyTwo.
        enableAll(transport, false);
        if (moving)
            enableAll(tools, true);
        else if (mode == PlayMode::Stopped || mode == PlayMode::Paused)
            enableAll(tools, false);
    } else {
        using PlayerWindowCommands::PlayState;
        const PlayState state = mode == PlayMode::Normal    ? PlayState::Playing
                                : mode == PlayMode::Stopped ? PlayState::Stopped
                                : mode == PlayMode::Paused  ? PlayState::Paused
                                : moving || mode == PlayMode::SingleFrame ? PlayState::Changed
                                                                          : PlayState::Other;
        // The rules for a window on its own depend on the state and on whether files exist. An
        // empty result leaves the buttons as they were.
        if (const auto buttons = PlayerWindowCommands::transportButtons(state, m_hasFiles)) {
            enableAll(transport, buttons->rest);
            enable(m_play, buttons->play);
            enable(m_aPlay, buttons->play);
            enable(m_pause, buttons->pause);
            enable(m_aPause, buttons->pause);
            enableAll(tools, buttons->rest);
        }
    }
    // The speed display follows the current window alone, so other windows change their mode
    // without a signal.
    if (isCurrent())
        emit speedStatusChanged(m_playMode, m_sync);
}

// The selector names the frame's object, so the border does not spread to child frames. The
// highlight is orange or yellow, depending on the edition flag.
void Widget_local_Playback_Video::setBorderHighlight(bool current)
{
    if (!current) {
        setStyleSheet(
            QStringLiteral("QFrame#ui_Widget_local_Playback_Video{border:1px solid rgb(0,0,0);}"));
        return;
    }
    setStyleSheet(Settings::instance()->editionFlag(EditionFlag::OrangeAccent)
                      ? QStringLiteral("QFrame#ui_Widget_local_Playback_Video{border:1px solid rgb(255,153,0);}")
                      : QStringLiteral("QFrame#ui_Widget_local_Playback_Video{border:1px solid rgb(255,255,0);}"));
}

void Widget_local_Playback_Video::setSelected()
{
    setSelected(true);
}

// Makes this window current, moving border and sound over from the previous one. With false, or
// without a channel, the page ends up with no current window. A window that is already current
// returns at once, so setSelected(false) on it does not deselect it.
void Widget_local_Playback_Video::setSelected(bool selected)
{
    if (!m_current || m_current->currentWindow == this)
        return;
    if (Widget_local_Playback_Video *previous = m_current->currentWindow) {
        previous->setBorderHighlight(false);
        // Silences the previous window but keeps its m_soundOn, so its sound returns when it is
        // selected again.
        previous->closeSoundSwitchVideo();
    }
    if (selected && m_channel) {
        m_current->currentWindow = this;
        setBorderHighlight(true);
        openSoundSwitchVideo();
    } else {
        m_current->currentWindow = nullptr;
    }
    // The signals go out after the shared pointer has changed, so a receiver that reads
    // currentWindow finds the new state.
    emit curIndexChanged();
    emit videoSelected2profressbarSel();
    emit speedStatusChanged(m_playMode, m_sync);
}

// --- capture and clip -------------------------------------------------------

void Widget_local_Playback_Video::refusedToast(int textId) const
{
    // Channel numbers count from 0 inside and from 1 on screen: NO 0 is shown as 1. The channel
    // must be set, which both callers ensure through canAct().
    toast(languageText(1489) + QString::asprintf("%d", int(m_channel->NO) + 1) +
          languageText(textId));
}

// Saves the picture now playing to a file named after its recorded time, not after the present
// time. The user's right is checked first, and each failure ends in its own toast.
void Widget_local_Playback_Video::capture()
{
    if (!canAct())
        return;
    LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canCapture(m_channel->ID)) {
        refusedToast(1250);
        return;
    }
    const qint64 t = DevGetCurPlayedTime(m_session, m_playHandle, PlayValue, 0);
    if (t == 0) {
        toast(languageText(1251));
        return;
    }
    const QString path =
        FileSearch::capturePath(dateTimeFromMicroseconds(quint64(t)), m_channel, CaptureKind);
    CaptureRequest request;
    std::memset(&request, 0, sizeof request);
    copyStringToBuffer(request.path, path, int(sizeof request.path));
    setCaptureWindow(request, m_windowIndex);
    setCaptureSource(request, PlayValue);
    // The path is tested first, so the player is not asked to write to an empty file name.
    if (path.isEmpty() || DevCapture(m_session, &request, 1, m_playHandle) != 0)
        toast(languageText(1252));
    else
        toast(path, FileToastKind);
}

// Works as a toggle: it starts a clip when none is running and otherwise ends the running one
// through endClip().
void Widget_local_Playback_Video::record()
{
    if (!canAct())
        return;
    LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canRecord(m_channel->ID)) {
        refusedToast(1253);
        return;
    }
    // The path, the hold and the request below belong to a new clip; a running one must end here,
    // or m_recordPath would be overwritten while its file is still being written.
    if (m_recording) {
        endClip();
        return;
    }
    const qint64 t = DevGetCurPlayedTime(m_session, m_playHandle, PlayValue, 0);
    if (t == 0) {
        toast(languageText(1254));
        return;
    }
    m_recordPath = FileSearch::recordFilePath(dateTimeFromMicroseconds(quint64(t)), m_channel, ClipKind);
    LocalRecordRequest request;
    std::memset(&request, 0, sizeof request);
    request.kind = 1;
    // Fills bytes 8 to 11 of the request by offset. The offset is tied to the layout of
    // LocalRecordRequest and has to move with it.
    writeInt(&request, 8, PlayValue);
    copyStringToBuffer(request.recordPath, m_recordPath, int(sizeof request.recordPath));
    copyStringToBuffer(request.picturePath, FileSearch::snapshotPathOfRecord(m_recordPath),
                       int(sizeof request.picturePath));
    if (m_recordPath.isEmpty() || DevStartLocalRecordFile(m_session, m_playHandle, &request) != 0) {
        m_recording = false;
        toast(languageText(1256));
        return;
    }
    m_recording = true;
    // The file is held only after the player has accepted the clip. endClip() or stop() releases
    // it, so each way out of recording needs a release.
    m_clipWriting.hold(m_recordPath);
    m_recordBtn->setIcon(QIcon(iconPath(QStringLiteral("playback-record_r"))));
    toast(languageText(1255));
}

// Asks the player to end the clip and, only if it agrees, resets flag, hold and icon and shows the
// saved path. After a refusal everything stays as it was, which stop() relies on to clean up by
// itself.
bool Widget_local_Playback_Video::endClip()
{
    qint64 first = 0;
    qint64 last = 0;
    if (DevStopLocalRecord(m_session, m_playHandle, &first, &last, PlayValue, 0) != 0) {
        // The clip stays on; closing the file list finishes it.
        qCDebug(lcPlayback) << "local playback: the clip of window" << m_windowIndex
                            << "did not stop";
        return false;
    }
    m_recording = false;
    m_clipWriting.release();
    m_recordBtn->setIcon(QIcon(iconPath(QStringLiteral("playback-record"))));
    toast(m_recordPath, VideoToastKind);
    return true;
}

// --- sound -------------------------------------------------------------------

void Widget_local_Playback_Video::openSound()
{
    if (!m_session || !m_playHandle)
        return;
    DevMsgDistributor *distributor = Service::getDevMsgDistributor();
    if (distributor)
        distributor->openSound(m_session, &m_playHandle, 1);
    else
        DevOpenSound(m_session, m_playHandle, 1, 0);
    m_soundOn = m_soundOpen = true;
    PlayerWindowCommands::showSound(m_soundBtn, true);
    if (distributor) {
        // The old connection is dropped before a new one is made; otherwise each reopening would
        // add one more call of the slot per request.
        disconnect(m_soundConnection);
        m_soundConnection = connect(distributor, &DevMsgDistributor::closeSoundRequest, this,
                                    &Widget_local_Playback_Video::closeSoundSwitchVideo);
    }
    emit soundStateChanged();
}

// Ends both the wish and the sound, unlike closeSoundSwitchVideo(), so selecting the window later
// does not bring the sound back.
void Widget_local_Playback_Video::closeSound()
{
    if (!m_session || !m_playHandle)
        return;
    PlayerWindowCommands::showSound(m_soundBtn, false);
    DevCloseSound(m_session, m_playHandle, 1, 0);
    m_soundOpen = m_soundOn = false;
    disconnect(m_soundConnection);
    emit soundStateChanged();
}

void Widget_local_Playback_Video::openSoundSwitchVideo()
{
    // Runs when the window becomes current and restores sound only if it was switched on earlier
    // and is silent now. A window with m_soundOn false stays silent.
    if (!m_soundOn || m_soundOpen || !m_session || !m_playHandle)
        return;
    DevMsgDistributor *distributor = Service::getDevMsgDistributor();
    if (distributor)
        distributor->openSound(m_session, &m_playHandle, 1);
    else
        DevOpenSound(m_session, m_playHandle, 1, 0);
    m_soundOpen = true;
    if (distributor) {
        disconnect(m_soundConnection);
        m_soundConnection = connect(distributor, &DevMsgDistributor::closeSoundRequest, this,
                                    &Widget_local_Playback_Video::closeSoundSwitchVideo);
    }
    emit soundStateChanged();
}

void Widget_local_Playback_Video::closeSoundSwitchVideo()
{
    // Only m_soundOpen is cleared. m_soundOn remains as the memory from which
    // openSoundSwitchVideo() restores the sound.
    if (m_soundOn && m_soundOpen) {
        DevCloseSound(m_session, m_playHandle, 1, 0);
        m_soundOpen = false;
    }
    disconnect(m_soundConnection);
    emit soundStateChanged();
}

void Widget_local_Playback_Video::sound()
{
    if (!m_playHandle)
        return;
    if (m_soundOn)
        closeSound();
    else
        openSound();
    // Selecting comes last: m_soundOpen is already up to date, so openSoundSwitchVideo() finds
    // nothing to do, and the window that was current before is silenced.
    setSelected(true);
}

void Widget_local_Playback_Video::setSoundValue(int value)
{
    // A value outside 0 to 100 is ignored, not clamped: 101 leaves the volume as it is. The volume
    // is also left alone while the sound is switched off.
    if (value >= 0 && value <= 100 && m_session && m_playHandle && m_soundOn)
        DevSetPlayVolume(m_session, m_playHandle, value, PlayValue, 0);
}

// --- zoom --------------------------------------------------------------------

void Widget_local_Playback_Video::zoom()
{
    if (!m_session || !m_playHandle)
        return;
    if (!m_zoomOn) {
        if (!PlayerWindowCommands::startZoom(m_session, m_playHandle, &drawZoomCallback, this,
                                             m_video))
            return;
        m_zoomOn = true;
        return;
    }
    PlayerWindowCommands::endZoom(m_session, m_playHandle, this, m_video);
    m_zoomOn = false;
}

// The player takes a plain function, so the window travels as the user pointer given to
// startZoom() and is cast back here.
void Widget_local_Playback_Video::drawZoomCallback(QPainter *painter, int32_t, int32_t, void *user,
                                                   int32_t, int32_t)
{
    if (painter && user)
        static_cast<Widget_local_Playback_Video *>(user)->paintZoomRect(painter);
}

void Widget_local_Playback_Video::paintZoomRect(QPainter *painter) const
{
    if (!m_drawing)
        return;
    // A QRect built from two points includes both corners: from (10,10) to (20,20) it is 11 pixels
    // wide.
    const ZoomRect r = m_selection;
    PlayerWindowCommands::paintSelection(painter,
                                         QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
}

// Turns a drag on the surface into a zoom area while the zoom is on. The events are passed on to
// the base class at the end, so the surface still receives them.
bool Widget_local_Playback_Video::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_video || !m_zoomOn)
        return QFrame::eventFilter(watched, event);
    // The cast is made before the type is known, so the pointer may be used only in the mouse
    // cases below.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_drawing = true;
        m_pressPoint = m_currentPoint = mouse->position().toPoint();
        m_zoomMoved = false;
        break;
    case QEvent::MouseMove: {
        if (!m_drawing)
            break;
        const QPoint p = mouse->position().toPoint();
        // Either direction alone is enough to count as a drag. Moves closer to the press point
        // than MinZoomDrag leave the last rectangle standing, so a slight tremble of the hand does
        // not turn a click into a selection.
        if (std::abs(p.x() - m_pressPoint.x()) >= MinZoomDrag ||
            std::abs(p.y() - m_pressPoint.y()) >= MinZoomDrag) {
            m_currentPoint = p;
            // The corners are kept in drag order, not sorted: a drag to the upper left puts the
            // larger numbers first.
            m_selection = {m_pressPoint.x(), m_pressPoint.y(), p.x(), p.y()};
            m_video->update();
            m_zoomMoved = true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_drawing)
            break;
        // m_zoomMoved lets releaseZoom() tell a click from a drag. The area it returns is stored
        // and goes in again at the next release, so each zoom builds on the one before.
        const ZoomRelease r =
            releaseZoom(m_viewArea, m_selection, m_zoomMoved, m_video->width(), m_video->height());
        m_viewArea = r.viewArea;
        DevAdjustViewArea(m_session, m_playHandle, &r.handed, r.referenceWidth, r.referenceHeight);
        m_drawing = false;
        m_selection = ZoomRect();
        m_video->update();
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// --- mouse, drags, placement ------------------------------------------------

void Widget_local_Playback_Video::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcPlayback) << "local playback: window" << m_windowIndex << "pressed";
    // Selection comes before the menu opens, so the menu acts on the window that is current.
    setSelected(true);
    if (event->button() == Qt::LeftButton) {
        m_dragStart = event->position().toPoint();
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        openContextMenu(event->globalPosition().toPoint());
    }
}

void Widget_local_Playback_Video::openContextMenu(const QPoint &at)
{
    // The cast gives null when the parent is another kind of widget; the entry then shows the text
    // for not being full screen.
    auto *container = qobject_cast<Widget_Local_Playback_Videos *>(parentWidget());
    m_aFull->setText(languageText(container && container->isFullScreen() ? 1232 : 1233));
    m_aRecord->setText(languageText(m_recording ? 1234 : 1235));
    // Text and icon describe what a click will do, not the present state: sound that is open
    // offers switching off. They are set at each opening because the state can change in between.
    if (m_soundOpen) {
        m_aSound->setText(languageText(1247));
        m_aSound->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
    } else {
        m_aSound->setText(languageText(1246));
        m_aSound->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_on"))));
    }
    m_menu->exec(at);
}

void Widget_local_Playback_Video::mouseMoveEvent(QMouseEvent *event)
{
    // With the zoom on, a left drag draws the zoom rectangle, so it must not also start a window
    // swap.
    if (!m_channel || m_zoomOn || !(event->buttons() & Qt::LeftButton))
        return;
    // The distance is the sum of both directions. With a start distance of 10, a move of 6 and 5
    // begins the drag, while 4 and 5 does not.
    if ((event->position().toPoint() - m_dragStart).manhattanLength() <
        QApplication::startDragDistance())
        return;
    auto *data = new MimeData<qint32>;
    data->setValue(SwapFormat, m_windowIndex);
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data. exec() then returns only after the drop or a cancel.
    drag->setMimeData(data);
    drag->setPixmap(QPixmap(iconPath(QStringLiteral("channel-preview"))).scaledToHeight(30));
    drag->setHotSpot(QPoint(20, 13));
    drag->exec(Qt::MoveAction);
    event->ignore();
}

bool Widget_local_Playback_Video::acceptsSwapFrom(const QObject *source) const
{
    // A drag from another program has no source object, and the cast of null gives null, so it is
    // refused, as is a window of another page.
    const auto *window = qobject_cast<const Widget_local_Playback_Video *>(source);
    return window && window->m_page == m_page;
}

void Widget_local_Playback_Video::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(SwapFormat) && acceptsSwapFrom(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Widget_local_Playback_Video::dropEvent(QDropEvent *event)
{
    auto *dragged = qobject_cast<Widget_local_Playback_Video *>(event->source());
    const std::optional<qint32> number = MimeData<qint32>::value(event->mimeData(), SwapFormat);
    // The number in the data must name the window the drag came from.
    if (!acceptsSwapFrom(dragged) || !number || *number != dragged->m_windowIndex) {
        event->ignore();
        return;
    }
    // Only the request is sent; the receiver does the swap. A window dropped on itself passes
    // these tests, so both arguments can be the same window.
    emit switchVideoFrame(dragged, this);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void Widget_local_Playback_Video::mouseDoubleClickEvent(QMouseEvent *)
{
    emit mouseDoubleClickSignal();
}

// Leaves one pixel around the surface for the border: at 400 by 269 it measures 398 by 267. The
// bar lies over its lower edge; with a height of 30 it sits at y 237 and is 398 wide when hovered,
// otherwise at y 238 and 396 wide.
void Widget_local_Playback_Video::placeSurface(bool hovered)
{
    const int h = m_bar->height();
    m_video->setGeometry(1, 1, width() - 2, height() - 2);
    if (hovered)
        m_bar->setGeometry(1, height() - h - 2, width() - 2, h);
    else
        m_bar->setGeometry(2, height() - h - 1, width() - 4, h);
}

void Widget_local_Playback_Video::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeSurface(false);
}

void Widget_local_Playback_Video::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    if (!m_channel)
        return;
    placeSurface(true);
    if (m_hasFiles) {
        m_bar->show();
        // The bar and the surface overlap as siblings, so the bar has to be raised to be seen.
        m_bar->raise();
    }
}

void Widget_local_Playback_Video::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    // A leave event can arrive while the pointer is still over the window's area, for instance
    // when something opens on top. The bar is hidden only if the pointer is really outside, and
    // its popup goes first.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_bar->hidePopup();
        m_bar->hide();
    }
    placeSurface(false);
}
