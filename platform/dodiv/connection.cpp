#include "connection.h"

#include "auth.h"
#include "handshakegate.h"
#include "liveness.h"
#include "log.h"
#include "pacing.h"
#include "replies.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace dodiv {

using namespace std::chrono;

namespace {

constexpr uint32_t ProtocolVersion = 1;
constexpr size_t InfoSize = sizeof(DODivDeviceInfo);

bool isReplyKind(uint16_t kind)
{
    return kind == wire::ParamReply || kind == wire::Result || kind == wire::RecordReply ||
           kind == wire::LogReply || kind == wire::Error;
}

// What a caller receives when a remote command got no answer in time.
std::string timeoutReply()
{
    std::string block(64, '\0');
    wire::writeU32(block.data(), DODIV_REPLY_TIMEOUT);
    std::memcpy(block.data() + 4, "Timeout", 7);
    wire::writeU32(block.data() + 36, 0xffffffffu);
    return block;
}

} // namespace

Connection::Connection(ConnectParams params, Options options, bool tls)
    : m_params(std::move(params)), m_options(options), m_tls(tls),
      m_pinKey(m_params.host + ":" + std::to_string(m_params.port)),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_link(m_wakeFd)
{
}

Connection::~Connection()
{
    if (m_thread.joinable())
        m_thread.detach();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool Connection::start()
{
    if (m_wakeFd < 0)
        return false;
    auto self = shared_from_this();
    try {
        m_thread = std::thread([self] { self->run(); });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

bool Connection::onIoThread() const
{
    return std::this_thread::get_id() == m_ioThreadId.load();
}

void Connection::stop()
{
    m_stopping = true;
    wake();
    HandshakeGate::instance().wakeAll();
    {
        std::lock_guard lock(m_mutex);
        m_online = false;
        failWaiters();
    }
    if (!m_thread.joinable())
        return;
    if (onIoThread())
        m_thread.detach(); // stopped from its own callback: the thread ends after it
    else
        m_thread.join();
}

void Connection::wake()
{
    const uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

void Connection::drainWake()
{
    uint64_t value;
    while (::read(m_wakeFd, &value, sizeof value) > 0) {
    }
}

bool Connection::sleepInterruptible(int ms)
{
    const auto deadline = Clock::now() + milliseconds(ms);
    while (!m_stopping) {
        const int left = msUntil(deadline, Clock::now());
        if (left == 0)
            return true;
        pollfd fd{m_wakeFd, POLLIN, 0};
        if (::poll(&fd, 1, left) > 0)
            drainWake();
    }
    return false;
}

void Connection::emitStatus(int code)
{
    if (!m_stopping && m_params.statusCallback)
        m_params.statusCallback(code, m_params.userData);
}

void Connection::emitData(int type, std::string_view data)
{
    if (!m_stopping && m_params.alarmCallback)
        m_params.alarmCallback(type, data.empty() ? nullptr : data.data(), int(data.size()),
                               m_params.userData);
}

void Connection::emitReply(const PendingReply &pending, std::string_view data)
{
    if (!m_stopping && pending.callback)
        pending.callback(int(pending.command), data.data(), int(data.size()), pending.user);
}

void Connection::run()
{
    blockSigpipe();
    m_ioThreadId = std::this_thread::get_id();
    if (m_params.addressKind != 0) {
        debugLine("address kind %d is not supported", m_params.addressKind);
        emitStatus(DODIV_STATUS_GIVEN_UP);
        return;
    }
    int failed = 0;
    int refused = 0;
    Pacing pacing(m_options.reconnectMs);
    pacing.next(); // the first attempt is this one
    while (!m_stopping) {
        int code = 0;
        const Outcome outcome = attempt(&code);
        if (m_stopping)
            break;
        bool giveUp = false;
        switch (outcome) {
        case Outcome::Lost:
        case Outcome::KeepaliveLost:
            emitStatus(outcome == Outcome::Lost ? DODIV_STATUS_LOST : DODIV_STATUS_KEEPALIVE_LOST);
            stateLine(m_pinKey.c_str(), "lost", "connection to %s lost; reconnecting",
                      m_pinKey.c_str());
            failed = refused = 0;
            pacing.reset();
            giveUp = !m_params.reconnect;
            break;
        case Outcome::ConnectFailed:
            ++failed;
            giveUp = !m_params.reconnect ||
                     (m_options.reconnectTries > 0 && failed >= m_options.reconnectTries);
            break;
        case Outcome::Refused:
            emitStatus(code);
            ++refused;
            giveUp = !m_params.reconnect ||
                     (m_options.loginRetries > 0 && refused >= m_options.loginRetries);
            break;
        case Outcome::Fatal:
            emitStatus(code);
            giveUp = true;
            break;
        case Outcome::Stopped:
        case Outcome::Online:
            return;
        }
        if (giveUp) {
            emitStatus(DODIV_STATUS_GIVEN_UP);
            break;
        }
        if (!sleepInterruptible(pacing.next()))
            break;
        // A wake-up that came before this attempt (a request queued while
        // the session was lost) must not cut its connection short.
        drainWake();
    }
    m_link.transport().close();
}

Connection::Outcome Connection::attempt(int *code)
{
    m_link.close();
    m_outbuf.clear();
    std::string error;
    // The TCP connection; the attempt's outcome when it was not made.
    const auto notConnected = [&]() -> std::optional<Outcome> {
        if (m_link.connect(m_params.host, m_params.port, m_options.connectTimeoutMs, &error))
            return std::nullopt;
        if (m_stopping)
            return Outcome::Stopped;
        stateLine(m_pinKey.c_str(), "unreachable", "connection to %s failed: %s; retrying",
                  m_pinKey.c_str(), error.c_str());
        return Outcome::ConnectFailed;
    };
    if (const std::optional<Outcome> failed = notConnected())
        return *failed;
    // The handshake's time-out runs from its place on. With none free the
    // login waits in line without its connection, which a device drops when
    // nothing is said on it for long (and a bounded wait with it made the
    // last in a long line fail and wait out the reconnection pause), then
    // connects again: reached a moment ago, the device answers at once.
    std::optional<HandshakeGate::Place> place;
    place.emplace(milliseconds(0), m_stopping);
    if (!*place) {
        m_link.close();
        do
            place.emplace(hours(1), m_stopping);
        while (!*place && !m_stopping);
        if (m_stopping)
            return Outcome::Stopped;
        if (const std::optional<Outcome> failed = notConnected())
            return *failed;
    }
    const Link::Dialed dialed =
        m_link.secure(m_tls, m_options.connectTimeoutMs, m_pinKey, &error);
    if (m_stopping)
        return Outcome::Stopped;
    if (dialed == Link::Dialed::PinChanged) {
        debugLine("certificate of %s differs from the pinned one; login refused: delete and add "
                  "the device again to trust its new certificate",
                  m_pinKey.c_str());
        *code = DODIV_STATUS_CERT_CHANGED;
        return Outcome::Fatal;
    }
    if (dialed != Link::Dialed::Ok) {
        stateLine(m_pinKey.c_str(), "unreachable", "connection to %s failed: %s; retrying",
                  m_pinKey.c_str(), error.c_str());
        return Outcome::ConnectFailed;
    }
    const Outcome shaken = handshake(code);
    place.reset();
    if (shaken != Outcome::Online)
        return shaken;

    {
        std::lock_guard lock(m_mutex);
        m_online = true;
        ++m_generation;
        if (m_subscribed) {
            wire::Writer w(wire::AlarmSubscribe, 0);
            w.u32(wire::TOn, 1);
            m_queue.push_back(w.finish());
        }
    }
    stateLine(m_pinKey.c_str(), "ok", "%s online again", m_pinKey.c_str());
    emitStatus(DODIV_STATUS_ONLINE);
    const Outcome served = serve();
    std::vector<PendingReply> orphaned;
    std::vector<AsyncReply> orphanedAsyncs;
    {
        std::lock_guard lock(m_mutex);
        m_online = false;
        for (auto &[seq, async] : m_asyncs)
            orphanedAsyncs.push_back(std::move(async));
        m_asyncs.clear();
        // Requests not yet sent are reported as failed; sent on the next
        // session they would still take effect.
        m_queue.clear();
        // Only the lost session could have answered the acknowledged remote
        // commands. Those still waiting for their acknowledgement fail, and
        // their callers drop them.
        for (auto it = m_replies.begin(); it != m_replies.end();) {
            if (m_waiters.count(it->first)) {
                ++it;
            } else {
                orphaned.push_back(it->second);
                it = m_replies.erase(it);
            }
        }
        failWaiters();
    }
    m_link.transport().close();
    if (!orphaned.empty()) {
        const std::string block = timeoutReply();
        for (const PendingReply &p : orphaned)
            emitReply(p, block);
    }
    for (const AsyncReply &a : orphanedAsyncs) {
        if (!m_stopping)
            a.done(nullptr);
    }
    return served;
}

// Reads the greeting, proves the password and takes the login reply.
Connection::Outcome Connection::handshake(int *code)
{
    *code = 0;
    const auto failed = [this] { return m_stopping ? Outcome::Stopped : Outcome::ConnectFailed; };
    wire::Message hello;
    if (!m_link.readMessage(&hello, m_options.connectTimeoutMs, m_pinKey.c_str()))
        return failed();
    if (hello.kind == wire::Error) {
        // The device turned the session down before greeting, such as a
        // plain session to a device that requires TLS.
        debugLine("%s refused the session", m_pinKey.c_str());
        *code = DODIV_STATUS_REFUSED;
        return Outcome::Refused;
    }
    if (hello.kind != wire::Hello) {
        debugLine("%s sent message %u instead of a greeting", m_pinKey.c_str(), hello.kind);
        return failed();
    }
    const uint32_t vmin = hello.u32Or(wire::TVersionMin, 0);
    const uint32_t vmax = hello.u32Or(wire::TVersionMax, 0);
    if (vmin > ProtocolVersion || vmax < ProtocolVersion) {
        debugLine("%s speaks protocol versions %u to %u only", m_pinKey.c_str(), vmin, vmax);
        *code = DODIV_STATUS_UNSUPPORTED;
        return Outcome::Fatal;
    }
    const std::string_view nonce = hello.bytes(wire::TNonce);
    if (nonce.size() != auth::NonceSize) {
        debugLine("%s sent a malformed greeting", m_pinKey.c_str());
        return failed();
    }
    const std::string clientNonce = auth::randomBytes(auth::NonceSize);
    const std::string proof =
        auth::loginProof(m_params.password, nonce, clientNonce, m_params.user);
    wire::Writer login(wire::Login, 0);
    login.u32(wire::TVersionMax, ProtocolVersion)
        .text(wire::TUser, m_params.user)
        .bytes(wire::TClientNonce, clientNonce)
        .bytes(wire::TProof, proof)
        .u32(wire::TLoginMode, uint32_t(m_params.strictLogin) << 8 | m_params.loginMode);
    if (!m_link.sendNow(login.finish(), m_options.requestTimeoutMs))
        return failed();
    wire::Message reply;
    if (!m_link.readMessage(&reply, m_options.requestTimeoutMs, m_pinKey.c_str()))
        return failed();
    auto accepted = parseLoginReply(reply);
    if (!accepted) {
        debugLine("%s sent a malformed login reply (message %u)", m_pinKey.c_str(), reply.kind);
        return failed();
    }
    if (accepted->status != 0) {
        *code = int(accepted->status);
        return Outcome::Refused;
    }
    std::lock_guard lock(m_mutex);
    m_info = std::move(accepted->info);
    m_table = std::move(accepted->table);
    return Outcome::Online;
}

Connection::Outcome Connection::serve()
{
    m_lastSend = Clock::now();
    const auto keepalive = milliseconds(m_options.keepaliveMs);
    Liveness liveness(3 * keepalive, milliseconds(m_options.frameTimeoutMs));
    liveness.reset(m_lastSend);
    // Handles the complete messages the reader holds; the session's end
    // when one is malformed or a stop came meanwhile.
    const auto handleReceived = [this](bool *completed) -> std::optional<Outcome> {
        wire::Message message;
        wire::FrameReader::Result r;
        while ((r = m_link.reader().next(&message)) == wire::FrameReader::Ok) {
            *completed = true;
            handle(message);
            if (m_stopping)
                return Outcome::Stopped;
        }
        if (r == wire::FrameReader::Bad) {
            debugLine("malformed frame from %s (%s); closing", m_pinKey.c_str(),
                      m_link.reader().error());
            return Outcome::Lost;
        }
        return std::nullopt;
    };
    // What came in the login reply's read (a device may push at once) is
    // not seen by poll again.
    bool completed = false;
    if (const std::optional<Outcome> end = handleReceived(&completed))
        return *end;
    char buffer[65536];
    for (;;) {
        if (m_stopping)
            return Outcome::Stopped;
        {
            std::lock_guard lock(m_mutex);
            for (std::string &frame : m_queue)
                m_outbuf += frame;
            m_queue.clear();
        }
        auto now = Clock::now();
        if (liveness.expired(now)) {
            debugLine(liveness.frameTooSlow(now) ? "%s did not finish a frame in time"
                                                 : "%s stopped answering",
                      m_pinKey.c_str());
            return Outcome::KeepaliveLost;
        }
        if (m_outbuf.empty() && now - m_lastSend >= keepalive)
            m_outbuf = wire::Writer(wire::Ping, 0).finish();

        int timeout = msUntil(liveness.deadline(), now);
        // With output waiting no ping is due: poll wakes when the socket
        // takes more, and a past ping time would make it spin.
        if (m_outbuf.empty())
            timeout = std::min(timeout, msUntil(m_lastSend + keepalive, now));
        {
            std::lock_guard lock(m_mutex);
            for (const auto &[seq, pending] : m_replies)
                timeout = std::min(timeout, msUntil(pending.deadline, now));
            for (const auto &[seq, async] : m_asyncs)
                timeout = std::min(timeout, msUntil(async.deadline, now));
        }
        if (m_link.transport().hasBuffered())
            timeout = 0;
        pollfd fds[2] = {{m_link.transport().fd(), m_link.transport().pollEvents(!m_outbuf.empty()), 0},
                         {m_wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, timeout);
        if (n < 0 && errno != EINTR)
            return Outcome::Lost;
        if (fds[1].revents & POLLIN)
            drainWake();
        if (m_stopping)
            return Outcome::Stopped;
        now = Clock::now();

        while (!m_outbuf.empty()) {
            size_t written = 0;
            const auto io = m_link.transport().write(m_outbuf.data(), m_outbuf.size(), &written);
            if (io == Transport::Io::Closed)
                return Outcome::Lost;
            if (written) {
                m_outbuf.erase(0, written);
                m_lastSend = now;
            }
            if (io == Transport::Io::WouldBlock)
                break;
        }

        if (fds[0].revents || m_link.transport().hasBuffered()) {
            // A bounded number of reads per round keeps a chatty device
            // from starving time-outs and stop requests.
            // What came before the device closed the session (such as a last
            // notice) is still handled.
            bool closed = false;
            for (int i = 0; i < 16; ++i) {
                size_t got = 0;
                const auto io = m_link.transport().read(buffer, sizeof buffer, &got);
                if (io == Transport::Io::Closed) {
                    closed = true;
                    break;
                }
                if (io == Transport::Io::WouldBlock)
                    break;
                m_link.reader().append(buffer, got);
            }
            completed = false;
            if (const std::optional<Outcome> end = handleReceived(&completed))
                return *end;
            if (closed)
                return Outcome::Lost;
            liveness.update(now, completed, m_link.reader().buffered() > 0);
        }
        expireReplies(now);
    }
}

void Connection::handle(wire::Message &message)
{
    switch (message.kind) {
    case wire::Pong:
    case wire::Ping:
        return;
    case wire::PushData: {
        const auto type = message.u32(wire::TType);
        if (!type) {
            debugLine("data push without type from %s dropped", m_pinKey.c_str());
            return;
        }
        emitData(int(*type), message.bytes(wire::TData));
        return;
    }
    case wire::PushNotice: {
        const auto code = message.u32(wire::TCode);
        // Only notices may come this way; a device cannot fake a login state.
        if (!code || !((*code >= 200 && *code <= 207) || (*code >= 300 && *code <= 399))) {
            debugLine("notice push from %s dropped", m_pinKey.c_str());
            return;
        }
        emitStatus(int(*code));
        return;
    }
    case wire::PushRemoteReply: {
        std::optional<PendingReply> pending;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_replies.find(message.seq);
            if (it != m_replies.end() && message.u32Or(wire::TCommand, ~0u) == it->second.command) {
                pending = it->second;
                m_replies.erase(it);
            }
        }
        if (!pending) {
            debugLine("unexpected remote reply from %s dropped", m_pinKey.c_str());
            return;
        }
        emitReply(*pending, message.bytes(wire::TData));
        return;
    }
    default:
        break;
    }
    if (isReplyKind(message.kind) && message.seq != 0 && handleAsync(message))
        return;
    if (isReplyKind(message.kind) && message.seq != 0) {
        std::lock_guard lock(m_mutex);
        auto it = m_waiters.find(message.seq);
        if (it != m_waiters.end() && message.kind != wire::Error &&
            message.kind != it->second->replyKind) {
            // Left waiting: the request then times out as if unanswered.
            debugLine("reply %u from %s does not answer its request; dropped", message.kind,
                      m_pinKey.c_str());
            return;
        }
        if (it != m_waiters.end()) {
            it->second->reply = std::move(message);
            it->second->done = true;
            m_waiters.erase(it);
            m_cv.notify_all();
        }
        return;
    }
    debugLine("unexpected message %u from %s dropped", message.kind, m_pinKey.c_str());
}

bool Connection::handleAsync(wire::Message &message)
{
    Done done;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_asyncs.find(message.seq);
        if (it == m_asyncs.end())
            return false;
        if (message.kind != wire::Error && message.kind != it->second.replyKind) {
            debugLine("reply %u from %s does not answer its request; dropped", message.kind,
                      m_pinKey.c_str());
            return true;
        }
        done = std::move(it->second.done);
        m_asyncs.erase(it);
    }
    if (!m_stopping)
        done(&message);
    return true;
}

void Connection::expireReplies(Clock::time_point now)
{
    std::vector<PendingReply> expired;
    std::vector<Done> expiredAsyncs;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_asyncs.begin(); it != m_asyncs.end();) {
            if (it->second.deadline <= now) {
                expiredAsyncs.push_back(std::move(it->second.done));
                it = m_asyncs.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m_replies.begin(); it != m_replies.end();) {
            if (it->second.deadline <= now) {
                expired.push_back(it->second);
                it = m_replies.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Done &done : expiredAsyncs) {
        if (!m_stopping)
            done(nullptr);
    }
    if (expired.empty())
        return;
    const std::string block = timeoutReply();
    for (const PendingReply &p : expired)
        emitReply(p, block);
}

void Connection::failWaiters()
{
    for (auto &[seq, waiter] : m_waiters)
        waiter->failed = true;
    m_waiters.clear();
    m_cv.notify_all();
}

bool Connection::isOnline()
{
    std::lock_guard lock(m_mutex);
    return m_online;
}

bool Connection::deviceInfo(void *buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    std::lock_guard lock(m_mutex);
    if (!m_online || m_info.size() != InfoSize)
        return false;
    std::memcpy(buffer, m_info.data(), std::min(size_t(size), InfoSize));
    return true;
}

std::optional<wire::ParamDescriptor> Connection::descriptor(uint32_t id)
{
    std::lock_guard lock(m_mutex);
    for (const auto &d : m_table) {
        if (d.id == id)
            return d;
    }
    return std::nullopt;
}

uint32_t Connection::nextSeqLocked()
{
    const uint32_t seq = m_nextSeq++;
    if (m_nextSeq == 0)
        m_nextSeq = 1;
    return seq;
}

std::optional<wire::Message> Connection::request(uint16_t kind, const Fill &fill, int timeoutMs,
                                                 const std::atomic<bool> *cancel)
{
    // The IO thread would wait for a reply that only it can read.
    if (onIoThread())
        return std::nullopt;
    auto waiter = std::make_shared<Waiter>();
    uint32_t seq;
    {
        std::lock_guard lock(m_mutex);
        if (!m_online || m_stopping)
            return std::nullopt;
        seq = nextSeqLocked();
        wire::Writer w(kind, seq);
        fill(w);
        std::string frame = w.finish();
        if (frame.empty())
            return std::nullopt;
        waiter->replyKind = wire::replyKindOf(kind);
        m_waiters[seq] = waiter;
        m_queue.push_back(std::move(frame));
    }
    wake();
    const auto deadline =
        Clock::now() + milliseconds(timeoutMs > 0 ? timeoutMs : m_options.requestTimeoutMs);
    std::unique_lock lock(m_mutex);
    const auto answered = [&] { return waiter->done || waiter->failed; };
    if (!cancel) {
        m_cv.wait_until(lock, deadline, answered);
    } else {
        // Nobody signals the condition for a cancel: look now and then.
        while (!answered() && !*cancel && Clock::now() < deadline)
            m_cv.wait_for(lock, milliseconds(20), answered);
    }
    m_waiters.erase(seq);
    if (!waiter->done)
        return std::nullopt;
    return std::move(waiter->reply);
}

bool Connection::requestAsync(uint16_t kind, const Fill &fill, int timeoutMs, Done done)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_online || m_stopping)
            return false;
        const uint32_t seq = nextSeqLocked();
        wire::Writer w(kind, seq);
        fill(w);
        std::string frame = w.finish();
        if (frame.empty())
            return false;
        m_asyncs[seq] = AsyncReply{wire::replyKindOf(kind),
                                   Clock::now() + milliseconds(timeoutMs > 0
                                                                   ? timeoutMs
                                                                   : m_options.requestTimeoutMs),
                                   std::move(done)};
        m_queue.push_back(std::move(frame));
    }
    wake();
    return true;
}

uint32_t Connection::statusOf(const std::optional<wire::Message> &reply)
{
    return reply ? statusOf(*reply) : uint32_t(wire::Failed);
}

uint32_t Connection::statusOf(const wire::Message &reply)
{
    if (reply.kind == wire::Error)
        return wire::Failed;
    return reply.u32Or(wire::TStatus, wire::Failed);
}

void Connection::setAlarmSubscription(bool on)
{
    std::lock_guard lock(m_mutex);
    m_subscribed = on;
}

bool Connection::post(uint16_t kind, const Fill &fill)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_online || m_stopping)
            return false;
        // A sequence number no waiter holds: the reply is dropped quietly.
        wire::Writer w(kind, nextSeqLocked());
        fill(w);
        std::string frame = w.finish();
        if (frame.empty())
            return false;
        m_queue.push_back(std::move(frame));
    }
    wake();
    return true;
}

void Connection::subscribeAlarmsNoWait(bool on)
{
    // Sent when the login is online again if it is not now.
    setAlarmSubscription(on);
    post(wire::AlarmSubscribe, [on](wire::Writer &w) { w.u32(wire::TOn, on ? 1 : 0); });
}

int Connection::remoteTest(const DODivRemoteCommand &command)
{
    if (onIoThread())
        return 0;
    if (command.size < 0 || command.size > int(wire::MaxPayload / 2) ||
        (command.size > 0 && !command.data))
        return 0;
    const int replyTimeout = command.timeout_ms > 0 ? command.timeout_ms : m_options.replyTimeoutMs;
    auto waiter = std::make_shared<Waiter>();
    uint32_t seq;
    {
        std::lock_guard lock(m_mutex);
        if (!m_online || m_stopping)
            return 0;
        seq = nextSeqLocked();
        wire::Writer w(wire::RemoteTest, seq);
        w.u32(wire::TCommand, command.command & 0xffff)
            .bytes(wire::TData, command.data, size_t(command.size))
            .u32(wire::TTimeout, uint32_t(replyTimeout));
        std::string frame = w.finish();
        if (frame.empty())
            return 0;
        // Registered before sending: the reply may follow the acknowledgement
        // before this thread wakes up.
        m_replies[seq] = PendingReply{command.command & 0xffff, command.reply_callback,
                                      command.user, Clock::now() + milliseconds(replyTimeout)};
        waiter->replyKind = wire::replyKindOf(wire::RemoteTest);
        m_waiters[seq] = waiter;
        m_queue.push_back(std::move(frame));
    }
    wake();
    const auto deadline = Clock::now() + milliseconds(m_options.requestTimeoutMs);
    std::unique_lock lock(m_mutex);
    m_cv.wait_until(lock, deadline, [&] { return waiter->done || waiter->failed; });
    m_waiters.erase(seq);
    const uint32_t status =
        waiter->done ? waiter->reply.u32Or(wire::TStatus, wire::Failed) : uint32_t(wire::Failed);
    if (status == wire::Ok)
        return 1;
    m_replies.erase(seq);
    return status == wire::Refused ? DODIV_REMOTE_REFUSED : 0;
}

void replayDeviceStream(const uint8_t *data, size_t size)
{
    ConnectParams params;
    params.host = "fuzz";
    params.statusCallback = [](int, void *) {};
    params.alarmCallback = [](int, const void *, int, void *) {};
    Connection connection(params, Options(), false);
    connection.replay(data, size);
}

void Connection::replay(const uint8_t *data, size_t size)
{
    // As serve() reads a session, and as the handshake and queries check
    // what they receive.
    m_online = true;
    m_replies[7] = PendingReply{301, [](int, const void *, int, void *) {}, nullptr, Clock::now()};
    m_link.reader().append(data, size);
    wire::Message message;
    while (m_link.reader().next(&message) == wire::FrameReader::Ok) {
        parseLoginReply(message);
        checkParamReply(message, 272, 0);
        checkParamReply(message, 0, 16);
        DODivSearchRecord record;
        parseSearchReply(message, message.bytes(wire::TNonce), &record);
        handle(message);
    }
    expireReplies(Clock::now());
}

} // namespace dodiv
