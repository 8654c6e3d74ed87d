#pragma once

#include "rodede/media.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace rodede {

// Bumped by RODedeClearFlag(1): live queues report an overload again.
extern std::atomic<uint64_t> g_overloadGeneration;

// The frames that the network side hands to an instance (live, playback or
// talk), waiting for the instance's thread. It reads each buffer within its
// length, takes frames up to a count and a byte size, answers "full" beyond
// them, and tells its reader when to report a dropped frame (live) or to ask
// for more data (playback) and where the stream ended. A live buffer that
// stays full for seconds reports the overload once (until
// RODedeClearFlag(1)). What it holds counts
// against the player's one byte budget (ByteBudget): past it a live stream
// drops frames up to its next key frame (counted, logged once a minute) and
// a playback stream answers "full".
// Thread-safe: input() runs on the network library's threads, the take
// functions on the instance's thread. One lock guards the queue; nothing is
// called under it (the wake-up call comes after it is let go).
class InputQueue
{
public:
    enum class Taken { Frame, End, Overload, Closed };

    // `wake` is called after frames were queued (the playback thread does
    // not wait here but on its own state).
    InputQueue(int kind, std::function<void()> wake);
    ~InputQueue();
    InputQueue(const InputQueue &) = delete;
    InputQueue &operator=(const InputQueue &) = delete;

    // RODEDE_OK; RODEDE_E_FULL when a frame found no room (it and the frames
    // after it are not taken); RODEDE_E_BADFRAME for a malformed buffer (the
    // frames before the fault are taken); RODEDE_E_NOINSTANCE once closed.
    int input(int port, const uint8_t *data, int length);

    // Live and talk: waits for what comes next.
    Taken waitTake(MediaPacket *packet);
    // Playback: the next frame when one is at hand. Taking the end marker
    // gives false and makes ended() true once nothing follows it. *needData
    // says that a queue which answered "full" has room again.
    bool takeFrame(MediaPacket *packet, bool *needData);
    bool ended();

    // Drops what is queued: the stream was repositioned.
    void clear();
    // Takes nothing more and wakes a waiting take.
    void close();

    int64_t receivedUs() const { return m_receivedUs; }
    // Picture area that the newest sized video frame announced (0: none).
    int announcedArea() const { return m_announcedArea; }

    std::atomic<uint64_t> framesIn{0};      // frames parsed (also those refused as full)
    std::atomic<uint64_t> framesDropped{0}; // frames refused as full
    std::atomic<uint64_t> framesOverBudget{0}; // live frames dropped over the byte budget

private:
    struct Item
    {
        Taken kind;
        MediaPacket packet;
    };
    bool pop(Item *item); // under m_mutex
    // Hands the taken packet's buffer back for a later frame, then moves
    // the next one in (under m_mutex).
    void handOut(Item &item, MediaPacket *packet);
    // A spare buffer that holds `size` bytes; empty when none does.
    std::vector<uint8_t> spareBuffer(size_t size);
    // Whether a live frame past the budget is left out, and the count to
    // log when a minute has passed since the last line (under m_mutex).
    bool skipOverBudget(const MediaPacket &p, uint64_t *toLog);
    void releaseBytes(size_t bytes); // under m_mutex

    const int m_kind;
    const std::function<void()> m_wake;
    std::atomic<int64_t> m_receivedUs{0};
    std::atomic<int> m_announcedArea{0};

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_closed = false;
    std::deque<Item> m_items;
    // Payload buffers of packets the reader is done with: a live stream
    // refills them instead of allocating one per frame.
    std::vector<std::vector<uint8_t>> m_spares;
    size_t m_bytes = 0;
    bool m_reportedFull = false;
    bool m_endTaken = false;
    // A live frame was dropped over the budget: the frames that depend on
    // it go too, up to the next key frame.
    bool m_skipToKey = false;
    uint64_t m_overBudgetUnlogged = 0;
    int64_t m_overBudgetLoggedUs = INT64_MIN;
    uint64_t m_overloadGeneration = ~0ull;
    // Since when a live buffer has refused frames without draining to
    // half (INT64_MIN: it has not).
    int64_t m_fullSinceUs = INT64_MIN;
};

} // namespace rodede
