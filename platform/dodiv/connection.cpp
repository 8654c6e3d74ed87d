/*
 * Holds one login to a device: it connects, secures the link, proves the password, serves the
 * session and, after a loss, begins again with pauses. The I/O loop calls round(), where advance()
 * moves the state in m_phase as far as it goes without blocking; an outcome ends the attempt, and
 * settle() turns it into status calls and either a new pause or the end. Other threads queue
 * finished frames under m_mutex and wake the loop, which sends them. Replies find their requests
 * again by sequence number. User callbacks run with m_mutex released, and may stop the connection.
 */
#include "connection.h"

#include "auth.h"
#include "handshakegate.h"
#include "liveness.h"
#include "log.h"
#include "pacing.h"
#include "replies.h"

#include <cstring>
#include <optional>
#include <system_error>

namespace dodiv {

using namespace std::chrono;

namespace {

constexpr uint32_t ProtocolVersion = 1;
constexpr size_t InfoSize = sizeof(DODivDeviceInfo);

// Kinds that answer a request by its sequence number. Remote replies are not among them, as
// handle() pairs those separately.
bool isReplyKind(uint16_t kind)
{
    return kind == wire::ParamReply || kind == wire::Result || kind == wire::RecordReply ||
           kind == wire::LogReply || kind == wire::Error;
}

// What a caller receives when a remote command got no answer in time.
std::string timeoutReply()
{
    // The status stands at offset 0, the text at 4 and a word of all ones at 36. The remaining
    // bytes are zero, which also terminates the text.
    std::string block(64, '\0');
    wire::writeU32(block.data(), DODIV_REPLY_TIMEOUT);
    std::memcpy(block.data() + 4, "Timeout", 7);
    wire::writeU32(block.data() + 36, 0xffffffffu);
    return block;
}

} // namespace

// m_pinKey is built from m_params because params has been moved from by then. Host "cam1" and port
// 9000 give "cam1:9000", which names the device both in the pin store and in the log.
Connection::Connection(ConnectParams params, Options options, bool tls)
    : m_params(std::move(params)), m_options(options), m_tls(tls),
      m_pinKey(m_params.host + ":" + std::to_string(m_params.port)), m_link(m_wakeFd),
      m_pacing(m_options.reconnectMs, m_options.heldMs)
{
}

Connection::~Connection() = default;

bool Connection::start()
{
    if (m_wakeFd < 0)
        return false;
    try {
        // The loop gets a shared pointer, so the connection must already be owned by one when
        // start() is called.
        IoLoop::serve(IoLoop::Pool::Logins, shared_from_this());
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

// True on a login loop even while that serves another connection. The blocking calls refuse to run
// there, since waiting would hold up the very loop that reads the replies.
bool Connection::onIoThread() const
{
    return IoLoop::serving() == this || IoLoop::onLoginLoop();
}

void Connection::stop()
{
    // Set before anything else: from here on no callback is begun, and a round in progress ends at
    // its next look at the flag.
    m_stopping = true;
    wake();
    {
        std::lock_guard lock(m_mutex);
        m_online = false;
        // Threads blocked in request() or remoteTest() return at once instead of waiting for their
        // time-outs.
        failWaiters();
    }
    // Stopped from its own callback: the rounds end after it.
    if (IoLoop::serving() == this)
        return;
    // The loop looks at the flag under this lock before each round: once
    // it is ours, the round in progress is over and no other starts. The
    // login gives its handshake place back now, and the device learns at
    // once that the session is gone; the loop closes the socket when it
    // notices.
    std::lock_guard lock(m_roundMutex);
    releaseGate();
    if (m_inLoop && m_link.transport().isOpen())
        m_link.transport().shutdownBoth();
}

void Connection::emitStatus(int code)
{
    if (!m_stopping && m_params.statusCallback)
        m_params.statusCallback(code, m_params.userData);
}

void Connection::emitData(int type, std::string_view data)
{
    // Empty data reaches the callback as a null pointer with length 0.
    if (!m_stopping && m_params.alarmCallback)
        m_params.alarmCallback(type, data.empty() ? nullptr : data.data(), int(data.size()),
                               m_params.userData);
}

void Connection::emitReply(const PendingReply &pending, std::string_view data)
{
    if (!m_stopping && pending.callback)
        pending.callback(int(pending.command), data.data(), int(data.size()), pending.user);
}

// One pass of the I/O loop over this connection. It must not block, since the loop waits for the
// next event elsewhere, using ioEvents() and nextRound().
Served::Round Connection::round(bool readable)
{
    if (m_stopping)
        return Round::Ended;
    const auto now = Clock::now();
    if (!m_begun) {
        m_begun = true;
        // Trying again could not help with an address kind other than 0, so the login is given up
        // without an attempt.
        if (m_params.addressKind != 0) {
            debugLine("address kind %d is not supported", m_params.addressKind);
            emitStatus(DODIV_STATUS_GIVEN_UP);
            return Round::Ended;
        }
        m_pacing.next(); // the first attempt is this one
        m_pacedAttempts = m_pacing.attempts();
        m_phase = Phase::Paused;
        // The connection begins as a pause that is already over, so the first attempt takes the
        // same way through advance() as every later one.
        m_due = now;
    }
    const std::optional<Outcome> outcome = advance(readable, now);
    // A callback inside advance() may have stopped the connection; the outcome then no longer
    // matters, and settle() must not plan another attempt.
    if (m_stopping)
        return Round::Ended;
    if (!outcome)
        return Round::Going;
    return settle(*outcome, now) && !m_stopping ? Round::Going : Round::Ended;
}

// Runs on as long as the phase changes, so quick steps follow each other within one round. Nothing
// returned means the attempt or session goes on; an outcome means it is over.
std::optional<Connection::Outcome> Connection::advance(bool readable, Clock::time_point now)
{
    for (;;) {
        // When a pause runs out, startConnect() changes the phase to Connecting and the loop turns
        // once more. If the socket is still not connected, that turn leaves the phase alone and
        // the round ends.
        const Phase before = m_phase;
        std::optional<Outcome> outcome;
        switch (m_phase) {
        case Phase::Paused:
            if (now < m_due)
                return std::nullopt;
            outcome = startConnect(now);
            break;
        case Phase::Connecting:
            outcome = connecting(now);
            break;
        case Phase::InLine:
            if (!HandshakeGate::instance().granted(m_ticket))
                return std::nullopt;
            // Reached a moment ago, the device answers at once.
            m_ticket.reset();
            // The granted ticket already counts as a place at the gate, so connecting() must not
            // ask for a second one.
            m_holdsPlace = true;
            outcome = startConnect(now);
            break;
        case Phase::Securing:
            outcome = secure(now);
            break;
        case Phase::Greeting:
        case Phase::LoggingIn:
            outcome = exchange(now);
            break;
        case Phase::Online:
            return serveRound(readable, now);
        }
        if (outcome || m_stopping)
            return outcome;
        if (m_phase == before)
            return std::nullopt; // waits for the socket, a wake or its time
    }
}

// Covers failures of the connection and of the TLS handshake. They are logged but reach the caller
// by no status callback until settle() gives up.
std::optional<Connection::Outcome> Connection::unreachable(const std::string &error)
{
    stateLine(m_pinKey.c_str(), "unreachable", "connection to %s failed: %s; retrying",
              m_pinKey.c_str(), error.c_str());
    return Outcome::ConnectFailed;
}

std::optional<Connection::Outcome> Connection::startConnect(Clock::time_point now)
{
    // Nothing of the former attempt may reach the new session, neither its socket nor output that
    // was left half sent.
    m_link.close();
    m_outbuf.clear();
    std::string error;
    const Transport::Step step =
        m_link.transport().connectStart(m_params.host, m_params.port, &error);
    if (step == Transport::Step::Failed)
        return unreachable(error);
    m_phase = Phase::Connecting;
    m_due = now + milliseconds(m_options.connectTimeoutMs);
    // Called at once because the connection may be there already; if not, connecting() returns and
    // a later round asks again.
    return connecting(now);
}

// The handshake's time-out runs from its place on. With none free the login
// waits in line without its connection, which a device drops when nothing
// is said on it for long (and a bounded wait with it made the last in a
// long line fail and wait out the reconnection pause), then connects again.
std::optional<Connection::Outcome> Connection::connecting(Clock::time_point now)
{
    std::string error;
    const Transport::Step step = m_link.transport().connectStep(&error);
    if (step == Transport::Step::Failed)
        return unreachable(error);
    if (step == Transport::Step::Pending) {
        if (Clock::now() < m_due)
            return std::nullopt;
        return unreachable("connect timed out");
    }
    if (!m_holdsPlace) {
        HandshakeGate &gate = HandshakeGate::instance();
        m_holdsPlace = gate.tryEnter();
        if (!m_holdsPlace) {
            m_link.close();
            m_ticket = std::make_shared<HandshakeGate::Ticket>();
            // The ticket holds only a weak pointer, so one still waiting at the gate does not keep
            // the connection alive, and a wake that comes after its end does nothing.
            std::weak_ptr<Connection> weak = weak_from_this();
            m_ticket->wake = [weak] {
                if (auto self = weak.lock())
                    self->wake();
            };
            m_phase = Phase::InLine;
            gate.join(m_ticket);
            return std::nullopt;
        }
    }
    m_phase = Phase::Securing;
    m_due = now + milliseconds(m_options.connectTimeoutMs);
    // The device tells plain from TLS by the first byte, so the plain
    // protocol starts with a ping.
    if (!m_tls)
        m_outbuf = wire::Writer(wire::Ping, 0).finish();
    return secure(now);
}

std::optional<Connection::Outcome> Connection::secure(Clock::time_point now)
{
    if (m_tls) {
        std::string fingerprint, error;
        const Transport::Step step =
            m_link.transport().tlsStep(Library::instance().sslContext(), &fingerprint, &error);
        if (step == Transport::Step::Failed)
            return unreachable(error);
        if (step == Transport::Step::Pending) {
            if (Clock::now() < m_due)
                return std::nullopt;
            return unreachable("TLS handshake timed out");
        }
        // Looked at before any greeting is answered, so no password proof goes to a device whose
        // certificate changed. The outcome is Fatal because a retry would meet the same
        // certificate.
        if (Library::instance().pins().check(m_pinKey, fingerprint) == PinStore::Check::Changed) {
            debugLine("certificate of %s differs from the pinned one; login refused until the new "
                      "one is trusted: compare its fingerprint, then choose \"%s\" in the "
                      "device's menu",
                      m_pinKey.c_str(), TrustActionName);
            m_lastCode = DODIV_STATUS_CERT_CHANGED;
            return Outcome::Fatal;
        }
    }
    m_phase = Phase::Greeting;
    m_due = now + milliseconds(m_options.connectTimeoutMs);
    return exchange(now);
}

// Writes until the buffer is empty or the socket takes no more. The rest stays in m_outbuf, which
// makes ioEvents() ask for write readiness. Returns false only when the connection is closed.
bool Connection::flush(Clock::time_point now)
{
    while (!m_outbuf.empty()) {
        size_t written = 0;
        const auto io = m_link.transport().write(m_outbuf.data(), m_outbuf.size(), &written);
        if (io == Transport::Io::Closed)
            return false;
        if (written) {
            m_outbuf.erase(0, written);
            // Only bytes really written count as sending, and they put off the next keepalive
            // ping.
            m_lastSend = now;
        }
        if (io == Transport::Io::WouldBlock)
            break;
    }
    return true;
}

bool Connection::readAvailable()
{
    // A bounded number of reads per round keeps a chatty device from
    // starving time-outs and stop requests.
    char buffer[16384];
    // At most 16 reads of 16384 bytes, 262144 bytes in all; what is left waits for a later round.
    // On false, the bytes read before the close are still in the reader.
    for (int i = 0; i < 16; ++i) {
        size_t got = 0;
        const auto io = m_link.transport().read(buffer, sizeof buffer, &got);
        if (io == Transport::Io::Closed)
            return false;
        if (io == Transport::Io::WouldBlock)
            break;
        m_link.reader().append(buffer, got);
    }
    return true;
}

// Reads the greeting, proves the password and takes the login reply.
std::optional<Connection::Outcome> Connection::exchange(Clock::time_point now)
{
    // Sends what is waiting in this phase, such as the opening ping of a plain session or the
    // login message.
    if (!flush(now))
        return Outcome::ConnectFailed;
    // What came before the device closed the connection is still looked at.
    const bool open = readAvailable();
    wire::Message message;
    const wire::FrameReader::Result r = m_link.reader().next(&message);
    if (r == wire::FrameReader::Bad) {
        debugLine("malformed frame from %s (%s); closing", m_pinKey.c_str(),
                  m_link.reader().error());
        return Outcome::ConnectFailed;
    }
    // Takes a single frame. Whatever followed the login reply stays in the reader until loggedIn()
    // calls handleReceived().
    if (r == wire::FrameReader::Ok)
        return m_phase == Phase::Greeting ? greeted(message) : loggedIn(message, now);
    // Without a complete frame, a closed connection and a passed time limit come to the same: a
    // failed attempt that settle() may repeat.
    if (!open || Clock::now() >= m_due)
        return Outcome::ConnectFailed;
    return std::nullopt;
}

std::optional<Connection::Outcome> Connection::greeted(const wire::Message &hello)
{
    if (hello.kind == wire::Error) {
        // The device turned the session down before greeting, such as a
        // plain session to a device that requires TLS.
        debugLine("%s refused the session", m_pinKey.c_str());
        m_lastCode = DODIV_STATUS_REFUSED;
        return Outcome::Refused;
    }
    if (hello.kind != wire::Hello) {
        debugLine("%s sent message %u instead of a greeting", m_pinKey.c_str(), hello.kind);
        return Outcome::ConnectFailed;
    }
    const uint32_t vmin = hello.u32Or(wire::TVersionMin, 0);
    const uint32_t vmax = hello.u32Or(wire::TVersionMax, 0);
    // The device's range has to include version 1: 1 to 3 passes and 2 to 3 does not. Missing
    // fields read as 0 and fail too. A mismatch is Fatal, so no reconnection follows.
    if (vmin > ProtocolVersion || vmax < ProtocolVersion) {
        debugLine("%s speaks protocol versions %u to %u only", m_pinKey.c_str(), vmin, vmax);
        m_lastCode = DODIV_STATUS_UNSUPPORTED;
        return Outcome::Fatal;
    }
    const std::string_view nonce = hello.bytes(wire::TNonce);
    if (nonce.size() != auth::NonceSize) {
        debugLine("%s sent a malformed greeting", m_pinKey.c_str());
        return Outcome::ConnectFailed;
    }
    // Made anew for each login and covered by the proof together with the device's nonce, so the
    // proof of one login does not fit another.
    const std::string clientNonce = auth::randomBytes(auth::NonceSize);
    const std::string proof =
        auth::loginProof(m_params.password, nonce, clientNonce, m_params.user);
    wire::Writer login(wire::Login, 0);
    // The login mode field carries strictLogin above the low eight bits and loginMode below:
    // strictLogin 1 with loginMode 2 is sent as 0x102.
    login.u32(wire::TVersionMax, ProtocolVersion)
        .text(wire::TUser, m_params.user)
        .bytes(wire::TClientNonce, clientNonce)
        .bytes(wire::TProof, proof)
        .u32(wire::TLoginMode, uint32_t(m_params.strictLogin) << 8 | m_params.loginMode);
    m_outbuf += login.finish();
    m_phase = Phase::LoggingIn;
    const auto now = Clock::now();
    m_due = now + milliseconds(m_options.requestTimeoutMs);
    // Sends the login in this same round and takes the answer if it is already there.
    return exchange(now);
}

std::optional<Connection::Outcome> Connection::loggedIn(const wire::Message &reply,
                                                        Clock::time_point now)
{
    auto accepted = parseLoginReply(reply);
    if (!accepted) {
        debugLine("%s sent a malformed login reply (message %u)", m_pinKey.c_str(), reply.kind);
        return Outcome::ConnectFailed;
    }
    if (accepted->status != 0) {
        // The device's own status code is kept, for settle() to hand to the status callback.
        m_lastCode = int(accepted->status);
        return Outcome::Refused;
    }
    // The place covers the handshake only; giving it back now lets the next login in line proceed
    // while this session lasts.
    releaseGate();
    {
        // Device data, parameter table and online flag change under one lock, so no other thread
        // sees the new session with the old table.
        std::lock_guard lock(m_mutex);
        m_info = std::move(accepted->info);
        m_table = std::move(accepted->table);
        m_online = true;
        ++m_generation;
        // A wish to receive alarms outlives the session, so it is queued again after each login.
        // serveRound() below sends it.
        if (m_subscribed) {
            wire::Writer w(wire::AlarmSubscribe, 0);
            w.u32(wire::TOn, 1);
            m_queue.push_back(w.finish());
        }
    }
    m_phase = Phase::Online;
    m_failed = m_refused = 0;
    // "Online again" waits until the session held: one lost at once is
    // the trouble going on, not its end.
    m_pacing.began(now);
    // The phase is already Online, so when this callback stops the connection, endRounds() still
    // ends the session properly.
    emitStatus(DODIV_STATUS_ONLINE);
    if (m_stopping)
        return Outcome::Stopped;
    m_lastSend = now;
    // Silence is tolerated for three keepalive intervals: with keepaliveMs at 5000 that is 15000
    // ms.
    m_liveness =
        Liveness(3 * milliseconds(m_options.keepaliveMs), milliseconds(m_options.frameTimeoutMs));
    m_liveness.reset(now);
    // What came in the login reply's read (a device may push at once) is
    // not seen by the loop again.
    bool completed = false;
    if (const std::optional<Outcome> end = handleReceived(&completed))
        return end;
    return serveRound(false, now);
}

// Sets completed once at least one whole frame came, and otherwise leaves it as the caller set it.
// A malformed frame ends the session, since the frame boundaries after it are unknown.
std::optional<Connection::Outcome> Connection::handleReceived(bool *completed)
{
    wire::Message message;
    wire::FrameReader::Result r;
    while ((r = m_link.reader().next(&message)) == wire::FrameReader::Ok) {
        *completed = true;
        handle(message);
        // The message's callback may have stopped the connection, so the frames behind it are not
        // delivered.
        if (m_stopping)
            return Outcome::Stopped;
    }
    if (r == wire::FrameReader::Bad) {
        debugLine("malformed frame from %s (%s); closing", m_pinKey.c_str(),
                  m_link.reader().error());
        return Outcome::Lost;
    }
    return std::nullopt;
}

std::optional<Connection::Outcome> Connection::serveRound(bool readable, Clock::time_point now)
{
    {
        // Only moves the frames over while locked; the slower writing happens in flush(), where
        // other threads can queue again.
        std::lock_guard lock(m_mutex);
        for (std::string &frame : m_queue)
            m_outbuf += frame;
        m_queue.clear();
    }
    // What the device sent while this loop was kept from running (a busy
    // machine, a slow callback) is read before the device is judged: an
    // answer waiting in the socket is not a silent device, and a reply
    // there is not late.
    if (readable || m_link.transport().hasBuffered()) {
        const bool open = readAvailable();
        bool completed = false;
        if (const std::optional<Outcome> end = handleReceived(&completed))
            return end;
        // Judged after the frames were handled, so what the device sent just before closing is not
        // lost.
        if (!open)
            return Outcome::Lost;
        m_liveness.update(now, completed, m_link.reader().buffered() > 0);
    }
    // The session has lasted long enough to count as a real return, so the count of paced attempts
    // starts over.
    if (m_pacing.held(now)) {
        m_pacedAttempts = 0;
        stateLine(m_pinKey.c_str(), "ok", "%s online again", m_pinKey.c_str());
    }
    if (m_liveness.expired(now)) {
        debugLine(m_liveness.frameTooSlow(now) ? "%s did not finish a frame in time"
                                               : "%s stopped answering",
                  m_pinKey.c_str());
        return Outcome::KeepaliveLost;
    }
    const auto keepalive = milliseconds(m_options.keepaliveMs);
    // Any frame sent within the interval does the work of a ping, so one is added only after
    // silence and with nothing waiting.
    if (m_outbuf.empty() && now - m_lastSend >= keepalive)
        m_outbuf = wire::Writer(wire::Ping, 0).finish();
    if (!flush(now))
        return Outcome::Lost;
    expireReplies(now);
    return std::nullopt;
}

short Connection::ioEvents() const
{
    switch (m_phase) {
    case Phase::Connecting:
    case Phase::Securing:
        // Connecting and the TLS handshake can need another direction than the output buffer
        // suggests, so the transport's own wish goes first.
        if (m_link.transport().stepEvents())
            return m_link.transport().stepEvents();
        break;
    case Phase::Paused:
    case Phase::InLine:
        // No socket is of interest here: a pause ends by its time, and a place in line by a wake
        // from the gate.
        return 0;
    default:
        break;
    }
    return m_link.transport().pollEvents(!m_outbuf.empty());
}

Connection::Clock::time_point Connection::nextRound(Clock::time_point now) const
{
    // Bytes already taken from the socket do not make it readable again, so waiting on it could
    // leave them unhandled.
    if (m_link.transport().hasBuffered())
        return now;
    switch (m_phase) {
    case Phase::InLine:
        // Waiting in line has no time limit; the ticket's wake brings the next round.
        return Clock::time_point::max();
    case Phase::Online:
        break;
    default:
        return m_due;
    }
    // Online, the earliest of several times decides. With the last send at 10 s, a keepalive of 5
    // s and a reply due at 12 s, the loop wakes at 12 s and not for the ping at 15 s.
    auto next = std::min(m_liveness.deadline(), m_pacing.heldDue());
    // With output waiting no ping is due: the loop wakes when the socket
    // takes more, and a past ping time would make it spin.
    if (m_outbuf.empty())
        next = std::min(next, m_lastSend + milliseconds(m_options.keepaliveMs));
    std::lock_guard lock(m_mutex);
    for (const auto &[seq, pending] : m_replies)
        next = std::min(next, pending.deadline);
    for (const auto &[seq, async] : m_asyncs)
        next = std::min(next, async.deadline);
    return next;
}

// Settles what still waits on the lost session. Entries are moved out under the lock and their
// callbacks called after it, as those may call back into this class.
void Connection::endSession()
{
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
            // A waiter under the same number means that remoteTest() is still waiting for the
            // acknowledgement and will remove the entry itself.
            if (m_waiters.count(it->first)) {
                ++it;
            } else {
                orphaned.push_back(it->second);
                it = m_replies.erase(it);
            }
        }
        // Has to come after the loop above, which still looks into m_waiters; this call empties
        // it.
        failWaiters();
    }
    if (!orphaned.empty()) {
        const std::string block = timeoutReply();
        for (const PendingReply &p : orphaned)
            emitReply(p, block);
    }
    for (const AsyncReply &a : orphanedAsyncs) {
        // Read anew for each entry, because any of these callbacks may stop the connection. A null
        // reply tells the caller that no answer came.
        if (!m_stopping)
            a.done(nullptr);
    }
}

bool Connection::settle(Outcome outcome, Clock::time_point now)
{
    // Noted before the phase is reset, since only a session that was online has requests to
    // settle.
    const bool wasOnline = m_phase == Phase::Online;
    m_link.transport().close();
    m_outbuf.clear();
    // An attempt can fail while it holds a place at the gate or waits for one; kept, it would hold
    // up other logins.
    releaseGate();
    m_phase = Phase::Paused;
    if (wasOnline)
        endSession();
    if (m_stopping)
        return false;
    bool giveUp = false;
    switch (outcome) {
    case Outcome::Lost:
    case Outcome::KeepaliveLost:
        emitStatus(outcome == Outcome::Lost ? DODIV_STATUS_LOST : DODIV_STATUS_KEEPALIVE_LOST);
        // When ended() says that the session did not hold, the log names the short life instead of
        // a plain loss.
        if (wasOnline && !m_pacing.ended(now))
            stateLine(m_pinKey.c_str(), "unheld",
                      "connection to %s lost within %d ms of its login; reconnecting with "
                      "growing pauses",
                      m_pinKey.c_str(), m_options.heldMs);
        else
            stateLine(m_pinKey.c_str(), "lost", "connection to %s lost; reconnecting",
                      m_pinKey.c_str());
        // A login that once succeeded clears both counts, so a later loss starts with the full
        // number of tries.
        m_failed = m_refused = 0;
        giveUp = !m_params.reconnect;
        break;
    case Outcome::ConnectFailed:
        ++m_failed;
        // A reconnectTries of 0 means no limit; with 3, the third failed connection since the
        // counts were cleared gives up. Refused logins are counted apart, against loginRetries.
        giveUp = !m_params.reconnect ||
                 (m_options.reconnectTries > 0 && m_failed >= m_options.reconnectTries);
        break;
    case Outcome::Refused:
        emitStatus(m_lastCode);
        ++m_refused;
        giveUp = !m_params.reconnect ||
                 (m_options.loginRetries > 0 && m_refused >= m_options.loginRetries);
        break;
    case Outcome::Fatal:
        emitStatus(m_lastCode);
        giveUp = true;
        break;
    case Outcome::Stopped:
    case Outcome::Online:
        return false;
    }
    if (giveUp) {
        // Comes after the status that names the cause, if there was one, and is the last one
        // reported.
        emitStatus(DODIV_STATUS_GIVEN_UP);
        return false;
    }
    // The phase is Paused by now, so advance() starts the next attempt once this time is reached.
    m_due = now + milliseconds(m_pacing.next());
    m_pacedAttempts = m_pacing.attempts();
    return true;
}

// Leaves nothing behind when the loop lets the connection go. settle() has already left the Online
// phase when it ran, so endSession() is not run twice for one session.
void Connection::endRounds(Round how)
{
    (void)how;
    releaseGate();
    if (m_phase == Phase::Online) {
        m_phase = Phase::Paused;
        endSession();
    }
    m_link.close();
}

// The connection either waits with a ticket or holds a place. Both marks are cleared here, so
// calling this again does nothing and no place is given back twice.
void Connection::releaseGate()
{
    HandshakeGate &gate = HandshakeGate::instance();
    if (m_ticket) {
        gate.cancel(m_ticket);
        m_ticket.reset();
    }
    if (m_holdsPlace) {
        gate.leave();
        m_holdsPlace = false;
    }
}

void Connection::handle(wire::Message &message)
{
    switch (message.kind) {
    // Need no answer here; that a whole frame arrived already counts for the liveness in
    // serveRound().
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
        // Codes 205 and 310 go on to the status callback, while 208 or a missing code is dropped.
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
            // Sequence number and command must both match. A missing command reads as all ones,
            // which a stored 16-bit command cannot equal, and a mismatch leaves the entry waiting
            // for its deadline.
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
    // Asynchronous requests are asked first; the shared counter gives each request its own number,
    // so a reply found there cannot belong to a blocked thread as well.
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
            // The waiting thread shares the waiter, so it can read the reply after the map has let
            // go. All waiting threads use one condition, hence the wake for all, each of which
            // checks its own flags.
            it->second->reply = std::move(message);
            it->second->done = true;
            m_waiters.erase(it);
            m_cv.notify_all();
        }
        // A reply nobody waits for, such as the answer to post() or one after its time-out, ends
        // here without a log line.
        return;
    }
    debugLine("unexpected message %u from %s dropped", message.kind, m_pinKey.c_str());
}

// Returns true when the number belongs to an asynchronous request, even if the reply is of the
// wrong kind. That one is dropped, and the request stays until its deadline.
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
        // Moved out so that it runs after the lock is released; it may then queue the next request
        // itself.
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
            // An entry is due exactly at its deadline as well. nextRound() wakes the loop for that
            // very time, and leaving the entry then would make the loop turn without effect.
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

// The caller holds m_mutex. Each blocked thread owns its waiter too, so it still sees the failed
// flag after the map is emptied.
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
    // A smaller buffer gets only the first size bytes; in a larger one the bytes beyond the
    // structure stay untouched.
    std::memcpy(buffer, m_info.data(), std::min(size_t(size), InfoSize));
    return true;
}

// Returns a copy, since the next login replaces the table. After a loss the last session's table
// still answers.
std::optional<wire::ParamDescriptor> Connection::descriptor(uint32_t id)
{
    std::lock_guard lock(m_mutex);
    for (const auto &d : m_table) {
        if (d.id == id)
            return d;
    }
    return std::nullopt;
}

// The caller holds m_mutex. Number 0 is left out because handle() does not pair it with a request,
// so 1 follows the highest 32-bit value.
uint32_t Connection::nextSeqLocked()
{
    const uint32_t seq = m_nextSeq++;
    if (m_nextSeq == 0)
        m_nextSeq = 1;
    return seq;
}

// Blocks until the reply, a failure, the time-out or a cancel, and returns nothing in all cases
// but the first.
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
        // Runs with m_mutex held, so fill must only write fields and not call methods here that
        // take the lock.
        fill(w);
        std::string frame = w.finish();
        if (frame.empty())
            return std::nullopt;
        waiter->replyKind = wire::replyKindOf(kind);
        // Registered under the same lock that queues the frame, so the reply cannot come before
        // its waiter is known.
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
    // After a time-out or cancel the entry is still there and has to go, so that a late reply is
    // dropped; after an answer this does nothing.
    m_waiters.erase(seq);
    if (!waiter->done)
        return std::nullopt;
    return std::move(waiter->reply);
}

// On true, done is called later from the connection's rounds, with the reply or with null, unless
// the connection is stopped first. On false it is not called at all. As it runs on the loop,
// request() inside it returns nothing.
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
    // A reply without a status field counts as failed, just as a missing reply or an error message
    // does.
    return reply.u32Or(wire::TStatus, wire::Failed);
}

void Connection::setAlarmSubscription(bool on)
{
    std::lock_guard lock(m_mutex);
    // Only remembers the wish; nothing is sent before the next login reads it.
    m_subscribed = on;
}

// True means the frame was queued, not that the device received it. A loss before sending drops it
// unreported.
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

// Works in two stages: this call waits only for the acknowledgement, and the command's real answer
// comes later through reply_callback, or a time-out block in its place.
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
        // The command is cut to 16 bits here and in the stored entry alike, so the comparison in
        // handle() holds: 0x12345 becomes 0x2345 in both.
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
    // The command was not accepted, so its entry is removed and no time-out is reported for it
    // later.
    m_replies.erase(seq);
    return status == wire::Refused ? DODIV_REMOTE_REFUSED : 0;
}

// Feeds given bytes through the receiving code without a socket or loop. The callbacks do nothing,
// but being set they let the calls behind them run.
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
    // A waiting command under sequence number 7 gives remote replies in the data something to
    // match. Its deadline is already reached, so if unanswered it runs through expireReplies() at
    // the end.
    m_replies[7] = PendingReply{301, [](int, const void *, int, void *) {}, nullptr, Clock::now()};
    m_link.reader().append(data, size);
    wire::Message message;
    while (m_link.reader().next(&message) == wire::FrameReader::Ok) {
        // Each message goes through every parser whatever its kind, so all of them have to cope
        // with messages meant for another.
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
