#pragma once

// One login to one device: a thread that connects, logs in, serves the
// session and reconnects, reporting through the caller's callbacks.

#include "dodiv.h"
#include "library.h"
#include "transport.h"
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

    void start();
    // No callback of this connection runs after stop() returns (unless stop
    // is called from one of its own callbacks, which then ends the series).
    void stop();

    bool isOnline();
    bool deviceInfo(void *buffer, int size);
    std::optional<wire::ParamDescriptor> descriptor(uint32_t id);

    // Sends a request and waits for its reply in the caller's thread.
    std::optional<wire::Message>
    request(uint16_t kind, const std::function<void(wire::Writer &)> &fill, int timeoutMs = 0);
    // Status of a reply: TStatus, or Failed when absent.
    static uint32_t statusOf(const std::optional<wire::Message> &reply);

    void setAlarmSubscription(bool on);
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
    bool readMessage(wire::Message *out, int timeoutMs);
    bool sendNow(const std::string &frame, int timeoutMs);
    void handle(wire::Message &message);
    void expireReplies(Clock::time_point now);
    void failWaiters();
    void wake();
    void drainWake();
    bool sleepInterruptible(int ms);
    void emitStatus(int code);
    void emitData(int type, std::string_view data);
    void emitReply(const PendingReply &pending, std::string_view data);
    bool onIoThread() const;

    ConnectParams m_params;
    Options m_options;
    bool m_tls;
    std::string m_pinKey;
    Transport m_transport;
    wire::FrameReader m_reader;
    int m_wakeFd = -1;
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
    std::string m_info;
    std::vector<wire::ParamDescriptor> m_table;
    bool m_subscribed = false;

    // IO thread only.
    std::string m_outbuf;
    Clock::time_point m_lastSend;
};

} // namespace dodiv
