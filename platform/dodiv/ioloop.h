#pragma once

// Threads that serve the rounds of many connections: one epoll wait over
// all their sockets and wake descriptors, then a round for each one that
// has input, was woken or is due. Two pools of a few threads each: one for
// the media streams whose callbacks do not block, so that a hundred live
// streams cost a few threads and frames that arrive together one wake-up;
// one for the logins, whose connects, handshakes, keep-alives and
// reconnection pauses all run as rounds, so that thousands of devices cost
// a few threads instead of one each. A connection stays on the thread it
// was given, so its callbacks come in order from one thread.
//
// A connection's round runs under its round mutex, which is how a stop()
// from another thread waits for a round in progress. A connection leaves
// its loop after the round that ended it, and then closes its socket.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dodiv {

// What a loop serves: a connection with a wake descriptor and at most one
// socket at a time (a login's changes as it reconnects).
class Served
{
public:
    using Clock = std::chrono::steady_clock;

    Served();
    virtual ~Served();
    Served(const Served &) = delete;
    Served &operator=(const Served &) = delete;

protected:
    friend class IoLoop;
    enum class Round { Going, Ended, Failed };

    // One round; Going while the connection goes on.
    virtual Round round(bool readable) = 0;
    // When the next round is due without input or a wake.
    virtual Clock::time_point nextRound(Clock::time_point now) const = 0;
    // The socket to watch (-1 for none), its generation (see
    // Transport::generation) and the events wanted on it.
    virtual int ioFd() const = 0;
    virtual uint64_t ioGeneration() const = 0;
    virtual short ioEvents() const = 0;
    // After the last round, on the loop's thread and under the round mutex.
    virtual void endRounds(Round how) = 0;
    virtual const std::string &servedName() const = 0;

    // Has the loop run a round soon; any thread.
    void wake();
    void drainWake();

    const int m_wakeFd;
    // Held by the loop through each round, so that stop() from another
    // thread can wait for the round in progress.
    std::mutex m_roundMutex;
    bool m_inLoop = false; // under m_roundMutex
};

class IoLoop
{
public:
    enum class Pool { Streams, Logins };

    IoLoop(Pool pool, int index);
    ~IoLoop();
    IoLoop(const IoLoop &) = delete;
    IoLoop &operator=(const IoLoop &) = delete;

    // Serves a connection's rounds from now on until it ends, on the pool's
    // loop with the fewest connections; any thread. A loop's thread starts
    // with its first connection and ends once it has had none for a while
    // (idleEnd), so that a client with no stream left keeps no stream
    // threads and their memory; the next connection starts it again.
    // The connection counts as in the loop (m_inLoop) from the call on;
    // throws std::system_error, and leaves it out of the loop, when the
    // thread cannot be started.
    static void serve(Pool pool, std::shared_ptr<Served> served);
    // The loops of a pool whose threads run now.
    static size_t runningLoops(Pool pool);
    // How long a loop with no connection waits for one before its thread
    // ends; any thread (tests shorten it to end and start loops often).
    static void setIdleEnd(std::chrono::milliseconds wait);
    // The connection whose round runs on the calling thread, if any.
    static const Served *serving();
    // Whether the calling thread is one of the logins' loops, where a wait
    // for a device's reply would hold up every login the loop serves.
    static bool onLoginLoop();
    // The loops a pool has when started.
    static size_t loopCount(Pool pool);

private:
    struct Entry;
    using Clock = std::chrono::steady_clock;

    // Under the pools' lock: the thread runs, started if it had ended.
    void ensureRunning();
    void run();
    // No connection for the idle wait: true when the thread is to end, under
    // the pools' lock, so that no connection is handed to it meanwhile.
    bool endIdle();
    void adopt(Clock::time_point now);
    // One round of the entry's connection; false when it ended and left
    // the loop.
    bool serve(Entry &entry, Clock::time_point now);
    void watch(Entry &entry, int op);
    // Follows the socket the connection has now.
    void rewatch(Entry &entry);
    void forget(Entry &entry);
    void wakeLoop();

    const Pool m_pool;
    const int m_index;
    int m_epoll = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_quit{false};
    // Connections handed to the loop and not ended; raised under the pools'
    // lock only.
    std::atomic<size_t> m_count{0};
    bool m_running = false; // under the pools' lock

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Served>> m_incoming; // under m_mutex

    // The loop's thread only.
    std::vector<std::unique_ptr<Entry>> m_entries;
    Clock::time_point m_nextDue = Clock::time_point::max();
    Clock::time_point m_idleSince = Clock::time_point::max(); // no entry since
    bool m_anyEnded = false;

    std::thread m_thread;
};

} // namespace dodiv
