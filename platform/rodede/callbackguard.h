#pragma once

// How the library calls the user's callbacks. rodede.h promises that no
// callback of an instance is running or made once the call that stops it has
// returned; and a callback may itself stop or destroy the instance it
// belongs to. Two small pieces keep both:
//
// - CallbackGate: every call of a user callback goes through the gate of its
//   instance. Closing the gate waits for a call that another thread is
//   making; closed from inside a callback (a recursive lock), the call that
//   closed it runs to its end and no other starts.
// - CallbackThread: a library thread that makes such calls. Stopping it
//   joins it; stopped from one of its own callbacks it cannot join itself,
//   so it is left to end on its own and holds its owner until it has, since
//   the caller may have dropped the last other reference. The library's
//   launcher starts it (launchedthread.h): the caller, often the window's
//   thread, maps no stack.

#include "launchedthread.h"

#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace rodede {

class CallbackGate
{
public:
    // Runs `call`, a call of a user callback, unless the gate is closed.
    template <typename F> void call(F &&call)
    {
        std::lock_guard running(m_running);
        if (!m_closed)
            std::forward<F>(call)();
    }

    // No callback from now on; returns once a call on another thread is done.
    void close()
    {
        std::lock_guard running(m_running);
        m_closed = true;
    }

private:
    std::recursive_mutex m_running; // held while a callback runs
    bool m_closed = false;          // guarded by m_running
};

class CallbackThread
{
public:
    CallbackThread() = default;
    CallbackThread(const CallbackThread &) = delete;
    CallbackThread &operator=(const CallbackThread &) = delete;
    // A thread left running here would end the process (std::terminate).
    ~CallbackThread() { stop(nullptr); }

    // Starts `body`. It begins once the thread is stored, so that a stop
    // made from its very first callback finds it.
    template <typename F> void start(F body)
    {
        std::lock_guard lock(m_handoff->mutex);
        m_thread = LaunchedThread([handoff = m_handoff, body = std::move(body)]() mutable {
            {
                std::lock_guard started(handoff->mutex);
            }
            body();
            // Stopped from its own callback: the owner's last reference may
            // end here, once nothing on this thread touches it any more.
            std::shared_ptr<void> owner;
            {
                std::lock_guard lock(handoff->mutex);
                owner = std::move(handoff->owner);
            }
        });
    }

    // Tells nothing to the body (it has a stop flag of its own); joins the
    // thread, or, called on the thread itself, lets it end on its own while
    // it holds `owner`.
    void stop(std::shared_ptr<void> owner)
    {
        LaunchedThread thread;
        bool own = false;
        {
            std::lock_guard lock(m_handoff->mutex);
            thread = std::move(m_thread);
            own = thread.isCurrent();
            if (own)
                m_handoff->owner = std::move(owner);
        }
        if (!thread.joinable())
            return;
        if (own)
            thread.detach();
        else
            thread.join();
    }

private:
    // Shared with the thread, which may outlive this object.
    struct Handoff
    {
        std::mutex mutex;
        std::shared_ptr<void> owner;
    };
    std::shared_ptr<Handoff> m_handoff = std::make_shared<Handoff>();
    LaunchedThread m_thread; // guarded by m_handoff->mutex
};

} // namespace rodede
