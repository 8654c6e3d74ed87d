#pragma once

#include <QList>
#include <QtGlobal>

#include <array>

class LUDevice;
class LUModel_Base;

// One status mark of a live video frame: on or off, and the variant the
// frame draws it in.
struct StatusMark
{
    bool on = false;
    quint8 variant = 0;
    bool operator==(const StatusMark &) const = default;
};

// The marks of one channel, indexed by the frame's slot numbers.
enum StatusMarkSlot { MarkH = 0, MarkR = 1, MarkI = 2, MarkM = 3, MarkP = 4, MarkA = 5, MarkO = 6 };
constexpr int StatusMarkCount = 7;
using StatusMarks = std::array<StatusMark, StatusMarkCount>;

// A page that shows device video: the live view, the remote playback or
// the local playback. The device side reaches the pages only through this
// interface, so the device and distributor libraries never link a page.
// The pages call the device side directly (they sit above it); only this
// direction needs the seam.
//
// Every operation has a default that does nothing: a page implements what
// its kind shows and ignores the rest. Channels are group-tree channel
// nodes, passed as their common base; the device side never looks inside.
// A channel "belongs to" a device when the device is its device or, for a
// channel of a virtual device, its real device. GUI thread only.
class DeviceView
{
public:
    enum class Kind { LiveView, RemotePlayback, LocalPlayback };

    virtual ~DeviceView() = default;
    virtual Kind viewKind() const = 0;

    // Stops what shows this channel node. A live page stops the frame of
    // the pane that shows the node anywhere (the preview registry is
    // process-wide, so asking every live page stops it once); a playback
    // page stops its windows of the channel's device; a local playback page
    // the windows that play the channel.
    virtual void closeChannel(LUModel_Base *channel) { Q_UNUSED(channel) }

    // The device stopped its main streams. A live page stops its frames
    // that show a channel of the device on the main stream (sub-stream
    // frames play on), hides its control bar, recomputes its page and
    // re-selects its group tree; a playback page stops its playback.
    virtual void stopMainStream(const LUDevice *device) { Q_UNUSED(device) }

    // The device stopped remote playback: a playback page stops its running
    // downloads, then its playback.
    virtual void stopRemotePlayback() {}

    // Video loss (loss true) or its end on channel channelNo of the device
    // with this ID. The live page whose pane shows that channel with an idle
    // picture stops it temporarily (the channel stays bound) or plays it
    // again, and returns true; otherwise false, and nothing changes.
    virtual bool setVideoLoss(qint64 deviceId, int channelNo, bool loss)
    {
        Q_UNUSED(deviceId) Q_UNUSED(channelNo) Q_UNUSED(loss)
        return false;
    }

    // A live page's frames whose channel belongs to the device take the
    // marks of their channel number from marksByChannel; a frame whose
    // channel number is outside the list keeps its marks.
    virtual void setStatusMarks(const LUDevice *device, const QList<StatusMarks> &marksByChannel)
    {
        Q_UNUSED(device) Q_UNUSED(marksByChannel)
    }

    // Sounds were closed: a live page shows its sound button after the
    // selected window's sound state.
    virtual void refreshSoundButton() {}
};

// The registered pages, in order of registration (which is the order the
// windows made them). A page registers in its constructor and removes
// itself in its destructor; nothing is owned. A kind with no registered
// page is simply skipped by the device side.
namespace DeviceViews {
void add(DeviceView *view);
void remove(DeviceView *view);
QList<DeviceView *> all();
QList<DeviceView *> ofKind(DeviceView::Kind kind);
} // namespace DeviceViews
