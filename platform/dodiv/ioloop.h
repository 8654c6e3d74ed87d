#pragma once

// A thread that serves the rounds of many opened stream connections: one
// epoll wait over all their sockets and wake descriptors, then a round for
// each stream that has input, was woken or is due. A few of these serve
// every stream whose callbacks do not block, so that a hundred live streams
// cost a few threads, and frames that arrive together one wake-up, instead
// of a thread and a wake-up per stream and frame.
//
// A stream's round runs under its round mutex, which is how Stream::stop()
// from another thread waits for a round in progress. A stream leaves its
// loop after the round that ended it, and the loop then closes its socket.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dodiv {

class Stream;

class IoLoop
{
public:
    explicit IoLoop(int index);
    ~IoLoop();
    IoLoop(const IoLoop &) = delete;
    IoLoop &operator=(const IoLoop &) = delete;

    // The shared loop with the fewest streams; the loops start on first use
    // and end with the process.
    static IoLoop &pick();
    // The stream whose round runs on the calling thread, if any.
    static const Stream *serving();

    // Serves an opened stream's rounds from now on until it ends; any thread.
    void add(std::shared_ptr<Stream> stream);
    size_t streamCount() const { return m_count; }

private:
    struct Entry;
    using Clock = std::chrono::steady_clock;

    void run();
    void adopt(Clock::time_point now);
    // One round of the entry's stream; false when the stream ended and
    // left the loop.
    bool serve(Entry &entry, Clock::time_point now);
    void watch(Entry &entry, int op);
    void forget(Entry &entry);
    void wakeLoop();

    const int m_index;
    int m_epoll = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_quit{false};
    std::atomic<size_t> m_count{0};

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Stream>> m_incoming; // under m_mutex

    // The loop's thread only.
    std::vector<std::unique_ptr<Entry>> m_entries;
    Clock::time_point m_nextDue = Clock::time_point::max();

    std::thread m_thread;
};

} // namespace dodiv
