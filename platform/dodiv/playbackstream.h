#pragma once

#include "dodiv.h"
#include "stream.h"

#include <deque>

namespace dodiv {

// A remote playback. Frames the player refuses stay here, and the device
// holds its data, until the player asks for more; a seek drops what the
// device sent before it.
class PlaybackStream : public Stream
{
public:
    PlaybackStream(std::shared_ptr<Connection> login, const DODivRecordPlayParam &param,
                   int64_t beginUs, int64_t endUs);

    void requestData();
    void reposition(int64_t timeUs);
    void replay();
    void playControl(uint32_t command);

protected:
    void fillOpen(wire::Writer &w) override;
    bool handle(wire::Message &message) override;
    bool showsItWorks(const wire::Message &message) const override;
    void tick(Clock::time_point now) override;
    void broken(bool timedOut) override;

private:
    struct Pending
    {
        std::string frame;
        uint32_t epoch;
    };
    void deliver();
    void flowControl();
    void control(uint32_t command, uint32_t value = 0);

    const DODivRecordPlayParam m_param;
    const int64_t m_beginUs, m_endUs;
    std::atomic<uint32_t> m_epoch{0};
    std::atomic<bool> m_positioning{false};
    std::atomic<bool> m_retry{false};
    // Stream thread only.
    std::deque<Pending> m_queue;
    size_t m_queueBytes = 0;
    bool m_full = false;
    bool m_deviceHeld = false;
    bool m_endDelivered = false;
    uint32_t m_lastSequence = 0;
    int64_t m_lastTimeUs = 0;
};

} // namespace dodiv
