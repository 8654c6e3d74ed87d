#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace rodede {

// The one limit on the frame bytes that every instance's input queue and
// every record's held group keep together. A per-queue cap alone let many
// streams of huge frames add up to gigabytes; with this the memory stays
// flat whatever the devices send.
// Thread-safe, lock-free: a charge that would pass the limit is refused and
// leaves the count as it was.
class ByteBudget
{
public:
    static ByteBudget &global();

    // Bytes; 0 or less means the default.
    void setLimit(int64_t bytes);
    int64_t limit() const { return m_limit.load(std::memory_order_relaxed); }
    int64_t used() const { return m_used.load(std::memory_order_relaxed); }

    bool charge(size_t bytes);
    // Counts bytes whatever the limit: the one frame a stream needs to make
    // progress at all.
    void forceCharge(size_t bytes);
    void release(size_t bytes);

    // 128 D1 windows with a second of stream queued and a group of pictures
    // held by a record each, and half as much again for key frames and bursts.
    static constexpr int64_t kDefaultLimit = int64_t(384) << 20;

private:
    std::atomic<int64_t> m_limit{kDefaultLimit};
    std::atomic<int64_t> m_used{0};
};

} // namespace rodede
