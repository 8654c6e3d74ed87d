#include "ioloop.h"

#include "log.h"
#include "transport.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace dodiv {

namespace {

thread_local const Served *t_serving = nullptr;
thread_local bool t_loginLoop = false;

// The pools' loops, and the lock under which a connection is handed to one
// and a loop's thread starts or ends. Never destroyed: connections still
// running when the process ends keep their loop.
std::mutex &poolsMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::vector<std::unique_ptr<IoLoop>> &loopsOf(IoLoop::Pool pool)
{
    static auto *pools = new std::vector<std::unique_ptr<IoLoop>>[2];
    return pools[pool == IoLoop::Pool::Streams ? 0 : 1];
}

// Streams come and go in bursts (a view switched, alarms' records and
// popups): a loop waits this long for the next before its thread ends.
std::atomic<int> g_idleEndMs{100};

// The low bit of an entry's epoll data marks its stream's wake descriptor
// (entries are aligned, so the bit is free); data 0 is the loop's own.
constexpr uint64_t WakeTag = 1;

uint32_t epollEvents(short events)
{
    uint32_t out = 0;
    if (events & POLLIN)
        out |= EPOLLIN;
    if (events & POLLOUT)
        out |= EPOLLOUT;
    return out;
}

} // namespace

Served::Served() : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Served::~Served()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void Served::wake()
{
    const uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

void Served::drainWake()
{
    uint64_t value;
    while (::read(m_wakeFd, &value, sizeof value) > 0) {
    }
}

// Streams: one loop per four cores, at most four: a loop's share of the
// work is the network receive of its streams, small beside their decoding.
// Logins: one per two cores, at most eight: a burst of TLS handshakes (all
// devices coming back at once) is the most they do, and it is spread over
// them while half the cores stay for the rest of the process.
size_t IoLoop::loopCount(Pool pool)
{
    const size_t cores = std::thread::hardware_concurrency();
    return pool == Pool::Streams ? std::clamp<size_t>(cores / 4, 1, 4)
                                 : std::clamp<size_t>(cores / 2, 1, 8);
}

struct IoLoop::Entry
{
    std::shared_ptr<Served> served; // null once it left the loop
    int fd = -1;
    uint64_t generation = 0; // of the socket registered
    uint32_t events = 0;     // registered for the socket
    Clock::time_point due = Clock::time_point::max();
    bool readable = false;
    bool ready = false; // in this pass's list of streams to serve
};

IoLoop::IoLoop(Pool pool, int index)
    : m_pool(pool), m_index(index), m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev);
}

IoLoop::~IoLoop()
{
    m_quit = true;
    wakeLoop();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    ::close(m_epoll);
    ::close(m_wakeFd);
}

void IoLoop::serve(Pool pool, std::shared_ptr<Served> served)
{
    Served &entering = *served;
    const auto setInLoop = [&entering](bool inLoop) {
        std::lock_guard lock(entering.m_roundMutex);
        entering.m_inLoop = inLoop;
    };
    // In the loop from now on, for a stop() on another thread.
    setInLoop(true);
    IoLoop *loop;
    {
        std::lock_guard lock(poolsMutex());
        auto &loops = loopsOf(pool);
        while (loops.size() < loopCount(pool))
            loops.push_back(std::make_unique<IoLoop>(pool, int(loops.size())));
        loop = std::min_element(loops.begin(), loops.end(), [](const auto &a, const auto &b) {
                   return a->m_count < b->m_count;
               })->get();
        try {
            loop->ensureRunning();
        } catch (const std::system_error &) {
            setInLoop(false);
            throw;
        }
        // Counted before the lock is let go: the loop cannot end idle with
        // this connection on its way.
        ++loop->m_count;
        std::lock_guard incoming(loop->m_mutex);
        loop->m_incoming.push_back(std::move(served));
    }
    loop->wakeLoop();
}

size_t IoLoop::runningLoops(Pool pool)
{
    std::lock_guard lock(poolsMutex());
    const auto &loops = loopsOf(pool);
    return size_t(std::count_if(loops.begin(), loops.end(),
                                [](const auto &loop) { return loop->m_running; }));
}

void IoLoop::setIdleEnd(std::chrono::milliseconds wait)
{
    g_idleEndMs = int(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
}

void IoLoop::ensureRunning()
{
    if (m_running)
        return;
    // A thread that ended idle let go of the pools' lock as its last step.
    if (m_thread.joinable())
        m_thread.join();
    m_idleSince = Clock::time_point::max();
    m_thread = std::thread([this] { run(); });
    m_running = true;
}

bool IoLoop::endIdle()
{
    std::lock_guard lock(poolsMutex());
    if (m_count != 0 || m_quit)
        return false;
    m_running = false;
    return true;
}

const Served *IoLoop::serving()
{
    return t_serving;
}

bool IoLoop::onLoginLoop()
{
    return t_loginLoop;
}

void IoLoop::wakeLoop()
{
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

void IoLoop::watch(Entry &entry, int op)
{
    epoll_event ev{};
    ev.events = entry.events;
    ev.data.u64 = uint64_t(reinterpret_cast<uintptr_t>(&entry));
    if (::epoll_ctl(m_epoll, op, entry.fd, &ev) != 0)
        debugLine("connection of %s cannot be watched (%d)", entry.served->servedName().c_str(),
                  errno);
}

void IoLoop::rewatch(Entry &entry)
{
    Served &served = *entry.served;
    const int fd = served.ioFd();
    const uint64_t generation = served.ioGeneration();
    const uint32_t wanted = fd >= 0 ? epollEvents(served.ioEvents()) : 0;
    if (generation != entry.generation || fd != entry.fd) {
        // The socket registered was closed, and its registration went with
        // it; the number may be the new socket's again.
        entry.fd = fd;
        entry.generation = generation;
        entry.events = wanted;
        if (fd >= 0)
            watch(entry, EPOLL_CTL_ADD);
    } else if (fd >= 0 && wanted != entry.events) {
        entry.events = wanted;
        watch(entry, EPOLL_CTL_MOD);
    }
}

void IoLoop::forget(Entry &entry)
{
    // Only a socket still open is still registered; a closed one's number
    // may belong to another connection of this loop by now.
    if (entry.fd >= 0 && entry.fd == entry.served->ioFd() &&
        entry.generation == entry.served->ioGeneration())
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.fd, nullptr);
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.served->m_wakeFd, nullptr);
}

void IoLoop::adopt(Clock::time_point now)
{
    std::vector<std::shared_ptr<Served>> incoming;
    {
        std::lock_guard lock(m_mutex);
        incoming.swap(m_incoming);
    }
    for (auto &served : incoming) {
        auto entry = std::make_unique<Entry>();
        entry->served = std::move(served);
        entry->generation = entry->served->ioGeneration() - 1; // not registered yet
        rewatch(*entry);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = uint64_t(reinterpret_cast<uintptr_t>(entry.get())) | WakeTag;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, entry->served->m_wakeFd, &ev);
        // Its first round runs in this pass.
        entry->due = now;
        m_nextDue = now;
        m_entries.push_back(std::move(entry));
    }
}

bool IoLoop::serve(Entry &entry, Clock::time_point now)
{
    Served &served = *entry.served;
    const bool readable = entry.readable;
    entry.readable = false;
    Served::Round how;
    {
        std::lock_guard lock(served.m_roundMutex);
        t_serving = &served;
        how = served.round(readable);
        if (how == Served::Round::Going) {
            entry.due = served.nextRound(now);
            rewatch(entry);
        } else {
            forget(entry);
            served.m_inLoop = false;
            served.endRounds(how);
        }
        t_serving = nullptr;
    }
    if (how != Served::Round::Going) {
        // The last reference may be this one: the connection ends here,
        // outside its lock.
        entry.served.reset();
        --m_count;
        m_anyEnded = true;
        return false;
    }
    m_nextDue = std::min(m_nextDue, entry.due);
    return true;
}

void IoLoop::run()
{
    blockSigpipe();
    t_loginLoop = m_pool == Pool::Logins;
    const std::string name =
        (m_pool == Pool::Logins ? "dodiv-login" : "dodiv-io") + std::to_string(m_index);
    pthread_setname_np(pthread_self(), name.c_str());
    std::vector<epoll_event> events(256);
    std::vector<Entry *> ready;
    while (!m_quit) {
        auto now = Clock::now();
        const Clock::time_point idleEnd =
            m_idleSince == Clock::time_point::max()
                ? m_idleSince
                : m_idleSince + std::chrono::milliseconds(g_idleEndMs.load());
        const int n = ::epoll_wait(m_epoll, events.data(), int(events.size()),
                                   msUntil(std::min(m_nextDue, idleEnd), now));
        if (n < 0 && errno != EINTR) {
            debugLine("IO loop %s%d failed (%d)", m_pool == Pool::Logins ? "login" : "", m_index,
                      errno);
            return;
        }
        now = Clock::now();
        ready.clear();
        for (int i = 0; i < n; ++i) {
            const uint64_t data = events[size_t(i)].data.u64;
            if (data == 0) {
                uint64_t value;
                while (::read(m_wakeFd, &value, sizeof value) > 0) {
                }
                continue;
            }
            auto *entry = reinterpret_cast<Entry *>(uintptr_t(data & ~WakeTag));
            if (!entry->served)
                continue;
            if (data & WakeTag)
                entry->served->drainWake();
            else
                entry->readable = true;
            if (!entry->ready) {
                entry->ready = true;
                ready.push_back(entry);
            }
        }
        adopt(now);
        for (Entry *entry : ready) {
            entry->ready = false;
            if (entry->served)
                serve(*entry, now);
        }
        if (now >= m_nextDue) {
            m_nextDue = Clock::time_point::max();
            for (auto &entry : m_entries) {
                if (entry->served && entry->due <= now)
                    serve(*entry, now);
                if (entry->served)
                    m_nextDue = std::min(m_nextDue, entry->due);
            }
        }
        if (m_anyEnded)
            std::erase_if(m_entries, [](const auto &entry) { return !entry->served; });
        m_anyEnded = false;
        if (!m_entries.empty()) {
            m_idleSince = Clock::time_point::max();
        } else if (m_idleSince == Clock::time_point::max()) {
            m_idleSince = now;
        } else if (now >= idleEnd && endIdle()) {
            // Its memory goes with it: the allocator's cache of this
            // thread and the arena it leaves (see giveBackFreeMemory).
            return;
        }
    }
}

} // namespace dodiv
