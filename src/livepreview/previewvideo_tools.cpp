// The tools of a live pane: digital zoom, capture, manual recording, sound,
// colour (parameter 508), the zero-channel mosaic and the analytics overlay.

#include "livepreview/previewvideo.h"

#include "livepreview/liveviewlog.h"
#include "livepreview/videoscreen.h"
#include "mediaui/livesound.h"
#include "mediaui/liveviewflags.h"

#include "core/iconpath.h"
#include "core/settings.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "localrecord/filesearch.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <cstring>

namespace {

constexpr int ColourParam = 508;
constexpr quint32 ZeroChannelCommandId = 336;
constexpr int ZeroChannelQuerySize = 40;
constexpr int ZeroChannelCommandSize = 32;
// In a mosaic reply this channel value marks a window showing no channel, so a press on it sends
// nothing.
constexpr quint8 EmptyWindow = 32;
constexpr quint8 BackToMosaic = 200;
// A move counts as a drag once either axis reaches this many pixels: (3, 3) is ignored, (4, 0) is
// taken.
constexpr int DragThreshold = 4;

// Marks "no rectangle". A real drag cannot produce it: it would have to run from (0, 0) to (-1,
// -1), which is below the drag threshold.
const QRect NoRect(QPoint(0, 0), QPoint(-1, -1));

// The container kinds of a manual recording by "file/RecordType".
qint32 recordContainerKind()
{
    switch (Settings::instance()->recordType.value()) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 0;
    }
}

} // namespace

// --- digital zoom ---

void PreviewVideo::zoom()
{
    // Works as a toggle on m_zooming. Without a player nothing changes, not even the flag.
    if (!hasPlayer())
        return;
    const qint32 instance = playerInstance();
    if (!m_zooming) {
        // A non-zero result means the draw function was not accepted; the pane then stays out of
        // zoom and the next call tries again.
        if (DevRegisterDrawFun(m_session, instance, &PreviewVideo::onDrawZoom, this, m_surface))
            return;
        const QPixmap cursor(iconPath(QStringLiteral("playback-zoomout")));
        m_surface->setCursor(cursor.isNull() ? QCursor(Qt::CrossCursor) : QCursor(cursor));
        m_zooming = true;
        m_viewArea = NoRect;
        return;
    }
    // The zoom used the same registration as the analytics overlay, so leaving it puts the overlay
    // back, or clears the draw function when there are no rules.
    DevRegisterDrawFun(m_session, instance, m_overlay ? &PreviewVideo::onDrawOverlay : nullptr,
                       this, m_surface);
    // The all-zero rectangle resets the player to the whole picture, and m_viewArea is reset with
    // it so that the next zoom starts from the full view.
    const DevRect whole{0, 0, 0, 0};
    DevAdjustViewArea(m_session, instance, &whole, 0, 0);
    m_viewArea = NoRect;
    m_surface->unsetCursor();
    m_zooming = false;
    std::lock_guard lock(m_drawMutex);
    m_dragging = false;
    m_dragRect = NoRect;
}

// Watches the surface's mouse events without consuming them: false is returned for each, so the
// surface still handles them itself.
bool PreviewVideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_surface)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
    // Kept even outside zoom, because zeroChannelReply() later uses it to find the mosaic window
    // that was pressed.
    if (type == QEvent::MouseButtonPress)
        m_lastPress = pos;
    if (!m_zooming)
        return false;
    std::unique_lock lock(m_drawMutex);
    if (type == QEvent::MouseButtonPress) {
        m_dragging = true;
        m_dragStart = pos;
        m_dragRect = NoRect;
    } else if (type == QEvent::MouseMove && m_dragging) {
        // Returning here leaves m_dragRect as it was, so moving back close to the start keeps the
        // last rectangle drawn.
        if (qAbs(pos.x() - m_dragStart.x()) < DragThreshold
            && qAbs(pos.y() - m_dragStart.y()) < DragThreshold)
            return false;
        m_dragRect = QRect(m_dragStart, pos);
        // The mutex is not recursive and onDrawZoom() takes it too, so it is released before
        // anything that may lead to a repaint.
        lock.unlock();
        m_surface->update();
    } else if (type == QEvent::MouseButtonRelease && m_dragging) {
        const QRect drawn = m_dragRect;
        m_dragRect = NoRect;
        m_dragging = false;
        lock.unlock();
        if (drawn != NoRect) {
            // The current view goes in with the drawn rectangle, so a second drag zooms further
            // into the part already enlarged. No result leaves the view as it is.
            if (auto view = paneshapes::zoomedView(m_viewArea, drawn, m_surface->width(),
                                                   m_surface->height())) {
                m_viewArea = *view;
                const DevRect r{view->left(), view->top(), view->right(), view->bottom()};
                DevAdjustViewArea(m_session, playerInstance(), &r, m_surface->width(),
                                  m_surface->height());
            }
        }
        m_surface->update();
    }
    return false;
}

// Copies the rectangle under the lock and paints after releasing it, so the GUI thread does not
// wait for the painting.
void PreviewVideo::onDrawZoom(QPainter *painter, int32_t, int32_t, void *user, int32_t, int32_t)
{
    auto *self = static_cast<PreviewVideo *>(user);
    QRect rect;
    {
        std::lock_guard lock(self->m_drawMutex);
        if (!self->m_dragging || self->m_dragRect == NoRect)
            return;
        // A drag up or to the left, say from (100, 80) to (40, 30), stores its corners reversed;
        // they are put in order before drawing.
        rect = paneshapes::ordered(self->m_dragRect);
    }
    painter->setPen(QPen(QColor(255, 0, 0), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
}

// --- capture and manual recording ---

void PreviewVideo::capture()
{
    if (!hasPlayer())
        return;
    const qint64 t = DevGetCurPlayedTime(m_session, playerInstance(), 0, 0);
    // A played time of 0 means there is no picture time to name the file by, so no capture is
    // made.
    if (t == 0)
        return;
    const QString path = FileSearch::capturePath(dateTimeFromMicroseconds(quint64(t)), m_channel,
                                                 FileSearch::LiveCapture);
    if (path.isEmpty())
        return;
    CaptureRequest request;
    // Clears the whole request, so that fields not set below reach the player as zero.
    std::memset(&request, 0, sizeof request);
    copyStringToBuffer(request.path, path, sizeof request.path);
    if (DevCapture(m_session, &request, 1, playerInstance()) != 0)
        liveview::toast(417);
    else
        liveview::toastFile(path, 1);
}

// Starts a recording, or ends the running one. The state changes only after the player has
// accepted the start, so a failure leaves no path, hold or flag behind.
void PreviewVideo::record()
{
    if (!hasPlayer())
        return;
    if (m_recording) {
        endRecording();
        return;
    }
    const qint64 t = DevGetCurPlayedTime(m_session, playerInstance(), 0, 0);
    if (t == 0) {
        liveview::toast(418);
        return;
    }
    const QString path = FileSearch::recordFilePath(dateTimeFromMicroseconds(quint64(t)),
                                                    m_channel, FileSearch::LiveRecord);
    if (path.isEmpty())
        return;
    LocalRecordRequest request;
    std::memset(&request, 0, sizeof request);
    request.kind = recordContainerKind();
    copyStringToBuffer(request.recordPath, path, sizeof request.recordPath);
    copyStringToBuffer(request.picturePath, FileSearch::snapshotPathOfRecord(path),
                       sizeof request.picturePath);
    if (DevStartLocalRecordFile(m_session, playerInstance(), &request) != 0) {
        liveview::toast(419);
        return;
    }
    m_recordPath = path;
    // Holds the path as a file in writing until endRecording() or an offline stop releases it.
    m_recordWriting.hold(path);
    m_recording = true;
    liveview::toast(420);
}

void PreviewVideo::endRecording()
{
    qint64 first = 0, last = 0;
    const int result = DevStopLocalRecord(m_session, playerInstance(), &first, &last, 0, 0);
    // Cleared whatever the result, so a failed stop does not leave the pane marked as recording.
    m_recording = false;
    m_recordWriting.release();
    // The file is kept only if the stop succeeded and both times are set; a first or last of 0
    // means it has no usable span, and it is removed below.
    if (result == 0 && first != 0 && last != 0) {
        liveview::toastFile(m_recordPath, 2);
        return;
    }
    // Only the current file can be unusable: files finished by a switch are
    // complete and stay.
    QFile::remove(m_recordPath);
    liveview::toast(421);
}

// Moves a running recording on to a new file without ending it; m_recording stays true whether or
// not the switch succeeds.
void PreviewVideo::switchRecord()
{
    if (!m_recording || !hasPlayer())
        return;
    const QString path = FileSearch::recordFilePathNow(m_channel, FileSearch::LiveRecord);
    if (path.isEmpty())
        return;
    RecordFileRequest request;
    std::memset(&request, 0, sizeof request);
    copyStringToBuffer(request.path, path, sizeof request.path);
    if (DevSwitchRecordFile(m_session, playerInstance(), &request) == 0) {
        m_recordPath = path;
        m_recordWriting.hold(path);
        liveview::toast(423);
        return;
    }
    liveview::toast(422);
    // The player records into the new file even when it could not finish
    // the old one; a new file that was never made leaves the old running.
    if (QFile::exists(path))
        m_recordPath = path;
    // Held again for whichever file is now current, the new one or the old, so that the hold and
    // m_recordPath name the same file.
    m_recordWriting.hold(m_recordPath);
}

// --- sound ---

void PreviewVideo::connectSound()
{
    // Dropping the earlier connection first keeps a single one, so one close request does not call
    // the slot twice.
    disconnect(m_soundConnection);
    m_soundConnection = connect(LiveSound::instance(), &LiveSound::closeSoundRequest, this,
                                &PreviewVideo::closeSoundSwitchVideo);
}

void PreviewVideo::disconnectSound()
{
    disconnect(m_soundConnection);
}

void PreviewVideo::openSound()
{
    if (m_soundOpen || !m_playing || !m_playHandle)
        return;
    DevOpenSound(m_session, playerInstance(), 0, 0);
    // The flags are set only after this call: a close request raised within it finds the sound not
    // yet active here and does not close what was just opened.
    LiveSound::instance()->soundOpened();
    m_soundOpen = m_soundActive = true;
    connectSound();
}

// Ends the sound for good by clearing both flags, unlike closeSoundSwitchVideo(), after which it
// can be resumed. m_playing must still be true, so stopping code calls this first.
void PreviewVideo::closeSound()
{
    if (!m_soundOpen || !m_playing)
        return;
    DevCloseSound(m_session, playerInstance(), 0, 0);
    m_soundActive = m_soundOpen = false;
    disconnectSound();
    emit videoStatusChanged();
}

void PreviewVideo::openOrCloseSound()
{
    if (!m_groupDevice || m_groupDevice->loginState() != LUDevice::Online)
        return;
    if (m_soundOpen)
        closeSound();
    else
        openSound();
}

// Resumes a sound that was silenced but not closed: m_soundOpen still true, m_soundActive false.
void PreviewVideo::openSoundSwitchVideo()
{
    if (!m_soundOpen || !m_playing || m_soundActive || !m_playHandle)
        return;
    DevOpenSound(m_session, playerInstance(), 0, 0);
    LiveSound::instance()->soundOpened();
    m_soundActive = true;
    connectSound();
}

// Also answers LiveSound's close request. m_soundOpen stays set, which is what lets
// openSoundSwitchVideo() bring the sound back.
void PreviewVideo::closeSoundSwitchVideo()
{
    if (!m_soundOpen || !m_playing || !m_soundActive)
        return;
    DevCloseSound(m_session, playerInstance(), 0, 0);
    m_soundActive = false;
    disconnectSound();
    emit videoStatusChanged();
}

// --- colour ---

quint32 PreviewVideo::channelSelection(int channelNo)
{
    // Channel 3 gives 0x8 and channel 40 gives 0xFFFF0028. The split is needed because shifting a
    // 32-bit value by 32 or more is undefined.
    return channelNo < 32 ? 1u << channelNo : 0xFFFF0000u + quint32(channelNo);
}

void PreviewVideo::videoColorElement(const void *data, void *user)
{
    // Copies a fixed 16 bytes, so the element must be at least as large as VideoColorParam; the
    // query states that size in element_size.
    if (data && user)
        std::memcpy(&static_cast<PreviewVideo *>(user)->m_colour, data, sizeof(VideoColorParam));
}

bool PreviewVideo::queryVideoColor()
{
    // Reset first, so that a query delivering no element leaves zeros and not the values of an
    // earlier one.
    m_colour = VideoColorParam();
    ChannelMaskHeader mask{};
    mask.size = sizeof mask;
    // Channels from 32 up: bit n mod 32 of word n / 32.
    if (m_channelNo >= 0 && m_channelNo < 256)
        mask.mask[m_channelNo / 32] = 1u << (m_channelNo % 32);
    ParamQueryRequest request{};
    request.param_id = ColourParam;
    request.condition = &mask;
    request.element_size = sizeof(VideoColorParam);
    request.element_callback = &PreviewVideo::videoColorElement;
    request.user = this;
    if (DevQueryParam(m_session, &request) == 1) {
        m_colour = VideoColorParam();
        liveview::toast(424);
        return false;
    }
    return true;
}

bool PreviewVideo::videoColor(quint8 &colour, quint8 &brightness, quint8 &contrast,
                              quint8 &saturation, quint8 &sharpness, quint8 &rangeMode)
{
    const bool ok = queryVideoColor();
    colour = m_colour.colour;
    brightness = m_colour.brightness;
    contrast = m_colour.contrast;
    saturation = m_colour.saturation;
    sharpness = m_colour.sharpness;
    // Only the low two bits carry the range mode: a byte of 0x07 is returned as 3.
    rangeMode = m_colour.rangeMode & 3;
    return ok;
}

bool PreviewVideo::setVideoColor(quint8 colour, quint8 brightness, quint8 contrast,
                                 quint8 saturation, quint8 sharpness, quint8 restoreDefaults)
{
    // Builds a fresh record, so nothing from an earlier read is sent back; the read-only range
    // mode goes out as 0.
    m_colour = VideoColorParam();
    m_colour.channelSelection = channelSelection(m_channelNo);
    m_colour.colour = colour;
    m_colour.brightness = brightness;
    m_colour.contrast = contrast;
    m_colour.saturation = saturation;
    m_colour.restoreDefaults = restoreDefaults != 0;
    m_colour.sharpness = sharpness;
    const ParamSetRequest request{ColourParam, nullptr, &m_colour, 1, 0};
    if (DevSetParam(m_session, &request) == 1) {
        liveview::toast(424);
        return false;
    }
    return true;
}

// --- zero channel ---

int PreviewVideo::setZeroChannelMode(bool mode)
{
    // Set before the request, because the reply arrives later as an event and zeroChannelReply()
    // decides by this flag.
    m_zeroChannelMode = mode;
    static const char query[ZeroChannelQuerySize] = {};
    RemoteTestRequest request{ZeroChannelCommandId, query, ZeroChannelQuerySize, 6000,
                              qintptr(this), this};
    const int result = DevRemoteTest(m_session, &request);
    if (result == 1)
        liveview::toastText(
            QStringLiteral("Zero-channel mode changed fail,please retry or give up!"));
    return result;
}

void PreviewVideo::sendZeroChannelCommand(quint8 show, quint8 channelNo)
{
    char command[ZeroChannelCommandSize] = {};
    const qint32 size = ZeroChannelCommandSize;
    // Bytes 0 to 3 hold the block's size in the machine's byte order, byte 5 the show flag and
    // byte 6 the channel. Showing channel 3 sets bytes 4 to 6 to 1, 1, 3; the rest stay zero.
    std::memcpy(command, &size, sizeof size);
    command[4] = 1;
    command[5] = char(show);
    command[6] = char(channelNo);
    // A 32-byte block does not fit the four words of a simple command; it
    // goes out as the command's own data.
    RemoteTestRequest request{ZeroChannelCommandId, command, ZeroChannelCommandSize, 6000,
                              qintptr(this), this};
    DevRemoteTest(m_session, &request);
}

// Turns the reported mosaic state into a command, a request to the grid, or both. With several
// windows and one enlarged, mode on sends the way back to the mosaic and then emits; mode off only
// emits. With enlarged 0, the pressed window's channel is sent, and the signal follows only if the
// mode is on.
void PreviewVideo::zeroChannelReply(const QByteArray &reply)
{
    const auto parsed = paneshapes::parseZeroChannelReply(reply);
    if (!parsed) {
        qCDebug(lcLiveView) << "zero-channel reply of" << reply.size() << "bytes dropped";
        return;
    }
    const int windows = parsed->windows, enlarged = parsed->enlarged;
    // With a single window there is no mosaic to switch, so no command is sent and at most the
    // grid is asked.
    if (windows == 1) {
        if (enlarged == 1)
            emit maximizeOrRestoreRequest();
        return;
    }
    if (enlarged == 1) {
        if (!m_zeroChannelMode) {
            emit maximizeOrRestoreRequest();
            return;
        }
        sendZeroChannelCommand(0, BackToMosaic);
    } else {
        const auto window = paneshapes::zeroChannelWindowAt(windows, width(), height(),
                                                            m_lastPress);
        // A press outside the windows, an index beyond the channel list or an empty window ends
        // here without command or signal.
        if (!window || *window >= parsed->channels.size()
            || quint8(parsed->channels.at(*window)) == EmptyWindow)
            return;
        sendZeroChannelCommand(1, quint8(parsed->channels.at(*window)));
    }
    if (m_zeroChannelMode || (enlarged != 0 && enlarged != 1))
        emit maximizeOrRestoreRequest();
}

// --- analytics overlay ---

void PreviewVideo::setOverlayRules(const LUInAnalysis *rules)
{
    {
        // drawOverlay() holds the same lock for its whole run, so once this block is left no draw
        // is still reading the previous rules.
        std::lock_guard lock(m_drawMutex);
        m_overlayRules = rules;
        m_overlayKey[0] = -1;
        m_overlayCache = {};
    }
    m_overlay = rules != nullptr;
    // While zooming the draw function belongs to the zoom; zoom() registers the overlay from
    // m_overlay when it ends.
    if (hasPlayer() && !m_zooming)
        DevRegisterDrawFun(m_session, playerInstance(),
                           m_overlay ? &PreviewVideo::onDrawOverlay : nullptr, this, m_surface);
}

void PreviewVideo::registerOverlay()
{
    DevRegisterDrawFun(m_session, playerInstance(), &PreviewVideo::onDrawOverlay, this, m_surface);
}

void PreviewVideo::onDrawOverlay(QPainter *painter, int32_t width, int32_t height, void *user,
                                 int32_t frameWidth, int32_t frameHeight)
{
    static_cast<PreviewVideo *>(user)->drawOverlay(painter, width, height, frameWidth,
                                                   frameHeight);
}

void PreviewVideo::drawOverlay(QPainter *painter, int width, int height, int frameWidth,
                               int frameHeight)
{
    // Held until the painting is done, because setOverlayRules() may replace the cache being
    // drawn.
    std::lock_guard lock(m_drawMutex);
    if (!m_overlayRules)
        return;
    // New rules of the channel arrived: scale them again.
    if (m_channel && (m_channel->analysis566 || m_channel->analysis568)) {
        m_channel->analysis566 = m_channel->analysis568 = false;
        m_overlayKey[0] = -1;
    }
    const int key[4] = {width, height, frameWidth, frameHeight};
    // Scaling is repeated only when a size changes or the key was reset: going from 640 to 1280
    // wide rebuilds the cache, a further draw at 1280 reuses it.
    if (!std::equal(key, key + 4, m_overlayKey)) {
        QVector<PeaLine> lines;
        QVector<PeaArea> areas;
        QVector<OscArea> objects;
        m_overlayRules->getPeaData(lines, areas);
        m_overlayRules->getOscData(objects);
        m_overlayCache = paneshapes::scaleOverlay(lines, areas, objects, width, height);
        std::copy(key, key + 4, m_overlayKey);
    }
    painter->setBrush(Qt::NoBrush);
    // Lines and marks are read by the same index, so scaleOverlay() has to supply a mark for each
    // rule line.
    for (int i = 0; i < m_overlayCache.ruleLines.size(); ++i) {
        painter->setPen(QPen(QColor(255, 255, 0), 1));
        painter->drawLine(m_overlayCache.ruleLines.at(i));
        painter->setPen(QPen(QColor(80, 241, 241), 1));
        painter->drawLine(m_overlayCache.ruleMarks.at(i));
    }
    painter->setPen(QPen(QColor(255, 255, 0), 1));
    for (const QPolygon &area : std::as_const(m_overlayCache.areas))
        painter->drawPolygon(area);
    painter->setPen(QPen(QColor(0, 0, 255), 1));
    for (const QRect &object : std::as_const(m_overlayCache.objects))
        painter->drawRect(object);
}
