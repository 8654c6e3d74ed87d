/*
 * Plays one channel's recorded day in one window of the playback page, with transport, sound,
 * zoom, still pictures, clips and download. play() opens a play object on the device session and
 * keeps both in m_playObject and m_playSession, which the other operations use until stop() drops
 * them. Mode changes go to the player through DevSetPlayMode and then to updateControls, which
 * sets buttons, menu entries and m_syncPlay. While a window plays alone, a one-second timer
 * carries the played time to the title and the ruler. The selected window is shared with the
 * siblings through m_holder, and playback events arrive in customEvent.
 */
#include "playback/widget_playback_video.h"

#include "mediaui/playbackicons.h"
#include "mediaui/playerwindowcommands.h"
#include "playback/playbacksurface.h"
#include "playback/playbacktoast.h"
#include "playback/widget_playback_filedownload.h"
#include "playback/widget_playback_timectrl.h"

#include "core/editionflags.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/grouplogids.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/lulog.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "distributor/devmsgdistributor.h"
#include "localrecord/filesearch.h"
#include "widgets/dialog_base.h"

#include <QDebug>
#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>

using namespace playback;

namespace {

const QString NoTime = QStringLiteral("0000-00-00 00:00:00");
const QString NoTimeNote = QStringLiteral("The time of the record played here; zeros while "
                                          "nothing plays.");
// The selector uses the object name set in buildForm, so the border applies to this frame and not
// to the child frames and labels. A changed name there would lose the border.
const QString BlackBorder = QStringLiteral("QFrame#Widget_Playback_Video{border:1px solid rgb(0,0,0);}");
const QString YellowBorder =
    QStringLiteral("QFrame#Widget_Playback_Video{border:1px solid rgb(255,255,0);}");
const QString OrangeBorder =
    QStringLiteral("QFrame#Widget_Playback_Video{border:1px solid rgb(255,153,0);}");

bool flag(int n)
{
    return Settings::instance()->editionFlag(n);
}

} // namespace

Widget_Playback_Video::Widget_Playback_Video(QWidget *page, PlaybackCurrentWindow *holder,
                                             Widget_Playback_TimeCtrl *ruler)
    : QFrame(page), m_page(page), m_holder(holder), m_ruler(ruler)
{
    // The order is needed: buildMenu takes its icons from the buttons that buildControls made, and
    // updateControls indexes both the buttons and the actions.
    buildForm();
    buildControls();
    buildMenu();
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, &Widget_Playback_Video::SetTitelTime);
    setBorder(false);
    updateControls(ModeStopped, false);
}

Widget_Playback_Video::~Widget_Playback_Video()
{
    // Only a window that plays on its own ends its playback here; one in synchronous play is left
    // alone.
    if (m_playObject && !m_syncPlay)
        stop();
}

void Widget_Playback_Video::buildForm()
{
    setObjectName(QStringLiteral("Widget_Playback_Video"));
    resize(400, 269);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("titlebar"));
    titleBar->setFixedHeight(20);
    auto *row = new QHBoxLayout(titleBar);
    row->setContentsMargins(5, 0, 5, 0);
    m_title = new QLabel(QStringLiteral("Window01"), titleBar);
    m_title->setObjectName(QStringLiteral("window"));
    m_clock = new QLabel(NoTime, titleBar);
    m_clock->setObjectName(QStringLiteral("datetime"));
    // The zero time is the window's placeholder, no device date.
    m_clock->setToolTip(NoTimeNote);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_clock);
    column->addWidget(titleBar);
    m_surface = new PlaybackSurface(this);
    m_surface->setMouseTracking(true);
    // The surface fills the window below the title and receives the mouse there; the filter lets
    // eventFilter follow a zoom selection drawn on it.
    m_surface->installEventFilter(this);
    column->addWidget(m_surface, 1);
}

void Widget_Playback_Video::buildControls()
{
    // The bar is in no layout. It floats over the picture, placed by resizeEvent and shown by
    // enterEvent.
    m_controlBar = new QFrame(this);
    m_controlBar->setObjectName(QStringLiteral("controlbar"));
    m_controlBar->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_controlBar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    struct Spec
    {
        QString icon;
        int tip;
        void (Widget_Playback_Video::*slot)();
    };
    // The rows have to stand in the order of the Button values, because m_buttons is filled in
    // this order and later indexed by Button.
    const Spec specs[] = {
        {QStringLiteral("mainview-play"), 1156, &Widget_Playback_Video::play},
        {QStringLiteral("playback-stop"), 1157, &Widget_Playback_Video::pause},
        {QStringLiteral("playback-exit"), 1158, &Widget_Playback_Video::stop},
        {playback::backIconName(), 1159, &Widget_Playback_Video::slow},
        {QStringLiteral("playback-forward"), 1160, &Widget_Playback_Video::fast},
        {QStringLiteral("playback-ff"), 1161, &Widget_Playback_Video::single},
        {QStringLiteral("playback-zoomout"), 1151, &Widget_Playback_Video::zoom},
        {QStringLiteral("playback-capture"), 1152, &Widget_Playback_Video::capture},
        {QStringLiteral("playback-record"), 1153, &Widget_Playback_Video::record},
        {QStringLiteral("playback-sound_off"), 1154, &Widget_Playback_Video::sound},
        {QStringLiteral("playback-download"), 1155, &Widget_Playback_Video::fileDownload},
    };
    for (const Spec &spec : specs) {
        auto *button = new QToolButton(m_controlBar);
        setButtonIcon(button, spec.icon, languageText(spec.tip));
        button->setIconSize(spec.slot == &Widget_Playback_Video::zoom ? QSize(20, 20)
                                                                      : QSize(16, 16));
        button->setToolTip(languageText(spec.tip));
        button->setAutoRaise(true);
        // Qt calls slots in the order of their connection, so the window is already selected when
        // the command itself runs.
        connect(button, &QToolButton::clicked, this, [this] { setSelected(true); });
        connect(button, &QToolButton::clicked, this, spec.slot);
        row->addWidget(button);
        m_buttons.append(button);
    }
    row->addStretch(1);
    m_controlBar->adjustSize();
    m_controlBar->hide();
}

void Widget_Playback_Video::buildMenu()
{
    m_menu = new QMenu(this);
    struct Spec
    {
        Button button;
        int text;
        void (Widget_Playback_Video::*slot)();
    };
    const Spec specs[] = {
        {Play, 1156, &Widget_Playback_Video::play},     {Pause, 1157, &Widget_Playback_Video::pause},
        {Stop, 1158, &Widget_Playback_Video::stop},     {Fast, 1160, &Widget_Playback_Video::fast},
        {Slow, 1159, &Widget_Playback_Video::slow},     {Single, 1161, &Widget_Playback_Video::single},
        {Zoom, 1151, &Widget_Playback_Video::zoom},     {Capture, 1152, &Widget_Playback_Video::capture},
        {Record, 1153, &Widget_Playback_Video::record}, {Sound, 1162, &Widget_Playback_Video::sound},
        {Download, 1155, &Widget_Playback_Video::fileDownload},
    };
    // The actions are stored by Button value, not by menu position: Fast stands before Slow in the
    // menu, for example. The list is therefore sized beforehand, and Download has to remain the
    // highest value.
    m_actions.resize(Download + 1);
    for (const Spec &spec : specs) {
        if (spec.button == Zoom)
            m_menu->addSeparator();
        auto *action = new QAction(m_buttons.at(spec.button)->icon(), languageText(spec.text), this);
        // A stop from the menu may delete what the menu still uses.
        connect(action, &QAction::triggered, this, spec.slot,
                spec.button == Stop ? Qt::QueuedConnection : Qt::AutoConnection);
        m_menu->addAction(action);
        m_actions[spec.button] = action;
    }
    m_menu->addSeparator();
    m_fullScreenAction = m_menu->addAction(QIcon(iconPath(QStringLiteral("mainview-fullscreen"))),
                                           languageText(1148));
    connect(m_fullScreenAction, &QAction::triggered, this,
            &Widget_Playback_Video::fullScreenRequested);
    m_openAllSound = new QAction(QIcon(iconPath(QStringLiteral("playback-sound_on"))),
                                 languageText(1164), this);
    m_closeAllSound = new QAction(QIcon(iconPath(QStringLiteral("playback-sound_off"))),
                                  languageText(1165), this);
    connect(m_openAllSound, &QAction::triggered, this,
            &Widget_Playback_Video::openAllSoundRequested);
    connect(m_closeAllSound, &QAction::triggered, this,
            &Widget_Playback_Video::closeAllSoundRequested);
}

// --- Accessors --------------------------------------------------------------

void Widget_Playback_Video::setChannel(LUGroupChannel *channel)
{
    m_channel = channel;
}

// Does nothing while a play object is held, so stop() has to come first. The window's row on the
// ruler is emptied with the channel, as its records belong to that channel.
void Widget_Playback_Video::clearChannel()
{
    if (m_playObject)
        return;
    if (m_ruler)
        m_ruler->clearRecords(m_windowIndex);
    m_channel = nullptr;
}

void Widget_Playback_Video::setHasRecords(bool has)
{
    m_hasRecords = has;
    // Mode and sync are passed unchanged; the call is needed because the Download entries and the
    // transport buttons depend on the flag.
    updateControls(m_playMode, m_syncPlay);
}

void Widget_Playback_Video::setTitleText(const QString &text)
{
    m_title->setText(text);
}

QString Widget_Playback_Video::titleText() const
{
    return m_title->text();
}

QString Widget_Playback_Video::clockText() const
{
    return m_clock->text();
}

bool Widget_Playback_Video::isSelected() const
{
    return m_holder && m_holder->currentWindow == this;
}

LUDevice *Widget_Playback_Video::device() const
{
    return m_channel ? m_channel->realDevice.data() : nullptr;
}

QLUFactory *Widget_Playback_Video::session() const
{
    LUDevice *d = device();
    return d ? d->getSession() : nullptr;
}

// For a device of type 3 that keeps channel records the channel's own connection decides, so one
// channel can be unreachable while another of the same device plays. For other devices the login
// state decides.
bool Widget_Playback_Video::isReachable() const
{
    const LUDevice *d = device();
    if (!d)
        return false;
    if (d->deviceType == 3 && d->hasChannelRecords())
        return d->channelConnectState(m_channel->NO) == LUDevice::ChannelConnected;
    return d->getLoginState() == LUDevice::Online;
}

// The size check keeps the index inside the reply. A missing device, a failed query or a short
// reply all give 0, and with 0 applyFastControl sends nothing.
void Widget_Playback_Video::readControlKind()
{
    LUDevice *d = device();
    QByteArray info;
    if (d && d->queryDevInfo(d->getSession(), info) == 0 && info.size() > InfoPlaybackControlKind)
        m_fastControlKind = quint8(info.at(InfoPlaybackControlKind));
    else
        m_fastControlKind = 0;
}

// --- Playing ----------------------------------------------------------------

void Widget_Playback_Video::play(QPlayHandle handle)
{
    if (!m_channel)
        return;
    // The ruler's row holds the result of the day search, so a window without a ruler or without
    // found records has nothing to play.
    if (!m_ruler || m_ruler->recordCount(m_windowIndex) == 0)
        return;
    LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canPlayback(m_channel->ID)) {
        toastChannel(1489, m_channel->NO + 1, 1167);
        return;
    }
    // Read at each play, also when a running playback is only set back to normal speed, since
    // applyFastControl below depends on it.
    readControlKind();
    if (!isReachable()) {
        toast(1168);
        return;
    }
    QLUFactory *s = session();
    // A play object already exists, so the player is only returned to normal play from pause,
    // single step or another speed; no second stream is opened.
    if (m_playMode != ModeStopped && m_playObject) {
        const bool wasFast = m_fastControlActive;
        m_playMode = ModePlay;
        applyFastControl(ModePlay);
        // When the fast control has just ended, playback is set to the time it had reached before
        // the normal mode is requested.
        if (wasFast && !m_fastControlActive)
            seekToPlayedTime();
        DevSetPlayMode(s, m_playObject->playerInstance, ModePlay, 1, 0, 0);
        updateControls(m_playMode, m_syncPlay);
        return;
    }
    RecordPlayRequest request;
    // The request is zeroed so that fields not set below have a defined value.
    std::memset(&request, 0, sizeof request);
    request.channel = m_channel->NO;
    request.recordType = m_recordType;
    // The whole day is requested, from 00:00:00 to 23:59:59, not just the span of the found
    // records; seekInDay can then reach any second of it.
    request.begin = deviceDateTime(m_day, QTime(0, 0));
    request.end = deviceDateTime(m_day, QTime(23, 59, 59));
    request.userValue = reinterpret_cast<qintptr>(this);
    request.receiver = this;
    request.streamKind = quint8(m_streamKind);
    // The handle decides the kind of start: without one the window starts at once, with one it
    // joins a synchronous group as a member.
    const PreviewWindow target{m_surface, handle,
                               handle ? PlayWindowSyncMember : PlayWindowStartNow,
                               m_windowIndex};
    PlayHandle *object = DevStartRecordPlay(s, &request, &target);
    if (!object)
        return;
    m_playObject = object;
    // The session that opened the play object is kept beside it, so later calls for this player
    // use the same one whatever session() returns by then.
    m_playSession = s;
    m_playMode = ModePlay;
    m_surface->setPlaying(s, object->playerInstance);
    m_channel->setPlaybackState(LUGroupChannel::Open, true);
    logStartPlayback(logIdsOf(m_channel.data()));
    // A synchronous member starts neither the clock timer nor its own ruler pointer; stop() makes
    // the same distinction when it ends them.
    if (handle) {
        m_syncPlay = true;
    } else {
        m_syncPlay = false;
        m_clockTimer.start();
        if (m_ruler)
            m_ruler->setPlaying(m_windowIndex, true, false);
    }
    updateControls(m_playMode, m_syncPlay);
    // Sent last, so that a receiver asking for the play object already finds it.
    emit playStatusChanged(true);
}

// The common path of slow() and fast(). The earlier fast state is saved first because
// applyFastControl overwrites it, and only the change from active to inactive calls for a seek.
void Widget_Playback_Video::setMode(int mode)
{
    if (!m_channel || !m_playObject || !device())
        return;
    const bool wasFast = m_fastControlActive;
    m_playMode = mode;
    applyFastControl(mode);
    // Has to follow applyFastControl, since the value depends on whether the fast control is
    // active for the new mode.
    const int value = fastModeValue(m_fastControlKind, m_fastControlActive);
    if (wasFast && !m_fastControlActive)
        seekToPlayedTime();
    DevSetPlayMode(m_playSession, m_playObject->playerInstance, mode, 1, 0, value);
    updateControls(m_playMode, m_syncPlay);
}

// The fast control is not touched here. A window paused at a fast speed therefore still has it
// active, and the next play() ends it and seeks to the time reached.
void Widget_Playback_Video::pause()
{
    if (!m_channel || !m_playObject || !device())
        return;
    m_playMode = ModePause;
    DevSetPlayMode(m_playSession, m_playObject->playerInstance, ModePause, 1, 0, 0);
    updateControls(m_playMode, m_syncPlay);
}

void Widget_Playback_Video::single()
{
    if (!m_channel || !m_playObject || !device())
        return;
    m_playMode = ModeSingle;
    DevSetPlayMode(m_playSession, m_playObject->playerInstance, ModeSingle, 1, 0, 0);
    updateControls(m_playMode, m_syncPlay);
}

void Widget_Playback_Video::slow()
{
    if (m_playMode == ModeStopped)
        return;
    setMode(slowerMode(m_playMode));
}

void Widget_Playback_Video::fast()
{
    if (m_playMode == ModeStopped)
        return;
    setMode(fasterMode(m_playMode));
}

// Keeps the device's fast control in step with the mode. Kind 0 means there is none to drive, so
// the flag is cleared and nothing is sent.
void Widget_Playback_Video::applyFastControl(int mode)
{
    if (!device())
        return;
    if (m_fastControlKind == 0) {
        m_fastControlActive = false;
        return;
    }
    const bool before = m_fastControlActive;
    m_fastControlActive = isFastMode(mode);
    // Only a change is sent. Going from one fast mode to another sends nothing; entering the first
    // sends the control kind, and leaving the last sends FastControlEnd.
    if (!m_playObject || before == m_fastControlActive)
        return;
    DevRecordPlayControl(m_playSession, m_playObject,
                         m_fastControlActive ? m_fastControlKind : FastControlEnd);
}

void Widget_Playback_Video::seekToPlayedTime()
{
    if (!m_playObject)
        return;
    const quint64 t =
        quint64(DevGetCurPlayedTime(m_playSession, m_playObject->playerInstance, 0, 0));
    // Zero is taken as no time known; the position then stays where it is.
    if (t == 0)
        return;
    const QTime shown = dateTimeFromMicroseconds(t).time();
    seekInDay(shown.hour(), shown.minute(), shown.second());
}

// The time is placed on m_day, the day being played, and sent in microseconds: 13, 5, 30 seeks to
// 13:05:30 of that day. Without a play object or a valid day nothing is sent.
void Widget_Playback_Video::seekInDay(int hour, int minute, int second)
{
    if (!m_playObject || !m_day.isValid())
        return;
    DevRecordPlaySeek(m_playSession, m_playObject,
                      qint64(microsecondsOf(m_day, QTime(hour, minute, second))));
}

void Widget_Playback_Video::SetTitelTime()
{
    if (!m_playObject || !m_channel || !device() || !isReachable())
        return;
    const quint64 t =
        quint64(DevGetCurPlayedTime(m_playSession, m_playObject->playerInstance, 1, 0));
    // With no time from the player the title and the pointer keep their last values and do not
    // jump to zero.
    if (t == 0)
        return;
    const QDateTime shown = dateTimeFromMicroseconds(t);
    const QDate d = shown.date();
    const QTime h = shown.time();
    m_clock->setText(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                                       d.day(), h.hour(), h.minute(), h.second()));
    // In synchronous play the window leaves the ruler's pointer alone.
    if (m_ruler && !m_syncPlay)
        m_ruler->setPointerTime(m_windowIndex, h.hour(), h.minute(), h.second(), false);
}

void Widget_Playback_Video::stop()
{
    if (!m_channel || !m_playObject || !device())
        return;
    // record(), zoom() and closeSound() need the play object, so they all run before it is
    // dropped. record() and zoom() are toggles; called while active, they end the clip and the
    // zoom.
    if (m_recording)
        record();
    // Takes effect only if record() could not end the clip, for instance because the player
    // refused or the user's right is gone.
    finishRecording();
    if (m_zoomMode)
        zoom();
    if (m_soundOn)
        closeSound();
    // The member is cleared before the player is stopped, so code reached during that call finds
    // no running playback; the local copy is what gets stopped.
    PlayHandle *object = m_playObject;
    m_playObject = nullptr;
    DevStopRecordPlay(m_playSession, object, 0);
    logStopPlayback(logIdsOf(m_channel.data()));
    m_playMode = ModeStopped;
    m_clock->setText(NoTime);
    m_playSession = nullptr;
    m_surface->clearPlaying();
    // A device that is just connecting leaves its channel marked offline; in other login states
    // the channel becomes idle.
    m_channel->setPlaybackState(device()->getLoginState() == LUDevice::Connecting
                                    ? LUGroupChannel::Offline
                                    : LUGroupChannel::Idle,
                                true);
    if (!m_syncPlay) {
        m_clockTimer.stop();
        if (m_ruler) {
            m_ruler->setPlaying(m_windowIndex, false, false);
            m_ruler->setPointerTime(m_windowIndex, 0, 0, 0, false);
        }
    }
    updateControls(m_playMode, m_syncPlay);
    m_fastControlActive = false;
    update();
    // Sent after the play object is gone, because the page counts the windows still playing when
    // it unlocks its controls.
    emit playStatusChanged(false);
}

void Widget_Playback_Video::finishRecording()
{
    if (!m_recording)
        return;
    // The player finishes the file when it is released; the window must not
    // claim a clip that has no player behind it.
    qCDebug(lcPlayback, "playback: the clip could not be stopped; it ends with the playback");
    m_recording = false;
    m_clipWriting.release();
    m_buttons.at(Record)->setIcon(QIcon(iconPath(QStringLiteral("playback-record"))));
}

// --- Controls ---------------------------------------------------------------

void Widget_Playback_Video::updateControls(int mode, bool sync)
{
    m_buttons.at(Download)->setEnabled(m_hasRecords);
    m_actions.at(Download)->setEnabled(m_hasRecords);
    // The argument becomes the window's state: stop(), SetTitelTime() and the destructor decide by
    // m_syncPlay, so a call made only to refresh the buttons has to pass the current value. The
    // mode, in contrast, is not stored.
    m_syncPlay = sync;
    auto set = [this](Button b, bool on) {
        m_buttons.at(b)->setEnabled(on);
        m_actions.at(b)->setEnabled(on);
    };
    const Button playButtons[] = {Play, Pause, Stop, Slow, Fast, Single};
    const Button tools[] = {Zoom, Capture, Record, Sound};
    const bool moving = mode == ModePlay || (mode >= 4 && mode <= 7) || isFastMode(mode);
    // In synchronous play the window's own transport buttons are off. The tools work while the
    // picture moves and are off when stopped or paused; a mode outside these groups leaves them as
    // they were.
    if (sync) {
        for (Button b : playButtons)
            set(b, false);
        if (moving) {
            for (Button b : tools)
                set(b, true);
            m_buttons.at(Download)->setEnabled(true);
        } else if (mode == ModeStopped || mode == ModePause) {
            for (Button b : tools)
                set(b, false);
        }
    } else {
        using PlayerWindowCommands::PlayState;
        // Modes 4 to 7, the fast modes and single step share one state, Changed, as they need the
        // same buttons; mode 5, for example, ends there.
        const PlayState state =
            mode == ModePlay      ? PlayState::Playing
            : mode == ModeStopped ? PlayState::Stopped
            : mode == ModePause   ? PlayState::Paused
            : (mode >= 4 && mode <= 7) || isFastMode(mode) || mode == ModeSingle
                ? PlayState::Changed
                : PlayState::Other;
        // An empty answer changes nothing, so buttons and menu entries keep their former state.
        if (const auto buttons = PlayerWindowCommands::transportButtons(state, m_hasRecords)) {
            set(Play, buttons->play);
            set(Pause, buttons->pause);
            for (Button b : {Stop, Slow, Fast, Single, Zoom, Capture, Record, Sound})
                set(b, buttons->rest);
        }
        // Only the button goes off in a stopped window; the menu entry still follows m_hasRecords.
        if (state == PlayState::Stopped)
            m_buttons.at(Download)->setEnabled(false);
    }
    // The page has one speed label, so only the selected window reports its mode.
    if (isSelected())
        emit speedStatusChanged(mode, sync);
}

void Widget_Playback_Video::setBorder(bool current)
{
    setStyleSheet(current ? (flag(EditionFlag::OrangeAccent) ? OrangeBorder : YellowBorder) : BlackBorder);
}

void Widget_Playback_Video::setSelected(bool on)
{
    // Selecting the current window again returns before any signal is sent or any sound is
    // touched.
    if (!m_holder || (on && m_holder->currentWindow == this))
        return;
    if (Widget_Playback_Video *previous = m_holder->currentWindow; previous && previous != this) {
        previous->setBorder(false);
        // With several sounds allowed the windows keep theirs.
        if (!Settings::instance()->multipleSounds.value())
            previous->closeSoundSwitchVideo();
    }
    if (on) {
        // The holder is updated before the signals below, so receivers already see the new current
        // window.
        m_holder->currentWindow = this;
        setBorder(true);
        // Restores sound that was muted when the window lost the selection; a window whose sound
        // was switched off stays silent.
        openSoundSwitchVideo();
    } else {
        if (m_holder->currentWindow == this)
            setBorder(false);
        m_holder->currentWindow = nullptr;
    }
    emit curIndexChanged();
    emit speedStatusChanged(m_playMode, m_syncPlay);
}

// --- Sound ------------------------------------------------------------------

void Widget_Playback_Video::sound()
{
    if (!m_playObject)
        return;
    if (m_soundOn)
        closeSound();
    else
        openSound();
    // Selected after the switch: the sound just opened is already active, so selection does not
    // open it again, but it mutes the previous window unless several sounds are allowed.
    setSelected(true);
}

// Two flags describe the sound: m_soundOn is the wish that it be on, m_soundActive tells whether
// it is open at the player now. This method sets both and closeSound clears both, while the
// SwitchVideo pair changes only m_soundActive.
void Widget_Playback_Video::openSound()
{
    if (m_channel && !device())
        return;
    if (m_playObject) {
        if (DevMsgDistributor *hub = Service::getDevMsgDistributor())
            hub->openSound(m_playSession, &m_playObject->playerInstance, 1);
        else
            DevOpenSound(m_playSession, m_playObject->playerInstance, 1, 0);
        m_soundOn = m_soundActive = true;
        PlayerWindowCommands::showSound(m_buttons.at(Sound), true);
        // Dropping the old connection first keeps a repeated opening from connecting the slot
        // twice, which would run it twice for one request.
        disconnect(m_soundConnection);
        if (DevMsgDistributor *hub = Service::getDevMsgDistributor())
            m_soundConnection = connect(hub, &DevMsgDistributor::closeSoundRequest, this,
                                        &Widget_Playback_Video::closeSoundSwitchVideo);
    }
    emit soundStateChanged();
}

void Widget_Playback_Video::closeSound()
{
    if (m_channel && !device())
        return;
    if (m_playObject) {
        PlayerWindowCommands::showSound(m_buttons.at(Sound), false);
        DevCloseSound(m_playSession, m_playObject->playerInstance, 1, 0);
        m_soundOn = m_soundActive = false;
        disconnect(m_soundConnection);
    }
    emit soundStateChanged();
}

// Acts only on a window that is on but muted, the state closeSoundSwitchVideo leaves behind.
void Widget_Playback_Video::openSoundSwitchVideo()
{
    if (!m_playObject || !m_soundOn || m_soundActive)
        return;
    if (DevMsgDistributor *hub = Service::getDevMsgDistributor())
        hub->openSound(m_playSession, &m_playObject->playerInstance, 1);
    else
        DevOpenSound(m_playSession, m_playObject->playerInstance, 1, 0);
    m_soundActive = true;
    disconnect(m_soundConnection);
    if (DevMsgDistributor *hub = Service::getDevMsgDistributor())
        m_soundConnection = connect(hub, &DevMsgDistributor::closeSoundRequest, this,
                                    &Widget_Playback_Video::closeSoundSwitchVideo);
    emit soundStateChanged();
}

// Mutes without forgetting. With window A audible, selecting B leaves A with m_soundOn true and
// m_soundActive false; selecting A again finds this pair and reopens the sound.
void Widget_Playback_Video::closeSoundSwitchVideo()
{
    if (!m_soundOn || !m_soundActive)
        return;
    if (m_playObject)
        DevCloseSound(m_playSession, m_playObject->playerInstance, 1, 0);
    m_soundActive = false;
    disconnect(m_soundConnection);
    emit soundStateChanged();
}

void Widget_Playback_Video::setSoundValue(int volume)
{
    // A volume outside 0 to 100 is ignored, not clamped: 101 leaves the volume as it is.
    if (volume < 0 || volume > 100)
        return;
    if (m_channel && device() && m_playObject && m_soundOn)
        DevSetPlayVolume(m_playSession, m_playObject->playerInstance, volume, 1, 0);
}

// --- Zoom -------------------------------------------------------------------

void Widget_Playback_Video::zoom()
{
    if (!m_playObject || !m_channel || !device())
        return;
    const qint32 player = m_playObject->playerInstance;
    if (!m_zoomMode) {
        // If the player refuses, the zoom mode stays off and the mouse is not taken for
        // selections.
        if (!PlayerWindowCommands::startZoom(m_playSession, player,
                                             &Widget_Playback_Video::onZoomDraw, this, m_surface))
            return;
        m_zoomMode = true;
    } else {
        PlayerWindowCommands::endZoom(m_playSession, player, this, m_surface);
        m_zoomMode = false;
        m_dragging = false;
    }
    // Both corners are inclusive, so 0, 0, -1, -1 is an empty area and stands for the whole
    // picture. It is set on entering and on leaving, so each zoom starts from the full view.
    m_area[0] = m_area[1] = 0;
    m_area[2] = m_area[3] = -1;
}

// A static callback; user is the window that zoom() handed to startZoom. Outside a drag nothing is
// drawn over the picture.
void Widget_Playback_Video::onZoomDraw(QPainter *painter, qint32, qint32, void *user, qint32,
                                       qint32)
{
    auto *self = static_cast<Widget_Playback_Video *>(user);
    if (!self->m_dragging)
        return;
    PlayerWindowCommands::paintSelection(
        painter, QRect(QPoint(self->m_selection[0], self->m_selection[1]),
                       QPoint(self->m_selection[2], self->m_selection[3])));
}

void Widget_Playback_Video::zoomMouse(QEvent *event)
{
    // The cast holds because eventFilter passes in only presses, moves and releases. The position
    // is relative to the surface.
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint p = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragging = true;
        m_pressPoint = p;
        m_moved = false;
        break;
    case QEvent::MouseMove:
        if (!m_dragging)
            break;
        m_moved = true;
        // The selection changes only once the pointer is at least 4 pixels from the press in one
        // direction. From 100,100 a move to 102,103 draws nothing, a move to 104,100 does. m_moved
        // is set by either.
        if (std::abs(p.x() - m_pressPoint.x()) >= 4 || std::abs(p.y() - m_pressPoint.y()) >= 4) {
            m_selection[0] = m_pressPoint.x();
            m_selection[1] = m_pressPoint.y();
            m_selection[2] = p.x();
            m_selection[3] = p.y();
            m_surface->update();
        }
        break;
    case QEvent::MouseButtonRelease: {
        if (!m_dragging)
            break;
        const int w = m_surface->width();
        const int h = m_surface->height();
        // An empty area, with its right edge left of its left edge, means no zoom is in effect
        // yet.
        const bool areaValid = m_area[0] <= m_area[2] && m_area[1] <= m_area[3];
        if (areaValid && m_moved && w > 0 && h > 0) {
            // A selection inside an already zoomed view is scaled down to that view. On a 400 by
            // 200 surface showing 0,0 to 199,99 both factors are 0.5; selecting 100,40 to 299,139
            // gives left 50, top 20, width 100 and height 50, so the new area is 50,20 to 149,69.
            const float sx = float(m_area[2] - m_area[0] + 1) / float(w);
            const float sy = float(m_area[3] - m_area[1] + 1) / float(h);
            const int left = m_area[0] + int(sx * float(m_selection[0]));
            const int top = m_area[1] + int(sy * float(m_selection[1]));
            const int width = int(float(m_selection[2] - m_selection[0] + 1) * sx);
            const int height = int(float(m_selection[3] - m_selection[1] + 1) * sy);
            // A result under 10 pixels either way keeps the former area. A drag to the left or
            // upwards gives a size of zero or less and is dropped here as well.
            if (width >= 10 && height >= 10) {
                m_area[0] = left;
                m_area[1] = top;
                m_area[2] = left + width - 1;
                m_area[3] = top + height - 1;
            }
        } else {
            // Taken for the first selection, which is used as drawn, and for a click without
            // movement in a zoomed view. After the reset below the click finds the empty selection
            // and so returns to the whole picture.
            for (int i = 0; i < 4; ++i)
                m_area[i] = m_selection[i];
        }
        // For the whole picture the size is passed as 0 by 0 along with the empty area.
        const bool whole = m_area[0] == 0 && m_area[1] == 0 && m_area[2] == -1 && m_area[3] == -1;
        const DevRect r{m_area[0], m_area[1], m_area[2], m_area[3]};
        if (m_playObject)
            DevAdjustViewArea(m_playSession, m_playObject->playerInstance, &r, whole ? 0 : w,
                              whole ? 0 : h);
        m_dragging = false;
        // The selection must be emptied after each drag; otherwise the next plain click would
        // repeat the last area and not show the full view.
        m_selection[0] = m_selection[1] = 0;
        m_selection[2] = m_selection[3] = -1;
        m_surface->update();
        break;
    }
    default:
        break;
    }
}

// --- Capture and clips ------------------------------------------------------

void Widget_Playback_Video::capture()
{
    if (!m_playObject || !m_channel || !device())
        return;
    LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canCapture(m_channel->ID)) {
        toastChannel(1489, m_channel->NO + 1, 1169);
        return;
    }
    // The picture is filed under the time played, not the present time. Without a played time
    // there is no name for it, and nothing is captured.
    const quint64 t =
        quint64(DevGetCurPlayedTime(m_playSession, m_playObject->playerInstance, 1, 0));
    if (t == 0)
        return;
    const QString path = FileSearch::capturePath(dateTimeFromMicroseconds(t), m_channel.data(),
                                                 FileSearch::PlaybackCapture);
    if (path.isEmpty()) {
        toast(1170);
        return;
    }
    CaptureRequest request;
    std::memset(&request, 0, sizeof request);
    copyStringToBuffer(request.path, path, int(sizeof request.path));
    setCaptureWindow(request, m_windowIndex);
    setCaptureSource(request, 1);
    if (DevCapture(m_playSession, &request, 1, m_playObject->playerInstance) == 0)
        toastFile(path, 1);
    else
        toast(1170);
}

// A toggle: with a clip running it stops the clip, otherwise it starts one. The user's right is
// checked for both.
void Widget_Playback_Video::record()
{
    if (!m_playObject || !m_channel)
        return;
    LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canRecord(m_channel->ID)) {
        toastChannel(1489, m_channel->NO + 1, 1172);
        return;
    }
    if (!device())
        return;
    const qint32 player = m_playObject->playerInstance;
    if (m_recording) {
        qint64 first = 0, last = 0;
        // If the stop fails, the clip still counts as running, so another press tries again and
        // stop() can fall back on finishRecording().
        if (DevStopLocalRecord(m_playSession, player, &first, &last, 1, 0) != 0) {
            qCDebug(lcPlayback, "playback: the clip did not stop");
            return;
        }
        m_recording = false;
        m_clipWriting.release();
        m_buttons.at(Record)->setIcon(QIcon(iconPath(QStringLiteral("playback-record"))));
        toastFile(m_clipPath, 2);
        return;
    }
    // Kept in a member because the message shown when the clip ends names the same file.
    m_clipPath = FileSearch::recordFilePathNow(m_channel.data(), FileSearch::PlaybackClip);
    if (m_clipPath.isEmpty()) {
        toast(1173);
        return;
    }
    LocalRecordRequest request;
    std::memset(&request, 0, sizeof request);
    request.kind = 1;
    request.sourceKind = 1;
    copyStringToBuffer(request.recordPath, m_clipPath, sizeof request.recordPath);
    copyStringToBuffer(request.picturePath, FileSearch::snapshotPathOfRecord(m_clipPath),
                       sizeof request.picturePath);
    if (DevStartLocalRecordFile(m_playSession, player, &request) == 0) {
        m_recording = true;
        // Each hold is matched by the release in record() or in finishRecording(), whichever ends
        // the clip.
        m_clipWriting.hold(m_clipPath);
        m_buttons.at(Record)->setIcon(QIcon(iconPath(QStringLiteral("playback-record_r"))));
    } else {
        toast(1173);
    }
}

void Widget_Playback_Video::fileDownload()
{
    if (m_channel) {
        LUCurUserRight *rights = Service::getCurUserRight();
        if (!rights || !rights->canDownloadRecord(m_channel->ID)) {
            toastChannel(1489, m_channel->NO + 1, 1166);
            return;
        }
    }
    // The dialog gets a pointer to the ruler's own entries, not a copy, so the download status it
    // writes lands in the ruler's row.
    auto *content = new Widget_Playback_FileDownload(
        m_channel, m_day, m_ruler ? m_ruler->recordsOf(m_windowIndex) : nullptr);
    // Remembered so that the page can stop a download when it ends remote playback.
    downloadContent = content;
    auto *dialog = new Dialog_Base(content, languageText(1155), this);
    connect(dialog, &Dialog_Base::sendCloseReq, content,
            &Widget_Playback_FileDownload::stopdownload);
    // open() returns at once and the dialog lives on, so it has to delete itself when it finishes.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

// --- Mouse, menu and events -------------------------------------------------

bool Widget_Playback_Video::eventFilter(QObject *watched, QEvent *event)
{
    // The surface's mouse events are read only in zoom mode, and they are not consumed: the
    // surface still receives each of them.
    if (watched == m_surface && m_zoomMode) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            zoomMouse(event);
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void Widget_Playback_Video::mousePressEvent(QMouseEvent *event)
{
    // Selected before the menu opens, so the page already treats this window as the current one
    // when an entry is chosen.
    setSelected(true);
    if (event->button() == Qt::RightButton)
        showMenu(event->globalPosition().toPoint());
    QFrame::mousePressEvent(event);
}

void Widget_Playback_Video::showMenu(const QPoint &globalPos)
{
    // The page is asked by name, so its class need not be known here; if the call fails, the value
    // stays false.
    bool fullScreen = false;
    QMetaObject::invokeMethod(m_page, "isVideosFullScreen", Qt::DirectConnection,
                              Q_RETURN_ARG(bool, fullScreen));
    m_fullScreenAction->setText(languageText(fullScreen ? 1147 : 1148));
    // Texts and icons are renewed at each opening, since recording and sound also change without
    // the menu. The record icon shows the present state, the sound icon what the entry will do.
    m_actions.at(Record)->setText(languageText(m_recording ? 1149 : 1150));
    m_actions.at(Record)->setIcon(QIcon(iconPath(m_recording ? QStringLiteral("playback-record_r")
                                                             : QStringLiteral("playback-record"))));
    m_actions.at(Sound)->setText(languageText(m_soundOn ? 1247 : 1246));
    m_actions.at(Sound)->setIcon(QIcon(iconPath(m_soundOn ? QStringLiteral("playback-sound_off")
                                                          : QStringLiteral("playback-sound_on"))));
    const bool multi = Settings::instance()->multipleSounds.value();
    m_openAllSound->setEnabled(multi);
    m_closeAllSound->setEnabled(multi);
    m_menu->popup(globalPos);
}

void Widget_Playback_Video::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit mouseDoubleClickSignal();
    QFrame::mouseDoubleClickEvent(event);
}

void Widget_Playback_Video::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    if (m_hasRecords) {
        // The bar lies over the surface outside any layout, so it is raised to keep the picture
        // from covering it.
        m_controlBar->raise();
        m_controlBar->show();
    }
}

void Widget_Playback_Video::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    // A leave event can come while the cursor is still inside the frame, for instance when the
    // menu pops up; the bar then stays.
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        m_controlBar->hide();
}

void Widget_Playback_Video::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int h = m_controlBar->sizeHint().height();
    // The bar sits at the lower edge and leaves the border free. In a window of 400 by 269 with a
    // bar height of 24 it starts at 2,244 and is 396 wide, ending one pixel above the last row.
    m_controlBar->setGeometry(2, height() - 1 - h, width() - 4, h);
}

void Widget_Playback_Video::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case RGBImageEventType: {
        auto *frame = static_cast<QRGBImageEvent *>(event);
        if (!(frame->frameValue() & 0x20) || !m_channel)
            return;
        // This picture arrives by itself as an event and is filed under the present time, unlike
        // one taken by capture().
        const QString path = FileSearch::capturePathNow(m_channel.data(),
                                                        FileSearch::PlaybackCapture);
        if (path.isEmpty())
            return;
        if (QPixmap::fromImage(frame->image()).save(path, "PNG", 100))
            toastFile(path, 1);
        else
            toast(1170);
        return;
    }
    case PlayStatusEventType: {
        const int code = static_cast<QConnectEvent *>(event)->code();
        if (code == 11) {
            // In synchronous play the window only reports the end and keeps its player, leaving
            // the decision to the page; playing alone, it stops itself.
            if (m_syncPlay)
                emit filePlayEnd();
            else
                stop();
        } else if (code == 306) {
            toast(1171);
            // This code stops the whole page, called by name, while the same number in a
            // PlayEventType event below stops only this window.
            QMetaObject::invokeMethod(m_page, "stopPlayback", Qt::DirectConnection);
        }
        return;
    }
    case PlayEventType:
        if (static_cast<QPlayEvent *>(event)->code() == 306) {
            toast(1766);
            stop();
        }
        return;
    case RMDrawRectEventType:
        // Outside a drag onZoomDraw paints nothing, so a repaint would have no purpose.
        if (m_dragging)
            m_surface->update();
        return;
    default:
        QFrame::customEvent(event);
    }
}
