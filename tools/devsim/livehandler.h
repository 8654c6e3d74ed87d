#pragma once

#include "mediasource.h"
#include "streamhandler.h"


// A live stream: the channel's frames as they come, from the latest key
// frame on. A client that does not keep up loses frames up to the next key
// frame rather than getting them late.
class LiveHandler : public StreamHandler
{
    Q_OBJECT

public:
    LiveHandler(SimDevice *device, DeviceSession *session);
    ~LiveHandler() override;

    quint32 open(const dodiv::wire::Message &request, dodiv::wire::Writer *reply) override;
    void start() override;
    void message(const dodiv::wire::Message &message) override;

private:
    friend class LiveTick;
    void pump();
    void end(quint32 code);
    void sendMalformed();
    static std::string tornMessage();
    LiveSent &tally();

    std::unique_ptr<MediaStream> m_stream;
    QList<MediaFrame> m_frames; // those of one pass, kept for its room
    LiveSent *m_tally = nullptr;
    quint64 m_tallyEpoch = 0;
    LiveSent m_spare; // the tally once the device is gone
    int m_channel = 0;
    int m_streamType = 0;
    bool m_waitKey = false;
    bool m_ended = false;
};
