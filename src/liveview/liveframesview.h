#pragma once

#include "device/deviceviews.h"

#include <QList>
#include <QPointer>

class PreviewVideoFrame;

// The video frames of one live-view page as the device side sees them:
// closes channels, stops main streams, shows video loss and puts status
// marks on the frames it is given. Registered for its whole life; the page
// that owns the frames owns this too. GUI thread.
class LiveFramesView : public DeviceView
{
public:
    LiveFramesView();
    ~LiveFramesView() override;
    LiveFramesView(const LiveFramesView &) = delete;
    LiveFramesView &operator=(const LiveFramesView &) = delete;

    void setFrames(const QList<PreviewVideoFrame *> &frames);

    Kind viewKind() const override { return Kind::LiveView; }
    void closeChannel(LUModel_Base *channel) override;
    void stopMainStream(const LUDevice *device) override;
    bool setVideoLoss(qint64 deviceId, int channelNo, bool loss) override;
    void setStatusMarks(const LUDevice *device, const QList<StatusMarks> &marksByChannel) override;

private:
    QList<QPointer<PreviewVideoFrame>> m_frames;
};
