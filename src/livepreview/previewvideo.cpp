/*
 * Binds a live video pane to a channel, runs its stream through the device session and gives the
 * channel back when the stream ends. setChannel() has to come before play(), because it fills in
 * the channel number, stream type, device and session that the request is built from. The play
 * handle ties the rest together: play() refuses while one is held, and the stop path ends
 * recording, zoom and sound before dropping it. Stalls, lost connections and stream-end notices
 * meet in loseStream(), which passes them to the frame. A pane without a frame uses the popup
 * methods instead, with neither a registry entry nor a stall watch.
 */
#include "livepreview/previewvideo.h"

#include "livepreview/liveviewlog.h"
#include "livepreview/panesessions.h"
#include "livepreview/previewregistry.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/stallwatch.h"
#include "livepreview/videoscreen.h"
#include "mediaui/liveviewflags.h"

#include "core/settings.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/devicecustomevents.h"
#include "device/deviceevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "localrecord/filesearch.h"

#include "rodede/rodede.h"

#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr int OverloadMessage = 21;
// The overload's toast among the language texts of the other ends.
constexpr int OverloadToast = -OverloadMessage;
constexpr int CaptureFrameBit = 0x20;

} // namespace

PreviewVideo::PreviewVideo(PreviewVideoFrame *frame, QWidget *parent)
    : QWidget(parent), m_frame(frame), m_surface(new VideoScreen(this)),
      m_stallWatch(new StallWatch(this))
{
    connect(m_stallWatch, &StallWatch::stalled, this, [this] {
        if (m_playHandle)
            loseStream(2185);
    });
    // A moving picture ends the run of failures: clearing m_toasted lets the next loss be
    // announced again, even for a reason already toasted.
    connect(m_stallWatch, &StallWatch::moving, this, [this] {
        m_pictureShown = true;
        m_toasted.clear();
        emit pictureReturned();
    });
    auto *layout = new QVBoxLayout(this);
    // Without margins the surface covers the whole pane, so a press recorded in surface
    // coordinates can be matched with the pane's own width and height in zeroChannelReply().
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_surface);
    m_surface->installEventFilter(this);
}

PreviewVideo::~PreviewVideo()
{
    // The player must not call back into a pane that is going away.
    if (!m_frame) {
        stopPopup();
        return;
    }
    if (m_playHandle)
        stopInternal(false);
    // stopInternal(false) has already removed the registry entry and cleared m_channel, so this
    // serves a pane that is bound but has no stream.
    if (m_channel)
        removePreviewVideo(m_channel, this);
}

qint32 PreviewVideo::playerInstance() const
{
    return m_playHandle ? m_playHandle->playerInstance : 0;
}

// A handle alone is not enough for the tools: player instance 0 stands for no player, and they
// return early on it.
bool PreviewVideo::hasPlayer() const
{
    return m_playHandle && m_playHandle->playerInstance != 0;
}

// Passing null clears only the channel, the overlay flag and the lost flag; device and session
// keep their earlier values, and play() refuses because it tests m_channel. The registry entry
// made here is taken out again by stopInternal(false) or the destructor.
void PreviewVideo::setChannel(LUGroupChannel *channel)
{
    m_overlay = false;
    m_channel = channel;
    m_lost = false;
    if (!channel)
        return;
    m_channelNo = channel->NO;
    m_streamType = channel->StreamType;
    m_family = channel->realDevice ? channel->realDevice->FactoryType : -1;
    insertPreviewVideo(channel, this);
    m_groupDevice = channel->groupDevice();
    LUDevice *device = nullptr;
    if (channel->isVirtual)
        device = channel->realDevice.data();
    else if (m_groupDevice)
        device = m_groupDevice->device();
    m_device = device;
    m_session = PaneSessions::of(device);
    // The flag makes play() register the overlay once a player exists. A first key value of -1
    // matches no real width, so the first draw scales the rules afresh.
    if (m_overlayRules) {
        m_overlay = true;
        std::lock_guard lock(m_drawMutex);
        m_overlayKey[0] = -1;
        m_overlayCache = {};
    }
    watchDevice(device);
}

// Only the device of the bound channel reaches the pane: the previous
// device's connection goes before the next is made.
void PreviewVideo::watchDevice(LUDevice *device)
{
    disconnect(m_loginConnection);
    if (!device)
        return;
    m_loginConnection = connect(DeviceEvents::instance(), &DeviceEvents::loginStateChanged, this,
                                [this, device](LUDevice *changed) {
                                    // The captured pointer is only compared, not dereferenced.
                                    // m_device turns null when the device is destroyed, so another
                                    // device later created at the same address is not taken for
                                    // the old one.
                                    if (changed == device && changed == m_device)
                                        deviceLoginState(changed->getLoginState()
                                                         == LUDevice::Online);
                                });
}

void PreviewVideo::play()
{
    if (!m_channel || !m_groupDevice || m_groupDevice->loginState() != LUDevice::Online
        || m_playHandle)
        return;
    LUDevice *device = m_device;
    // The cast also rejects negative numbers: -1 becomes 4294967295, which is not below
    // ChannelNum.
    if (device && device->hasChannelRecords() && quint32(m_channelNo) < device->ChannelNum) {
        if (device->channelVideoLost(m_channelNo)) {
            m_lost = true;
            // chopped(1) takes the last character off the background rule so that the image
            // property can be added inside it; the appended text closes the rule again.
            setStyleSheet(liveview::idlePictureEdition()
                              ? liveview::WhiteBackground.chopped(1) + QStringLiteral("image: url(")
                                    + liveview::IdlePicture + QStringLiteral(");}")
                              : liveview::WhiteBackground);
            return;
        }
    }
    m_lost = false;
    m_pictureShown = false;
    m_channel->setPreviewState(LUGroupChannel::Open, true);
    m_playLogin = device ? device->loginCount() : 0;

    PreviewRequest request{};
    request.channel = m_channelNo;
    request.streamType = m_streamType == 0 ? 0 : m_streamType == 1 ? 1 : 2;
    request.connectMode = 1;
    // Counting up before use makes the first serial 1, which leaves 0 free for notices that name
    // no stream; customEvent() relies on that.
    request.userValue = ++m_playSerial;
    request.receiver = this;
    if (m_channel->NO == LUGroupChannel::ZeroChannelNo && device && device->zeroChannel) {
        request.streamType = 4;
        request.channel = 0;
    }
    request.buffering = 3;
    if (device && device->deviceType == 3) {
        // Without the channel's whole record the stream stays as chosen.
        if (quint32(m_channelNo) < device->ChannelNum && device->hasChannelRecord(m_channelNo)) {
            // A stream type the channel does not have is replaced by another: main (0) by sub (1),
            // sub by main, third (2) by sub. With type 2 chosen and no third stream, the request
            // goes out with type 1 and a buffering of 8.
            const quint32 present = device->channelCapability(m_channelNo);
            if (m_streamType == 0 && !(present & LUDevice::HasMainStream))
                request.streamType = 1;
            else if (m_streamType == 1 && !(present & LUDevice::HasSubStream))
                request.streamType = 0;
            else if (m_streamType == 2 && !(present & LUDevice::HasThirdStream))
                request.streamType = 1;
        }
        request.buffering = request.streamType != 0 ? 8 : 7;
    }
    // The channel node gets the type really asked for, while m_streamType keeps the chosen one,
    // against which setMainStream() compares.
    m_channel->StreamType = quint16(request.streamType);

    const PreviewWindow window{m_surface, 0, 0, 0};
    m_playHandle = DevStartPreview(m_session, &request, &window);
    // Registration needs the player instance from the handle, so it cannot come before the start.
    if (m_playHandle && m_overlay)
        registerOverlay();
    if (m_playHandle && m_frame) {
        // The watch polls the surface's count of offered pictures, 0 while no state is bound.
        // Panes without a frame are not watched, as they have no grid to give the channel back to.
        m_stallWatch->start([this] {
            const auto state = m_surface->boundState();
            return state ? qint64(state->offered.load()) : 0;
        });
    }
    m_surface->session = m_session;
    m_surface->playHandle = m_playHandle;
    m_surface->showVideo(m_playHandle);
    m_playing = true;
    m_keepChannel = false;
}

// m_device stays null and watchDevice() is not called, so login changes do not reach a popup pane;
// the device serves only to find the session.
void PreviewVideo::setPopupChannel(LUGroupChannel *channel)
{
    m_keepChannel = false;
    m_overlay = false;
    m_device = nullptr;
    m_channel = channel;
    if (!channel)
        return;
    m_channelNo = channel->NO;
    // Only types 0 and 1 are taken over; a channel set to type 2, for instance, opens here with 0.
    m_streamType = channel->StreamType <= 1 ? channel->StreamType : 0;
    m_groupDevice = channel->groupDevice();
    LUDevice *device = channel->isVirtual ? channel->realDevice.data()
                                          : (m_groupDevice ? m_groupDevice->device() : nullptr);
    m_session = PaneSessions::of(device);
    m_family = channel->realDevice ? channel->realDevice->FactoryType : -1;
}

void PreviewVideo::playPopup()
{
    if (!m_channel || !m_groupDevice || m_groupDevice->loginState() != LUDevice::Online
        || m_playHandle)
        return;
    // The request is filled by position, so a change to the field order of PreviewRequest has to
    // be followed here.
    const PreviewRequest request{m_channelNo, m_streamType, 0, 1, ++m_playSerial, this, 3};
    const PreviewWindow window{m_surface, 0, 0, 0};
    m_playHandle = DevStartPreview(m_session, &request, &window);
    m_surface->session = m_session;
    m_surface->playHandle = m_playHandle;
    m_surface->showVideo(m_playHandle);
    m_playing = true;
    m_keepChannel = false;
}

void PreviewVideo::stopPopup()
{
    // A group device that has been destroyed counts as Offline, which skips the calls into its
    // session.
    const int state = m_groupDevice ? m_groupDevice->loginState() : LUDevice::Offline;
    m_surface->hideVideo();
    if (state == LUDevice::Offline) {
        m_channel = nullptr;
        m_family = -1;
        m_playHandle = nullptr;
        m_playing = false;
        return;
    }
    if (m_recording)
        record();
    if (m_zooming)
        zoom();
    if (!m_playHandle)
        return;
    // closeSound() returns early once m_playing is false and takes the player instance from the
    // handle, so it has to run before both are cleared.
    closeSound();
    DevStopPreview(m_session, m_playHandle);
    m_playing = false;
    m_playHandle = nullptr;
    if (!m_keepChannel) {
        m_channel = nullptr;
        m_family = -1;
    }
    update();
}

void PreviewVideo::stop()
{
    stopInternal(false);
}

// keepChannel is for callers that will open the same channel again: the binding and the registry
// entry stay, and so does the channel's preview state. Otherwise the pane is unbound and may be
// given another channel.
void PreviewVideo::stopInternal(bool keepChannel)
{
    const int state = m_groupDevice ? m_groupDevice->loginState() : LUDevice::Offline;
    // Stopped first, so that the pictures ceasing on purpose are not reported as a stall.
    m_stallWatch->stop();
    m_surface->hideVideo();
    m_pictureShown = false;
    if (state == LUDevice::Offline) {
        // The device's session is gone with its login: nothing to call.
        if (m_channel && !keepChannel)
            removePreviewVideo(m_channel, this);
        if (!keepChannel)
            m_channel = nullptr;
        m_family = -1;
        m_playHandle = nullptr;
        m_playing = false;
        m_recording = false;
        m_recordWriting.release();
        m_soundOpen = m_soundActive = false;
        m_zooming = false;
        return;
    }
    // record() and zoom() are toggles; calling them while their flag is set ends the tool. Both
    // need the player instance, hence before DevStopPreview().
    if (m_recording)
        record();
    if (m_zooming)
        zoom();
    if (m_playHandle) {
        closeSound();
        DevStopPreview(m_session, m_playHandle);
        m_playing = false;
        m_playHandle = nullptr;
    }
    if (!keepChannel && m_channel) {
        removePreviewVideo(m_channel, this);
        m_channel->setPreviewState(state == LUDevice::Connecting ? LUGroupChannel::Offline
                                                                 : LUGroupChannel::Idle,
                                   true);
        m_channel = nullptr;
        m_family = -1;
        m_lost = false;
        setStyleSheet(liveview::WhiteBackground);
    }
    update();
}

void PreviewVideo::setMainStream(int type)
{
    if (type == m_streamType || !m_playing)
        return;
    // Read before the stop, because closeSound() clears the flag on the way.
    const bool soundWasOpen = m_soundOpen;
    m_keepChannel = true;
    stopInternal(true);
    m_streamType = type;
    play();
    if (soundWasOpen)
        openSound();
}

// On loss the channel stays bound so that play() can reopen it when the video returns. play() asks
// the device again and sets m_lost once more if the loss still stands.
void PreviewVideo::setVideoLossState(bool loss)
{
    if (loss) {
        m_keepChannel = true;
        stopInternal(true);
        m_lost = true;
    } else {
        m_lost = false;
        play();
    }
}

void PreviewVideo::notifyvideolossState(int channelNo, bool loss)
{
    // m_channelNo keeps its value after the channel is released, so the number alone would also
    // match an unbound pane.
    if (channelNo == m_channelNo && m_channel)
        setVideoLossState(loss);
}

void PreviewVideo::deviceLoginState(bool loggedIn)
{
    if (loggedIn)
        return;
    m_surface->hideVideo();
    // Not every family ends its streams when the connection to the device
    // is lost; a stream kept here would show its last picture as if it were
    // live. (A logout closes the views before the session goes.)
    // A window bound while the session was already gone (its state still
    // on its way here) has no stream to end or stall: it waits for the
    // device's return like the others.
    if (!m_device || m_device->getLoginState() != LUDevice::Connecting)
        return;
    // A running stream is announced with text 2185; a pane that was only waiting is handed back
    // silently with text 0.
    if (m_playHandle)
        loseStream(2185);
    else if (m_frame && m_channel)
        loseStream(0);
}

void PreviewVideo::stopFrame()
{
    if (m_frame)
        m_frame->stopPreview();
}

// Each text is toasted once until a picture moves or setRetry(false) clears the set: a stall and a
// later Broken notice, both 2185, give one toast. Text 0 shows nothing. The stream itself is not
// stopped here; the frame is told.
void PreviewVideo::loseStream(int text, bool overload)
{
    if (text && !m_toasted.contains(text)) {
        liveview::toast(text);
        m_toasted.insert(text);
    }
    m_stallWatch->stop();
    m_surface->hideVideo();
    // A stream's end can be heard only after its device has logged in again
    // (a drop while it was being opened, reported when its wait ran out):
    // the grid must not wait for a login that has already come.
    const bool loggedInSince = m_device && m_device->getLoginState() == LUDevice::Online
                               && m_device->loginCount() != m_playLogin;
    // If play() noted login count 5 and the device is now Online with 6, loggedInSince is true.
    // With the count still 5 it is false.
    if (m_frame)
        m_frame->loseStream(loggedInSince, overload);
}

// Receives the events posted to this pane, which play() and the zero-channel requests name as
// their receiver.
void PreviewVideo::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case RGBImageEventType: {
        auto *e = static_cast<QRGBImageEvent *>(event);
        // Only images carrying the capture bit are saved: 0x21 & 0x20 is 0x20 and passes, 0x01
        // gives 0 and is dropped.
        if (!(e->frameValue() & CaptureFrameBit) || !m_channel)
            return;
        const QString path = FileSearch::capturePathNow(m_channel, FileSearch::LiveCapture);
        if (path.isEmpty())
            return;
        if (e->image().save(path, "PNG", 100))
            liveview::toastFile(path, 1);
        else
            liveview::toast(417);
        return;
    }
    case RemoteReplyEventType:
        zeroChannelReply(static_cast<QAlaramEvent *>(event)->data());
        return;
    case PlayEventType:
        if (static_cast<QPlayEvent *>(event)->code() == 306) {
            liveview::toast(2156);
            stopFrame();
        }
        return;
    case PreviewStatusEventType: {
        const auto *notice = static_cast<QPreviewStatus *>(event);
        const int status = notice->status();
        // A notice of a stream this pane stopped already is late; one that
        // names no stream is the current one's.
        if (!m_playHandle || (notice->userValue() && notice->userValue() != m_playSerial))
            return;
        if (status == PreviewStatusCode::Showing) {
            if (m_playHandle)
                m_surface->showVideo(m_playHandle);
            return;
        }
        const int text = status == PreviewStatusCode::Ended     ? 2183
                         : status == PreviewStatusCode::Refused ? 2184
                         : status == PreviewStatusCode::Broken  ? 2185
                                                                : 0;
        // A status outside the three ends has text 0 and leaves the stream running.
        if (!text)
            return;
        loseStream(text);
        return;
    }
    case PreviewMessageEventType:
        if (static_cast<QPreviewStatus *>(event)->status() == OverloadMessage && m_playHandle) {
            // The player could not keep up with this stream for a while: the
            // window lets it go to relieve the machine, and the grid opens it
            // again once the machine has had a rest.
            if (!m_toasted.contains(OverloadToast))
                liveview::toastText(QStringLiteral("Computer resources shortage"));
            // Noted here because loseStream() is called with text 0 and records nothing. The key
            // is -21, so it cannot clash with the positive text numbers in the same set.
            m_toasted.insert(OverloadToast);
            loseStream(0, true);
            RODedeClearFlag(1);
        }
        return;
    default:
        return;
    }
}
