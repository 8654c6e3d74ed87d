/*
 * Floats one shared button bar over the preview frame under the cursor and carries its clicks to
 * that frame. The frames' events come in through eventFilter(), which keeps m_current and moves,
 * shows or hides the bar as the cursor enters and leaves. Bar buttons act on m_current, whereas
 * PTZ commands go to m_selected, the grid's selection, after ptzChannel() has checked the rights
 * and sendPtz() has found the device. The colour panel remembers the frame it was opened for, so
 * it keeps its target while m_current moves on.
 */
#include "liveview/videocontrolbarmanager.h"

#include "livepreview/griddevice.h"
#include "livepreview/liveviewlog.h"
#include "livepreview/panesessions.h"
#include "livepreview/previewregistry.h"
#include "livepreview/previewrgbpanel.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/widget_mainview_ptz.h"
#include "liveview/widget_video_controlbar.h"
#include "mediaui/liveviewflags.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/deviceblocks.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "widgets/dialog_base.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include <cstring>

namespace {

constexpr int NoPtzButtonFlag = 18;
// Named, unlike the other tooltip ids, because updateButtonStatus() needs the same two texts again
// when it applies the user's rights.
constexpr int CaptureToolTip = 745;
constexpr int RecordToolTip = 746;
// Cruise requests share this one command code; what to do travels in the record's second word.
// Preset requests bring their own code from the panel, and the two below are compared only to
// update the panel's mark.
constexpr int CruiseCommand = 51;
constexpr int PresetSet = 91;
constexpr int PresetClear = 92;
// Every PTZ record the device library reads is at most three words; the
// rest stays zero.
constexpr int PtzRecordWords = 4;

// A failed read counts as "does not hide", so the colour button stays visible when the device's
// info block is unavailable.
bool hidesColour(const LUDevice *device)
{
    QByteArray info;
    return griddevice::readInfoBlock(device, info) && DevInfo::hidesColour(info);
}

// May be null. Both users of it test for that and then treat the user as having no right.
const LUCurUserRight *rights()
{
    return Service::getCurUserRight();
}

} // namespace

VideoControlBarManager::VideoControlBarManager(QWidget *grid)
    : QWidget(grid), m_rgbPanel(new PreviewRgbPanel), m_ptzPanel(new Widget_MainView_PTZ)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // This widget stays at the grid's origin with no size. cursorInGrid() maps through it, so
    // moving it would shift every comparison of the cursor with a frame's geometry().
    resize(0, 0);
    m_capture = makeButton(CaptureToolTip, "playback-capture", {16, 16});
    m_record = makeButton(RecordToolTip, "playback-record", {16, 16});
    m_zoom = makeButton(747, "playback-zoomout", {21, 17});
    m_ptz = makeButton(748, "playback-ptz", {16, 16});
    m_stop = makeButton(749, "playback-exit", {16, 16});
    m_colour = makeButton(751, "playback-rgb", {16, 16});
    m_sound = makeButton(752, "playback-sound_on", {16, 16});
    QList<QWidget *> right{m_capture, m_record};
    // With the flag set the PTZ button stays out of the bar, but the object still exists, so the
    // setEnabled() calls elsewhere need no check for it.
    if (Settings::instance()->editionFlag(NoPtzButtonFlag))
        m_ptz->hide();
    else
        right.append(m_ptz);
    right << m_stop << m_zoom << m_colour << m_sound;
    // The bar is given the grid, not this widget, as its first argument: it has to take clicks,
    // and this widget lets mouse events through.
    m_bar = new Widget_Video_Controlbar(grid, {}, right);
    m_bar->setObjectName(QStringLiteral("previewControlBar"));
    m_bar->hide();
    m_rgbPanel->setObjectName(QStringLiteral("rgbPanel"));
    m_rgbPanel->setFixedSize(RgbPanelWidth, RgbPanelHeight);
    m_rgbPanel->hide();
    m_ptzDialog = new Dialog_Base(m_ptzPanel, languageText(753), this);
    m_ptzDialog->move(600, 300);
    m_ptzDialog->hide();

    connect(m_capture, &QToolButton::clicked, this, &VideoControlBarManager::doStartCapture);
    connect(m_record, &QToolButton::clicked, this, &VideoControlBarManager::doStartOrStopRecord);
    connect(m_ptz, &QToolButton::clicked, this, &VideoControlBarManager::openPtzPanel);
    connect(m_stop, &QToolButton::clicked, this, &VideoControlBarManager::doStopPreview);
    connect(m_zoom, &QToolButton::clicked, this, &VideoControlBarManager::doSwitchMagnifierMode);
    connect(m_colour, &QToolButton::clicked, this, &VideoControlBarManager::showRgbPanel);
    connect(m_sound, &QToolButton::clicked, this, &VideoControlBarManager::doOpenOrCloseSound);
    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzNormalCtrlReq, this,
            &VideoControlBarManager::ptzNormalCtrl);
    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzPresetCtrlReq, this,
            &VideoControlBarManager::ptzPresetCtrl);
    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzCruiseCtrlReq, this,
            &VideoControlBarManager::ptzCruiseCtrl);
    connect(m_rgbPanel, &PreviewRgbPanel::refreshRgbRequest, this,
            &VideoControlBarManager::doRgbRefresh);
    connect(m_rgbPanel, &PreviewRgbPanel::resetRgbRequest, this,
            &VideoControlBarManager::doRgbResetDefault);
    connect(m_bar, &Widget_Video_Controlbar::controlBarWasHiden, this,
            &VideoControlBarManager::doControlBarWasHiden);
}

VideoControlBarManager::~VideoControlBarManager()
{
    // The colour panel is a top-level window of its own.
    delete m_rgbPanel;
}

QToolButton *VideoControlBarManager::makeButton(int tooltip, const char *icon, QSize iconSize)
{
    auto *button = new QToolButton;
    button->setToolTip(languageText(tooltip));
    button->setIcon(QIcon(iconPath(QLatin1String(icon))));
    button->setIconSize(iconSize);
    return button;
}

void VideoControlBarManager::hideControlBar()
{
    m_bar->hide();
    m_bar->hideMenu();
}

void VideoControlBarManager::hidePtzPanel()
{
    m_ptzDialog->hide();
}

// Asks for the cursor's position now instead of taking it from an event, so enterFrame() and
// leaveFrame() decide by where the cursor is when they run.
QPoint VideoControlBarManager::cursorInGrid() const
{
    return mapFromGlobal(QCursor::pos());
}

// Has to be installed on each frame the bar should serve; other objects are passed over. It
// returns false throughout, so the frames still handle their own events.
bool VideoControlBarManager::eventFilter(QObject *watched, QEvent *event)
{
    auto *frame = qobject_cast<PreviewVideoFrame *>(watched);
    if (!frame)
        return false;
    // Runs for every event of a frame, ahead of the switch, because telling a click from a drag
    // takes more than the release alone.
    const bool plainClick = m_click.endsPlainClick(event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A plain click in a zoomed picture starts the zoom anew from the
        // whole picture; a drag is the zoom's own selection.
        if (plainClick && m_current && m_current->pane()->isZooming()) {
            doSwitchMagnifierMode();
            doSwitchMagnifierMode();
        }
        break;
    case QEvent::MouseButtonDblClick:
        m_current = frame;
        break;
    case QEvent::Resize:
        // A resize of any watched frame realigns the bar with m_current, not with the frame that
        // was resized.
        placeControlBar(m_current);
        break;
    case QEvent::Enter:
        // Moving, hiding or showing the bar can itself cause Enter and Leave events. Those that
        // arrive while enterFrame() or leaveFrame() is still running are dropped, so each exit of
        // these two must clear m_busy.
        if (!m_busy)
            enterFrame(frame);
        break;
    case QEvent::Leave:
        if (!m_busy)
            leaveFrame(frame);
        break;
    default:
        break;
    }
    return false;
}

// A frame without a channel hides the bar but leaves m_current as it was.
void VideoControlBarManager::enterFrame(PreviewVideoFrame *frame)
{
    m_busy = true;
    const LUGroupChannel *channel = frame->channel();
    if (!channel) {
        if (m_bar->isVisible())
            m_bar->hide();
        m_busy = false;
        return;
    }
    const LUDevice *device = griddevice::deviceOf(channel);
    const bool hideColour = hidesColour(device);
    m_colour->setVisible(!hideColour);
    m_bar->setHideSixth(hideColour);
    // Looks at the device only. When the cursor is still inside, placeControlBar() below runs
    // updateButtonStatus(), which disables PTZ again for a user without the right; the order must
    // stay this way.
    updateCapabilityButtons(device, channel);
    // The cursor may have moved on since the event was sent; only a frame that still holds it
    // becomes current.
    if (frame->geometry().contains(cursorInGrid())) {
        if (m_current && m_current != frame && m_bar->isVisible())
            m_bar->hide();
        m_current = frame;
        m_bar->raise();
        m_bar->hideMenu();
        placeControlBar(frame);
        if (!m_bar->isVisible())
            m_bar->show();
    }
    m_busy = false;
}

void VideoControlBarManager::leaveFrame(PreviewVideoFrame *frame)
{
    // When the bar is hidden here m_current is kept, so it can name a frame the cursor has already
    // left.
    m_busy = true;
    // The bar covers the frame's bottom edge: moving onto it is no leave.
    const QRect inner = frame->geometry().adjusted(1, 0, -2, -1);
    if (inner.contains(cursorInGrid()))
        m_current = frame;
    else if (m_bar->isVisible())
        m_bar->hide();
    m_busy = false;
}

void VideoControlBarManager::placeControlBar(PreviewVideoFrame *frame)
{
    if (!frame)
        return;
    // The bar sits one pixel inside the frame's left, right and bottom edges. A frame of 320 x 240
    // at (100, 50) with a bar 30 high gives width 318 at x 101, y 50 + 240 - 30 - 1 = 259.
    m_bar->setFixedWidth(frame->width() - 2);
    m_bar->move(frame->x() + 1, frame->y() + frame->height() - m_bar->height() - 1);
    if (frame)
        frame->setControlBarState(m_bar->isVisible(), m_bar->height());
    updateButtonStatus();
}

void VideoControlBarManager::updateButtonStatus()
{
    const LUGroupChannel *channel = m_current ? m_current->channel() : nullptr;
    if (!channel)
        return;
    const LUCurUserRight *r = rights();
    liveview::allowByRight(m_capture, r && r->canCapture(channel->ID), languageText(CaptureToolTip),
                           liveview::CaptureRightText);
    liveview::allowByRight(m_record, r && r->canRecord(channel->ID), languageText(RecordToolTip),
                           liveview::RecordRightText);
    LUDevice *device = griddevice::deviceOf(channel);
    // The right comes before the capability: without it PTZ is off whatever the device can do.
    if (r && r->canControlPtz(channel->ID))
        updateCapabilityButtons(device, channel);
    else
        m_ptz->setEnabled(false);
    // With no video for the channel, the icons and the sound button keep their last state.
    if (!getPreviewVideo(channel))
        return;
    showRecordIcon();
    // A failed read says nothing about audio: the button keeps what it
    // showed.
    QByteArray info;
    if (griddevice::readInfoBlock(device, info))
        m_sound->setVisible(DevInfo::hasAudio(info));
    showSoundIcon();
}

// Asks the pane for its state instead of flipping the icon, so a record request that did not take
// effect is not shown as recording. No pane shows as not recording.
void VideoControlBarManager::showRecordIcon()
{
    const PreviewVideo *pane = m_current && m_current->channel()
                                   ? getPreviewVideo(m_current->channel())
                                   : nullptr;
    m_record->setIcon(QIcon(iconPath(pane && pane->isRecording()
                                         ? QStringLiteral("playback-record_r")
                                         : QStringLiteral("playback-record"))));
}

void VideoControlBarManager::showSoundIcon()
{
    const PreviewVideo *pane = m_current && m_current->channel()
                                   ? getPreviewVideo(m_current->channel())
                                   : nullptr;
    m_sound->setIcon(QIcon(iconPath(pane && pane->isSoundOpen()
                                        ? QStringLiteral("playback-sound_on")
                                        : QStringLiteral("playback-sound_off"))));
}

// Capability bits are consulted only for devices of type 3 that have channel records. For the rest
// nothing is known against PTZ, so it is enabled.
void VideoControlBarManager::updateCapabilityButtons(const LUDevice *device,
                                                     const LUGroupChannel *channel)
{
    if (!device || !channel || !device->hasChannelRecords()) {
        m_ptz->setEnabled(true);
        return;
    }
    if (device->deviceType != 3) {
        m_ptz->setEnabled(true);
        return;
    }
    const quint32 capability = device->channelCapability(channel->NO);
    m_colour->setEnabled(capability & LUDevice::HasColour);
    m_ptz->setEnabled(capability & LUDevice::HasPtz);
}

void VideoControlBarManager::doStartCapture()
{
    if (m_current)
        m_current->capture();
    // Sent even when m_current is null, which clears the grid's selection.
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::doStartOrStopRecord()
{
    if (m_current)
        m_current->record();
    showRecordIcon();
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::doOpenOrCloseSound()
{
    if (m_current)
        m_current->openOrCloseSound();
    showSoundIcon();
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::doStopPreview()
{
    if (m_current)
        m_current->stopPreview();
    hideControlBar();
    emit setVideoSelRequest(m_current);
}

// Works as a toggle: eventFilter() calls it twice in a row to end one zoom and begin the next.
void VideoControlBarManager::doSwitchMagnifierMode()
{
    if (m_current && m_current->channel())
        m_current->pane()->zoom();
}

void VideoControlBarManager::doControlBarWasHiden()
{
}

void VideoControlBarManager::showRgbPanel()
{
    const QPoint p = m_bar->parentWidget()->mapToGlobal(m_bar->pos());
    const QScreen *screen = QGuiApplication::screenAt(p);
    // QRect::right() is the last column inside, 1919 for a width of 1920, hence the + 1. The
    // virtual geometry spans all monitors of the desktop, so the panel may open on the
    // neighbouring one.
    const int desktopRight = (screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080)).right() + 1;
    int x = p.x() + m_bar->width();
    // The panel goes right of the bar, else left, else over the bar's left end. With a desktop
    // 1920 wide and a panel of, say, 300, a bar 400 wide at 1500 would need 2200, so the panel
    // moves to 1200. A bar 1700 wide at 100 has no room on either side, and the panel starts at
    // 100.
    if (x + m_rgbPanel->width() > desktopRight) {
        x = p.x() - m_rgbPanel->width();
        if (x < 0)
            x = p.x();
    }
    const int y = p.y() + m_bar->height() - m_rgbPanel->height();
    // Must be set before loadRgbValues(), which reads from this frame and not from m_current.
    m_rgbPanel->frame = m_current;
    m_rgbPanel->move(x, y);
    m_rgbPanel->show();
    m_rgbPanel->setInfo(languageText(758));
    loadRgbValues();
    m_rgbPanel->setInfo(languageText(759));
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::loadRgbValues()
{
    PreviewVideoFrame *frame = m_rgbPanel->frame;
    if (!frame || !frame->pane())
        return;
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0, sharpness = 0, range = 0;
    frame->pane()->videoColor(colour, brightness, contrast, saturation, sharpness, range);
    qCDebug(lcLiveView) << "vColor" << colour << "vBrigthtness" << brightness << "vContrast"
                        << contrast << "vSaturation" << saturation << "vSharpness" << sharpness;
    m_rgbPanel->setValues(colour, brightness, contrast, saturation, sharpness, range);
}

// The values travel from the panel to the video here; loadRgbValues() is the opposite direction.
void VideoControlBarManager::doRgbRefresh()
{
    PreviewVideoFrame *frame = m_rgbPanel->frame;
    if (!frame || !frame->pane())
        return;
    m_rgbPanel->setInfo(languageText(754));
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0, sharpness = 0;
    m_rgbPanel->values(colour, brightness, contrast, saturation, sharpness);
    frame->pane()->setVideoColor(colour, brightness, contrast, saturation, sharpness, 0);
    m_rgbPanel->setInfo(languageText(755));
}

void VideoControlBarManager::doRgbResetDefault()
{
    PreviewVideoFrame *frame = m_rgbPanel->frame;
    if (!frame || !frame->pane())
        return;
    m_rgbPanel->setInfo(languageText(756));
    frame->pane()->setVideoColor(0, 0, 0, 0, 120, 1);
    // Reads the values back, so the panel shows what the pane reports after the reset and not the
    // arguments passed above.
    loadRgbValues();
    m_rgbPanel->setInfo(languageText(757));
}

// The gate for everything PTZ: returns the selected frame's channel, or null when the command must
// not go out. toastMissing silences only the messages about a missing frame or channel; a missing
// right is reported either way.
LUGroupChannel *VideoControlBarManager::ptzChannel(bool toastMissing)
{
    if (!m_selected) {
        if (toastMissing)
            liveview::toast(760);
        return nullptr;
    }
    LUGroupChannel *channel = m_selected->channel();
    if (!channel) {
        if (toastMissing)
            liveview::toast(761);
        return nullptr;
    }
    const LUCurUserRight *r = rights();
    // Without a group device the user's right alone decides; with one, the device must grant PTZ
    // for the channel as well.
    const LUGroupDevice *groupDevice = channel->groupDevice();
    if (!r || !r->canControlPtz(channel->ID)
        || (groupDevice && !groupDevice->hasDeviceChannelRight(LUDevice::RightPtz, channel))) {
        liveview::toast(762);
        return nullptr;
    }
    return channel;
}

void VideoControlBarManager::openPtzPanel()
{
    // Without a frame under the bar (the grid's menu, the page) the grid's
    // own selection stands; a null request would clear it.
    if (m_current)
        emit setVideoSelRequest(m_current);
    // Checks m_selected, not m_current, so the selection request has to go out first.
    if (!ptzChannel(true))
        return;
    const QWidget *top = window();
    const QRect frame = top->frameGeometry();
    int x = frame.left();
    // Starts at the lower left of the top-level window: a window whose last row is 1039 and a
    // dialog 300 high give y 739.
    int y = frame.bottom() - m_ptzDialog->height();
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry().adjusted(0, 0, -3, -3);
        // Only the dialog's top-left corner is tested and pulled back, not its whole area. On a
        // 1920 x 1040 area at the origin the limits are 1916 and 1036, and a window at x -50 puts
        // the dialog at 0.
        if (!area.contains(x, y)) {
            x = qMin(qMax(x, 0), area.right());
            y = qMin(qMax(y, 0), area.bottom());
        }
    }
    m_ptzDialog->move(x, y);
    m_ptzDialog->show();
}

// Needs a selected frame with a channel, which the callers have made sure of through ptzChannel().
// A result of 1 is the failure that gets a message; other results count as sent. A missing device
// returns false without a message.
bool VideoControlBarManager::sendPtz(int command, const quint32 *record)
{
    const LUDevice *device = griddevice::deviceOf(m_selected->channel());
    if (!device)
        return false;
    if (DevPTZControl(PaneSessions::of(device), command, record) == 1) {
        liveview::toast(763);
        return false;
    }
    return true;
}

// Each PTZ slot checks the right itself: the embedded panel of the page
// and the dialog reach these slots whatever their buttons showed.
void VideoControlBarManager::ptzNormalCtrl(quint32 command, quint32 action, quint32 speed)
{
    // The panel can send while nothing is selected; that is ignored without a message.
    const LUGroupChannel *channel = m_selected && m_selected->channel() ? ptzChannel(false) : nullptr;
    if (!channel || !griddevice::deviceOf(channel))
        return;
    const quint32 record[PtzRecordWords] = {channel->NO, action, speed, 0};
    sendPtz(int(command), record);
}

void VideoControlBarManager::ptzPresetCtrl(quint32 preset, quint32 command)
{
    const LUGroupChannel *channel = m_selected && m_selected->channel() ? ptzChannel(false) : nullptr;
    if (!channel || !griddevice::deviceOf(channel))
        return;
    // Presets are sent one higher than the panel counts them: its preset 0 goes out as 1.
    const quint32 record[PtzRecordWords] = {channel->NO, preset + 1, 0, 0};
    // The panel's mark changes only after the command went out, so a failed one leaves it as it
    // was.
    if (!sendPtz(int(command), record))
        return;
    if (command == PresetSet)
        m_ptzPanel->markPresetSet();
    else if (command == PresetClear)
        m_ptzPanel->clearPresetMark();
}

void VideoControlBarManager::ptzCruiseCtrl(quint32 action, quint32 cruise)
{
    Q_UNUSED(cruise)
    const LUGroupChannel *channel = m_selected && m_selected->channel() ? ptzChannel(false) : nullptr;
    if (!channel || !griddevice::deviceOf(channel))
        return;
    // The third word is a fixed 1 whatever cruise the panel named; only the action varies.
    const quint32 record[PtzRecordWords] = {channel->NO, action, 1, 0};
    // The result can be dropped: sendPtz() has already reported a failure, and the panel has no
    // cruise mark to update.
    sendPtz(CruiseCommand, record);
}
