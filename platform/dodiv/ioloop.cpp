#include "ioloop.h"

#include "log.h"
#include "stream.h"
#include "transport.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace dodiv {

namespace {

thread_local const Stream *t_serving = nullptr;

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

// One loop per four cores, at most four: a loop's share of the work is the
// network receive of its streams, small beside their decoding.
size_t loopCount()
{
    return std::clamp<size_t>(std::thread::hardware_concurrency() / 4, 1, 4);
}

} // namespace

struct IoLoop::Entry
{
    std::shared_ptr<Stream> stream; // null once it left the loop
    int fd = -1;
    uint32_t events = 0; // registered for the socket
    Clock::time_point due = Clock::time_point::max();
    bool readable = false;
    bool ready = false; // in this pass's list of streams to serve
};

IoLoop::IoLoop(int index)
    : m_index(index), m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev);
    m_thread = std::thread([this] { run(); });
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

IoLoop &IoLoop::pick()
{
    static std::mutex mutex;
    // Never destroyed: streams still running when the process ends keep
    // their loop, as they kept their own threads before.
    static auto *loops = new std::vector<std::unique_ptr<IoLoop>>();
    std::lock_guard lock(mutex);
    if (loops->empty()) {
        for (size_t i = 0; i < loopCount(); ++i)
            loops->push_back(std::make_unique<IoLoop>(int(i)));
    }
    return **std::min_element(loops->begin(), loops->end(), [](const auto &a, const auto &b) {
        return a->streamCount() < b->streamCount();
    });
}

const Stream *IoLoop::serving()
{
    return t_serving;
}

void IoLoop::add(std::shared_ptr<Stream> stream)
{
    ++m_count;
    {
        std::lock_guard lock(m_mutex);
        m_incoming.push_back(std::move(stream));
    }
    wakeLoop();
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
        debugLine("stream of %s cannot be watched (%d)", entry.stream->peer().c_str(), errno);
}

void IoLoop::forget(Entry &entry)
{
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.fd, nullptr);
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.stream->m_wakeFd, nullptr);
}

void IoLoop::adopt(Clock::time_point now)
{
    std::vector<std::shared_ptr<Stream>> incoming;
    {
        std::lock_guard lock(m_mutex);
        incoming.swap(m_incoming);
    }
    for (auto &stream : incoming) {
        auto entry = std::make_unique<Entry>();
        entry->stream = std::move(stream);
        entry->fd = entry->stream->m_link.transport().fd();
        entry->events = epollEvents(entry->stream->ioEvents());
        watch(*entry, EPOLL_CTL_ADD);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = uint64_t(reinterpret_cast<uintptr_t>(entry.get())) | WakeTag;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, entry->stream->m_wakeFd, &ev);
        // Its first round runs in this pass.
        entry->due = now;
        m_nextDue = now;
        m_entries.push_back(std::move(entry));
    }
}

bool IoLoop::serve(Entry &entry, Clock::time_point now)
{
    Stream &stream = *entry.stream;
    const bool readable = entry.readable;
    entry.readable = false;
    Stream::Round how;
    {
        std::lock_guard lock(stream.m_roundMutex);
        t_serving = &stream;
        how = stream.round(readable);
        if (how == Stream::Round::Going) {
            entry.due = stream.nextRound(now);
            const uint32_t wanted = epollEvents(stream.ioEvents());
            if (wanted != entry.events) {
                entry.events = wanted;
                watch(entry, EPOLL_CTL_MOD);
            }
        } else {
            forget(entry);
            stream.m_inLoop = false;
            stream.endRounds(how);
        }
        t_serving = nullptr;
    }
    if (how != Stream::Round::Going) {
        // The last reference may be this one: the stream ends here, outside
        // its lock.
        entry.stream.reset();
        --m_count;
        return false;
    }
    m_nextDue = std::min(m_nextDue, entry.due);
    return true;
}

void IoLoop::run()
{
    blockSigpipe();
    const std::string name = "dodiv-io" + std::to_string(m_index);
    pthread_setname_np(pthread_self(), name.c_str());
    std::vector<epoll_event> events(256);
    std::vector<Entry *> ready;
    while (!m_quit) {
        auto now = Clock::now();
        const int n = ::epoll_wait(m_epoll, events.data(), int(events.size()),
                                   msUntil(m_nextDue, now));
        if (n < 0 && errno != EINTR) {
            debugLine("stream IO loop %d failed (%d)", m_index, errno);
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
            if (!entry->stream)
                continue;
            if (data & WakeTag)
                entry->stream->drainWake();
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
            if (entry->stream)
                serve(*entry, now);
        }
        if (now >= m_nextDue) {
            m_nextDue = Clock::time_point::max();
            for (auto &entry : m_entries) {
                if (entry->stream && entry->due <= now)
                    serve(*entry, now);
                if (entry->stream)
                    m_nextDue = std::min(m_nextDue, entry->due);
            }
        }
        std::erase_if(m_entries, [](const auto &entry) { return !entry->stream; });
    }
}

} // namespace dodiv
