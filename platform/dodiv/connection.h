#pragma once

// One login to one device: it connects, logs in, serves the session and
// reconnects, reporting through the caller's callbacks. All of it runs as
// rounds on one of the logins' IO loops (ioloop.h), never waiting: a connect
// or a handshake in progress, a reconnection pause, a wait for a handshake
// place, each is a state that the next round takes up, when the socket is
// ready, the time has come or the login was woken.

#include "dodiv.h"
#include "handshakegate.h"
#include "ioloop.h"
#include "library.h"
#include "link.h"
#include "liveness.h"
#include "pacing.h"
#include "wire.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dodiv {

struct ConnectParams
{
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password; // kept for reconnection only; never logged
    bool reconnect = true;
    int addressKind = 0;
    uint8_t strictLogin = 0;
    uint8_t loginMode = 0;
    void *userData = nullptr;
    DODivAlarmCallback alarmCallback = nullptr;
    DODivStatusCallback statusCallback = nullptr;
};

class Connection : public Served, public std::enable_shared_from_this<Connection>
{
public:
    Connection(ConnectParams params, Options options, bool tls);
    ~Connection() override;

    // Hands the login to an IO loop. False when the connection has no
    // wake-up descriptor (it could then not be stopped or given requests)
    // or the loops could not be started: the login does not run.
    bool start();
    // No callback of this connection runs after stop() returns (unless stop
    // is called from one of its own callbacks, which then ends the series).
    void stop();

    bool isOnline();
    bool deviceInfo(void *buffer, int size);
    std::optional<wire::ParamDescriptor> descriptor(uint32_t id);

    using Fill = std::function<void(wire::Writer &)>;
    // Sends a request and waits for its reply in the caller's thread; a set
    // cancel flag ends the wait early. Refused on the logins' loops, where
    // the wait would hold up every login the loop serves.
    std::optional<wire::Message> request(uint16_t kind, const Fill &fill, int timeoutMs = 0,
                                         const std::atomic<bool> *cancel = nullptr);
    // Sends a request whose reply is handed to done on this login's loop,
    // or nullptr once when none came within the time-out or the session was
    // lost. False when it was not sent (done is then never called); nothing
    // is called after stop() returned.
    using Done = std::function<void(const wire::Message *reply)>;
    bool requestAsync(uint16_t kind, const Fill &fill, int timeoutMs, Done done);

    const std::string &host() const { return m_params.host; }
    uint16_t port() const { return m_params.port; }
    bool tls() const { return m_tls; }
    const std::string &pinKey() const { return m_pinKey; }
    const Options &options() const { return m_options; }
    // Status of a reply: TStatus, or Failed when absent.
    static uint32_t statusOf(const std::optional<wire::Message> &reply);
    static uint32_t statusOf(const wire::Message &reply);

    void setAlarmSubscription(bool on);
    // Queues a request without waiting for its reply, which is dropped when
    // it comes. False when not online.
    bool post(uint16_t kind, const Fill &fill);
    // Remembers the subscription and, when online, posts its request.
    void subscribeAlarmsNoWait(bool on);
    int remoteTest(const DODivRemoteCommand &command);
    // Handles a device's byte stream without a socket (fuzzing).
    void replay(const uint8_t *data, size_t size);
    // Attempts since the reconnection pauses last started again (at the
    // start or after a session that held), as of the last loss.
    int pacedAttempts() const { return m_pacedAttempts; }

private:
    enum class Outcome { Online, Lost, KeepaliveLost, ConnectFailed, Refused, Fatal, Stopped };
    // Where an attempt stands.
    enum class Phase {
        Paused,     // until m_due, before the next attempt
        Connecting, // the TCP connection, until m_due
        InLine,     // for a handshake place, with no connection
        Securing,   // the TLS handshake, until m_due
        Greeting,   // for the device's greeting, until m_due
        LoggingIn,  // the login and its reply, until m_due
        Online,
    };

    struct Waiter
    {
        uint16_t replyKind = 0; // the only reply kind (besides Error) that completes it
        bool done = false;
        bool failed = false;
        wire::Message reply;
    };
    struct AsyncReply
    {
        uint16_t replyKind;
        Clock::time_point deadline;
        Done done;
    };
    struct PendingReply
    {
        uint32_t command;
        DODivRemoteReplyCallback callback;
        void *user;
        Clock::time_point deadline;
    };

    Round round(bool readable) override;
    Clock::time_point nextRound(Clock::time_point now) const override;
    int ioFd() const override { return m_link.transport().fd(); }
    uint64_t ioGeneration() const override { return m_link.transport().generation(); }
    short ioEvents() const override;
    void endRounds(Round how) override;
    const std::string &servedName() const override { return m_pinKey; }

    // Takes the attempt as far as it goes now; an outcome once it ended.
    std::optional<Outcome> advance(bool readable, Clock::time_point now);
    std::optional<Outcome> startConnect(Clock::time_point now);
    std::optional<Outcome> connecting(Clock::time_point now);
    std::optional<Outcome> secure(Clock::time_point now);
    // The greeting, then the login and its reply.
    std::optional<Outcome> exchange(Clock::time_point now);
    std::optional<Outcome> greeted(const wire::Message &hello);
    std::optional<Outcome> loggedIn(const wire::Message &reply, Clock::time_point now);
    std::optional<Outcome> serveRound(bool readable, Clock::time_point now);
    // Handles the complete messages the reader holds; the session's end
    // when one is malformed or a stop came meanwhile.
    std::optional<Outcome> handleReceived(bool *completed);
    // Writes what it can of m_outbuf; false when the connection closed.
    bool flush(Clock::time_point now);
    // Reads what the socket has (a bounded number of reads); false when the
    // device closed the connection.
    bool readAvailable();
    // After an attempt ended: the callbacks (a refusal's code is
    // m_lastCode) and the pause before the next; false when the login gives
    // up.
    bool settle(Outcome outcome, Clock::time_point now);
    // Fails what waited on the session that ended.
    void endSession();
    void releaseGate();
    std::optional<Outcome> unreachable(const std::string &error);

    void handle(wire::Message &message);
    void expireReplies(Clock::time_point now);
    void failWaiters();
    void emitStatus(int code);
    void emitData(int type, std::string_view data);
    void emitReply(const PendingReply &pending, std::string_view data);
    bool handleAsync(wire::Message &message);
    uint32_t nextSeqLocked();
    bool onIoThread() const;

    ConnectParams m_params;
    Options m_options;
    bool m_tls;
    std::string m_pinKey;
    Link m_link;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_pacedAttempts{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_online = false;
    uint64_t m_generation = 0;
    uint32_t m_nextSeq = 1;
    std::vector<std::string> m_queue;
    std::map<uint32_t, std::shared_ptr<Waiter>> m_waiters;
    std::map<uint32_t, PendingReply> m_replies; // by request sequence
    std::map<uint32_t, AsyncReply> m_asyncs;    // by request sequence
    std::string m_info;
    std::vector<wire::ParamDescriptor> m_table;
    bool m_subscribed = false;

    // The loop's rounds only (and stop() once they ended).
    bool m_begun = false;
    Phase m_phase = Phase::Paused;
    Clock::time_point m_due{};
    Pacing m_pacing;
    int m_failed = 0;
    int m_refused = 0;
    int m_lastCode = 0; // the status of the last refusal or fatal end
    bool m_holdsPlace = false;
    std::shared_ptr<HandshakeGate::Ticket> m_ticket;
    std::string m_outbuf;
    Clock::time_point m_lastSend;
    Liveness m_liveness{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
};

} // namespace dodiv
