#include "launchedthread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <system_error>

namespace rodede {

struct LaunchedThread::State
{
    std::mutex mutex;
    std::unique_ptr<Body> body; // until its thread starts
    std::thread thread;         // once started
    bool started = false;
    bool cancelled = false; // joined before it started: it never starts
    bool detached = false;  // detached before it started
    bool paced = false;     // started under a Paced scope
};

namespace {

thread_local int t_pacedScopes = 0;

// One thread for the process, started with the first body and never ended:
// it waits for bodies and starts a thread for each, in the order handed on.
class Launcher
{
public:
    static Launcher &instance()
    {
        // Never destroyed: the launcher outlives every library thread.
        static Launcher *launcher = new Launcher;
        return *launcher;
    }

    void hand(std::shared_ptr<LaunchedThread::State> state)
    {
        {
            std::lock_guard lock(m_mutex);
            (state->paced ? m_paced : m_waiting).push_back(std::move(state));
        }
        m_wake.notify_one();
    }

    void hold(bool hold)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = hold;
        }
        m_wake.notify_one();
    }

private:
    Launcher()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "rodede-launch");
        using Clock = std::chrono::steady_clock;
        Clock::time_point nextPaced = Clock::now();
        for (;;) {
            std::shared_ptr<LaunchedThread::State> state;
            {
                std::unique_lock lock(m_mutex);
                for (;;) {
                    if (!m_held && !m_waiting.empty()) {
                        state = std::move(m_waiting.front());
                        m_waiting.pop_front();
                        break;
                    }
                    if (!m_held && !m_paced.empty() && Clock::now() >= nextPaced) {
                        state = std::move(m_paced.front());
                        m_paced.pop_front();
                        break;
                    }
                    if (!m_held && !m_paced.empty())
                        m_wake.wait_until(lock, nextPaced);
                    else
                        m_wake.wait(lock);
                }
            }
            // One joined before its turn takes no turn.
            if (launch(*state) && state->paced)
                nextPaced = Clock::now() + std::chrono::milliseconds(LaunchedThread::PacedGapMs);
        }
    }

    // Whether a thread started.
    static bool launch(LaunchedThread::State &state)
    {
        // The body is destroyed outside the lock whether it runs or not: it
        // may own the object that owns this thread, whose end detaches it.
        std::shared_ptr<LaunchedThread::Body> body;
        std::lock_guard lock(state.mutex);
        body = std::move(state.body);
        if (state.cancelled)
            return false;
        try {
            state.thread = std::thread([body] { body->run(); });
        } catch (const std::system_error &) {
            // No thread to be had: the body never runs, as if joined early.
            state.cancelled = true;
            return false;
        }
        state.started = true;
        if (state.detached)
            state.thread.detach();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // guarded by m_mutex
    std::deque<std::shared_ptr<LaunchedThread::State>> m_waiting; // started at once
    std::deque<std::shared_ptr<LaunchedThread::State>> m_paced;   // started PacedGapMs apart
    bool m_held = false;
};

} // namespace

LaunchedThread::LaunchedThread(std::unique_ptr<Body> body) : m_state(std::make_shared<State>())
{
    m_state->body = std::move(body);
    m_state->paced = t_pacedScopes > 0;
    Launcher::instance().hand(m_state);
}

LaunchedThread &LaunchedThread::operator=(LaunchedThread &&other) noexcept
{
    if (this != &other) {
        detach();
        m_state = std::move(other.m_state);
    }
    return *this;
}

LaunchedThread::~LaunchedThread()
{
    detach();
}

void LaunchedThread::join()
{
    const std::shared_ptr<State> state = std::move(m_state);
    if (!state)
        return;
    std::thread thread;
    std::unique_ptr<Body> dropped;
    {
        std::lock_guard lock(state->mutex);
        if (!state->started) {
            state->cancelled = true;
            dropped = std::move(state->body);
        } else {
            thread = std::move(state->thread);
        }
    }
    if (thread.joinable())
        thread.join();
}

void LaunchedThread::detach()
{
    const std::shared_ptr<State> state = std::move(m_state);
    if (!state)
        return;
    std::lock_guard lock(state->mutex);
    if (state->started) {
        if (state->thread.joinable())
            state->thread.detach();
    } else {
        state->detached = true;
    }
}

bool LaunchedThread::isCurrent() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->started && m_state->thread.get_id() == std::this_thread::get_id();
}

LaunchedThread::Paced::Paced()
{
    ++t_pacedScopes;
}

LaunchedThread::Paced::~Paced()
{
    --t_pacedScopes;
}

void LaunchedThread::holdLaunches(bool hold)
{
    Launcher::instance().hold(hold);
}

} // namespace rodede
