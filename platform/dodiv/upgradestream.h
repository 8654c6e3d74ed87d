#pragma once

#include "dodiv.h"
#include "stream.h"

namespace dodiv {

// A firmware upgrade: the file goes to the device, the device reports its
// progress and one final code.
class UpgradeStream : public Stream
{
public:
    UpgradeStream(std::shared_ptr<Connection> login, std::string file, std::string name,
                  int32_t type, uint32_t channelMask, DODivProgressCallback callback,
                  void *user);

protected:
    void fillOpen(wire::Writer &w) override;
    bool handle(wire::Message &message) override;
    void tick(Clock::time_point now) override;
    Clock::time_point nextTick() const override;
    void broken(bool timedOut) override;
    // Up to 64 MiB go out through this stream's rounds; live pictures on a
    // shared thread should not queue behind them.
    bool ownThread() const override { return true; }

private:
    void report(int code, const void *data);

    const std::string m_file;
    const std::string m_name;
    const int32_t m_type;
    const uint32_t m_channelMask;
    const DODivProgressCallback m_callback;
    void *const m_user;
    size_t m_sent = 0;
    bool m_endSent = false;
    bool m_over = false;
    DODivProgressRecord m_record{};
};

} // namespace dodiv
