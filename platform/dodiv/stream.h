#pragma once

// One media stream of a login (preview, playback, download, upgrade, talk)
// on a connection of its own, opened with a one-time ticket that the login
// asks for: no password again, the same pinned certificate, and a stream
// that stalls never stalls the login's commands and alarms.
//
// A stream opens on a thread of its own. Its rounds (reading the device's
// messages, the callbacks, output, keep-alive and time-outs) then run on
// one of a few shared IO threads, or on its own thread for a kind whose
// callbacks may block (see ownThread()). stop() ends it; no callback runs
// after stop() returned, and a stop() from one of the stream's own
// callbacks returns at once.

#include "ioloop.h"
#include "library.h"
#include "link.h"
#include "liveness.h"
#include "wire.h"

#include "rodede/launchedthread.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dodiv {

class Connection;

class Stream : public Served, public std::enable_shared_from_this<Stream>
{
public:
    Stream(std::shared_ptr<Connection> login, uint32_t kind);
    ~Stream() override;

    // Opens the stream in the calling thread: ticket, connection and the
    // device's answer. False when the device refused (status then holds
    // its code, 0 when it never answered).
    bool open(uint32_t *status);
    // Runs the stream on its own thread; a stream not opened yet opens
    // there first and reports a failure through opened(false).
    void start();
    void stop();

    // Handles a device's byte stream of an opened stream without a socket
    // or a thread (fuzzing).
    void replay(const uint8_t *data, size_t size);

    // Bytes a stream connection reads at most in one round, so that a
    // device that sends without pause cannot starve stop and time-outs.
    static constexpr size_t ReadPerRound = 256 * 1024;

protected:
    // The fields of StreamOpen besides the ticket and the kind.
    virtual void fillOpen(wire::Writer &w) = 0;
    // The device accepted the stream; reply is its StreamReply.
    virtual void accepted(const wire::Message &reply) { (void)reply; }
    // An open on the stream's own thread failed.
    virtual void openFailed(uint32_t status) { (void)status; }
    // A message of the device; false when it was malformed (the stream then
    // ends through broken()).
    virtual bool handle(wire::Message &message) = 0;
    // Work between reads (flow control, time-outs); runs every round.
    virtual void tick(Clock::time_point now) { (void)now; }
    // The next time tick() needs to run; max() when none.
    virtual Clock::time_point nextTick() const { return Clock::time_point::max(); }
    // The connection broke, stopped answering or carried malformed data;
    // the stream ends after this.
    virtual void broken(bool timedOut) { (void)timedOut; }
    // Queues a message for the device; any thread.
    void send(std::string frame);
    // Bytes queued but not yet written (flow control of uploads).
    size_t pendingOutput() const;
    // Wakes the stream's thread (after state shared with callers changed).
    using Served::wake;
    // Whether the stream's rounds keep a thread of their own: for a kind
    // whose callbacks may block (disk writes, long uploads), which would
    // hold up every stream sharing its IO thread.
    virtual bool ownThread() const { return false; }
    // The stream in its lines of state ("live stream of channel 3"): every
    // reopening of the same stream shares them, so a stream that breaks
    // each time it opens says so once, and once more when it works again.
    virtual std::string what() const;
    // Whether a message handled shows that the stream works (again), for
    // its line of state: by default any; a video stream's once it carried
    // a picture the player can show, not a frame that only looks like one.
    virtual bool showsItWorks(const wire::Message &message) const
    {
        (void)message;
        return true;
    }
    // Ends the stream after this round without broken().
    void finish() { m_finished = true; }
    bool stopping() const { return m_stopping; }
    const std::atomic<bool> &stoppingFlag() const { return m_stopping; }
    const std::string &peer() const { return m_peer; }
    const Options &options() const { return m_options; }

private:
    void run();
    Round serveHere();
    void beginRounds();
    // One round: output, tick(), time-outs, then what the device sent when
    // readable.
    Round round(bool readable) override;
    Round readMessages(Clock::time_point now);
    bool flushOutput(Clock::time_point now);
    Clock::time_point nextRound(Clock::time_point now) const override;
    int ioFd() const override { return m_link.transport().fd(); }
    uint64_t ioGeneration() const override { return m_link.transport().generation(); }
    short ioEvents() const override;
    // After the last round: broken() for a failure not caused by stop().
    void endRounds(Round how) override;
    const std::string &servedName() const override { return m_peer; }
    bool inOwnCallback() const;
    // The key of the stream's lines of state (see what()).
    std::string stateKey() const { return m_peer + ' ' + what(); }

    std::shared_ptr<Connection> m_login;
    const uint32_t m_kind;
    const Options m_options;
    const std::string m_peer;
    Link m_link;
    bool m_opened = false;
    // The thread that opens the stream, and serves it too with ownThread().
    // Started by the launcher: the caller, often the window's thread, maps
    // no stack.
    rodede::LaunchedThread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::thread::id> m_threadId{};
    bool m_finished = false;
    bool m_timedOut = false;
    bool m_saidWorking = false; // the rounds' thread only

    std::mutex m_outMutex;
    std::vector<std::string> m_outQueue;
    std::atomic<size_t> m_outBytes{0}; // queued and not yet written
    // The thread of the rounds only.
    std::string m_outbuf;
    Liveness m_liveness{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    Clock::time_point m_lastSend{};
    wire::Message m_message; // reused: its buffers stay allocated
};

} // namespace dodiv
