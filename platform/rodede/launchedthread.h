#pragma once

// A library thread that the library's launcher thread starts, not the
// caller. Starting a thread maps its stack and guard page under the
// process's address-space lock, which every thread that maps, unmaps or
// protects memory also takes; a window thread that opened dozens of players
// and streams at once (an alarm storm's popups and records) waited there
// behind the decoders for up to a third of a second. The caller hands the
// body on and goes on; the launcher starts its thread right after.
//
// Used as std::thread is: join() waits for the body's end, and a body not
// begun by then never begins; detach() lets it run on; isCurrent() tells the
// body's own thread, which must not join itself.

#include <memory>
#include <thread>
#include <utility>

namespace rodede {

class LaunchedThread
{
public:
    LaunchedThread() = default;
    template <typename F> explicit LaunchedThread(F body)
        : LaunchedThread(std::unique_ptr<Body>(new BodyOf<F>(std::move(body))))
    {}
    LaunchedThread(LaunchedThread &&other) noexcept = default;
    LaunchedThread &operator=(LaunchedThread &&other) noexcept;
    LaunchedThread(const LaunchedThread &) = delete;
    LaunchedThread &operator=(const LaunchedThread &) = delete;
    // One still joinable is detached.
    ~LaunchedThread();

    bool joinable() const { return bool(m_state); }
    void join();
    void detach();
    // The calling thread is this one's (its body runs on it).
    bool isCurrent() const;

    // While one lives, the threads this thread starts are paced: the
    // launcher starts them one after another, PacedGapMs apart, after any
    // unpaced one waiting. A thread's first tens of milliseconds (a
    // stream's opening, a decoder's first pictures) grow its heap step by
    // step under the address-space lock; an alarm storm's hundred players
    // and streams, started together, kept that lock queued for seconds, and
    // the window's thread waited in that queue whenever its own heap grew or
    // shrank (stalls of 300 to 450 ms). Spread out, each finds it free.
    class Paced
    {
    public:
        Paced();
        ~Paced();
        Paced(const Paced &) = delete;
        Paced &operator=(const Paced &) = delete;
    };
    static constexpr int PacedGapMs = 8;

    // Tests: while held, bodies are handed on but no thread starts.
    static void holdLaunches(bool hold);

    struct State;
    struct Body
    {
        virtual ~Body() = default;
        virtual void run() = 0;
    };
    template <typename F> struct BodyOf final : Body
    {
        explicit BodyOf(F f) : body(std::move(f)) {}
        void run() override { body(); }
        F body;
    };

private:
    explicit LaunchedThread(std::unique_ptr<Body> body);

    std::shared_ptr<State> m_state;
};

} // namespace rodede
