/*
 * Carries requests from the device side to the video frames of one page. A request names a device
 * or channel, and the frames showing it are found through the pane registry or by walking the
 * frame list, which the owner has to pass in again whenever it changes.
 */
#include "liveview/liveframesview.h"

#include "livepreview/previewregistry.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"

#include "data/lugroupchannel.h"

namespace {

// Mark codes by slot (StatusMarkSlot order).
constexpr int MarkCodes[StatusMarkCount] = {213, 212, 192, 191, 194, 195, 204};

// A channel matches through either of its two devices. The null test keeps a channel without a
// real device from matching a null device.
bool belongsTo(const LUGroupChannel *channel, const LUDevice *device)
{
    return channel && device && (channel->realDevice == device || channel->ownerDevice() == device);
}

} // namespace

LiveFramesView::LiveFramesView()
{
    DeviceViews::add(this);
}

LiveFramesView::~LiveFramesView()
{
    DeviceViews::remove(this);
}

void LiveFramesView::setFrames(const QList<PreviewVideoFrame *> &frames)
{
    // The entries are guarded pointers: a frame deleted later reads as null, which the loops below
    // test.
    m_frames.clear();
    for (PreviewVideoFrame *frame : frames)
        m_frames.append(frame);
}

void LiveFramesView::closeChannel(LUModel_Base *channel)
{
    auto *node = qobject_cast<LUGroupChannel *>(channel);
    if (PreviewVideo *pane = node ? getPreviewVideo(node) : nullptr; pane && pane->frame())
        pane->frame()->stopPreview();
}

void LiveFramesView::stopMainStream(const LUDevice *device)
{
    for (const QPointer<PreviewVideoFrame> &frame : std::as_const(m_frames)) {
        if (frame && belongsTo(frame->channel(), device) && frame->pane()->streamType() == 0)
            frame->stopPreview();
    }
}

bool LiveFramesView::setVideoLoss(qint64 deviceId, int channelNo, bool loss)
{
    // Without this test the cast to 16 bits would wrap: 65536 would become channel 0 and mark the
    // wrong window.
    if (channelNo < 0 || channelNo > 0xFFFF)
        return false;
    PreviewVideo *pane = getPreviewVideoByDevChannel(deviceId, quint16(channelNo));
    if (!pane || !pane->frame() || !m_frames.contains(pane->frame()))
        return false;
    pane->setVideoLossState(loss);
    return true;
}

void LiveFramesView::setStatusMarks(const LUDevice *device, const QList<StatusMarks> &marksByChannel)
{
    for (const QPointer<PreviewVideoFrame> &frame : std::as_const(m_frames)) {
        const LUGroupChannel *channel = frame ? frame->channel() : nullptr;
        // A channel numbered past the end of the list keeps the marks it has.
        if (!belongsTo(channel, device) || channel->NO >= marksByChannel.size())
            continue;
        const StatusMarks &marks = marksByChannel.at(channel->NO);
        for (int slot = 0; slot < StatusMarkCount; ++slot)
            frame->setOsdMark(MarkCodes[slot], marks[slot].on, slot, marks[slot].variant);
    }
}
