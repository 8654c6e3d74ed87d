#pragma once

// One login to one device: a thread that connects, logs in, serves the
// session and reconnects, reporting through the caller's callbacks.

#include "dodiv.h"
#include "library.h"
#include "link.h"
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
#include <thread>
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

class Connection : public std::enable_shared_from_this<Connection>
{
public:
    using Clock = std::chrono::steady_clock;

    Connection(ConnectParams params, Options options, bool tls);
    ~Connection();

    // Starts the login's thread. False when the connection has no wake-up
    // descriptor (the thread could then not be stopped in its waits) or no
    // thread can be made: the login does not run.
    bool start();
    // No callback of this connection runs after stop() returns (unless stop
    // is called from one of its own callbacks, which then ends the series).
    void stop();

    bool isOnline();
    bool deviceInfo(void *buffer, int size);
    std::optional<wire::ParamDescriptor> descriptor(uint32_t id);

    using Fill = std::function<void(wire::Writer &)>;
    // Sends a request and waits for its reply in the caller's thread; a set
    // cancel flag ends the wait early.
    std::optional<wire::Message> request(uint16_t kind, const Fill &fill, int timeoutMs = 0,
                                         const std::atomic<bool> *cancel = nullptr);
    // Sends a request whose reply is handed to done on this login's thread,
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

private:
    enum class Outcome { Online, Lost, KeepaliveLost, ConnectFailed, Refused, Fatal, Stopped };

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

    void run();
    Outcome attempt(int *code);
    Outcome handshake(int *code);
    Outcome serve();
    void handle(wire::Message &message);
    void expireReplies(Clock::time_point now);
    void failWaiters();
    void wake();
    void drainWake();
    bool sleepInterruptible(int ms);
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
    int m_wakeFd = -1;
    Link m_link;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::thread::id> m_ioThreadId{};

    std::mutex m_mutex;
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

    // IO thread only.
    std::string m_outbuf;
    Clock::time_point m_lastSend;
};

} // namespace dodiv
