/*
 * Keeps one login to a device alive and carries commands, notices and media over it. An IO loop
 * calls round(), which steps from a pause through connect, TLS, greeting and login to the online
 * phase, and back to a pause after a loss. Other threads queue output in m_out and wait in
 * request() for the reply that dispatch() matches by sequence number. Media goes to players or a
 * download's writer, and waits in queues while those are full. Where two locks are needed,
 * m_streamMutex is taken before m_outMutex, not the other way round.
 */
#include "napisession.h"

#include "napiclock.h"
#include "napijson.h"
#include "napilog.h"
#include "napipins.h"

#include "dodiv/auth.h"
#include "dodiv/log.h"
#include "dodiv/mediachecks.h"
#include "dodiv/pacing.h"
#include "dodiv/piecewriter.h"
#include "dodiv/transport.h"
#include "rodede/rodede.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace napi {

namespace {

// The header of every "RDNF" frame before its access unit.
constexpr size_t NetFrameHeaderSize = 32;
// Frames a full player may leave waiting per window before the oldest go.
constexpr size_t MaxPendingFrames = 4096;
// How long a download's writer may take to confirm the end before the download is failed.
constexpr int DownloadFinishMs = 10000;
// Frames waiting for a full player before the device is asked to hold.
constexpr size_t HoldThreshold = 32;
constexpr int64_t ReportIntervalMs = 250;

// Microseconds since the epoch as UTC digits, the fraction dropped: 86400000000 gives
// 19700102000000.
std::string timeText(int64_t us)
{
    const time_t seconds = time_t(us / 1000000);
    struct tm t;
    gmtime_r(&seconds, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Steady clock, so a change of the system time moves neither the download deadline nor the report
// interval. Only differences of these values mean anything.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One context for all sessions. Whatever the first call returns is kept, null included, which is
// why secure() tests it on each attempt.
SSL_CTX *clientContext()
{
    static SSL_CTX *ctx = dodiv::newClientContext();
    return ctx;
}

} // namespace

Stream::Stream() = default;

// user must be the Stream pointer itself and must outlive the player's messages. No lock of the
// session is taken here.
void Stream::onPlayerMessage(int32_t code, void *user)
{
    auto *s = static_cast<Stream *>(user);
    // The first window's player speaks for a group.
    if (code == RODEDE_MSG_END && s->callback)
        s->callback(NAPI_CB_END, s->user, nullptr, 0, 0);
}
Stream::~Stream() = default;

// With channels 3 and 5 on ports 10 and 11, channel 5 gives 11 and channel 7 gives 0. A stream
// with a single port gives that port for any channel.
int32_t Stream::portOfChannel(uint32_t channel) const
{
    for (size_t i = 0; i < channels.size() && i < ports.size(); ++i) {
        if (channels[i] == channel)
            return ports[i];
    }
    return ports.size() == 1 ? ports.front() : 0;
}

// m_name is built from m_host and m_port, as the host parameter is already moved from. Members are
// initialised in the order of their declaration, so those two must be declared before it, and
// m_options before m_pacing.
Session::Session(std::string host, uint16_t port, std::string user, std::string password,
                 NAPI_Callback callback, void *userData, SessionOptions options)
    : m_host(std::move(host)), m_port(port), m_user(std::move(user)),
      m_password(std::move(password)), m_callback(callback), m_userData(userData),
      m_options(options), m_name(m_host + ":" + std::to_string(m_port)),
      m_pacing(m_options.reconnectMs, m_options.heldMs)
{}

Session::~Session()
{
    stop();
}

// Needs a shared_ptr owner for shared_from_this(), so the constructor cannot do this. Without a
// loop the outcome is settled here, so waitFirstOutcome() does not sit out its timeout.
void Session::start()
{
    bool served = false;
    if (m_wakeFd >= 0) {
        try {
            dodiv::IoLoop::serve(dodiv::IoLoop::Pool::Logins, shared_from_this());
            served = true;
        } catch (const std::system_error &) {
        }
    }
    if (!served) {
        debugLine("%s: no IO loop for the login", m_name.c_str());
        settle(-1);
    }
}

void Session::stop()
{
    // Set before m_connected is cleared: loggingIn() reads the flag under m_pendingMutex, so
    // whichever of the two runs second leaves the session not connected.
    m_stop = true;
    wake();
    {
        std::lock_guard lock(m_pendingMutex);
        m_connected = false;
    }
    // Releases the callers waiting in request() now rather than at their reply timeout.
    failPending();
    // Stopped from its own callback: the rounds end after it.
    if (dodiv::IoLoop::serving() == this)
        return;
    // The loop looks at the flag under this lock before each round: once
    // it is ours, the round in progress is over and no other starts. The
    // device learns at once that the session is gone; the loop closes the
    // socket when it notices.
    std::lock_guard lock(m_roundMutex);
    if (m_inLoop && m_transport.isOpen())
        m_transport.shutdownBoth();
}

// -2 stands for no outcome yet and is not returned. 0 is a login, -1 means unreachable or still
// undecided when the time ran out, and other values are refusal codes. After -1 the session may go
// on trying and log in later.
int Session::waitFirstOutcome(int timeoutMs)
{
    std::unique_lock lock(m_outcomeMutex);
    m_outcomeCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return m_outcome != -2; });
    return m_outcome == -2 ? -1 : m_outcome;
}

// Only the first outcome counts. A device that is unreachable at first and logs in later leaves -1
// here, and the login is told by the callback alone.
void Session::settle(int outcome)
{
    if (!m_first)
        return;
    m_first = false;
    std::lock_guard lock(m_outcomeMutex);
    m_outcome = outcome;
    m_outcomeCv.notify_all();
}

void Session::callLogin(int type, int index)
{
    if (m_callback && !m_stop)
        m_callback(type, m_userData, nullptr, 0, index);
}

// One step of the session's life. Ended is returned only after a stop or a refusal; a loss or a
// failed connect leads to a pause and another attempt.
dodiv::Served::Round Session::round(bool readable)
{
    if (m_stop)
        return Round::Ended;
    const auto now = Clock::now();
    if (!m_begun) {
        m_begun = true;
        // Paced as the maker's connections are: at once after a loss, then
        // growing pauses up to the longest. The first attempt is this one.
        m_pacing.next();
        m_pacedAttempts = m_pacing.attempts();
        m_phase = Phase::Paused;
        // Due at once, so advance() below starts the connect in this same round.
        m_due = now;
    }
    const std::optional<Outcome> outcome = advance(readable, now);
    // A callback run inside advance() may have called stop(), and then the outcome no longer
    // matters.
    if (m_stop)
        return Round::Ended;
    if (!outcome)
        return Round::Going;
    switch (*outcome) {
    case Outcome::LoggedIn:
        return Round::Going;
    case Outcome::Refused:
        // A refusal is final; the first one is the LOGIN's error word.
        if (!m_first)
            callLogin(NAPI_CB_REFUSED, m_lastRefusal);
        // Does nothing at a later login, where the callback above has told of the refusal.
        settle(m_lastRefusal);
        return Round::Ended;
    case Outcome::Lost:
        // Comes before the callback, so by the time the program hears of the loss its waiting
        // requests have failed and new ones are turned away.
        endSession();
        m_pacing.ended(now);
        callLogin(NAPI_CB_LOST);
        break;
    case Outcome::Unreachable:
        // Ends only the wait for the first outcome; the attempts go on after the pause.
        settle(-1);
        break;
    }
    m_transport.close();
    if (m_stop)
        return Round::Ended;
    m_phase = Phase::Paused;
    // now was taken at the start of the round, so time spent in the callback counts towards the
    // pause.
    m_due = now + std::chrono::milliseconds(m_pacing.next());
    m_pacedAttempts = m_pacing.attempts();
    return Round::Going;
}

// Runs phases until one has to wait. If a quick connect and handshake take m_phase from Paused to
// Greeting, it differs from before and the loop goes straight on to greeted(). An unchanged phase
// means that nothing more can be done now.
std::optional<Session::Outcome> Session::advance(bool readable, Clock::time_point now)
{
    for (;;) {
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
        case Phase::Securing:
            outcome = secure(now);
            break;
        case Phase::Greeting:
            outcome = greeted(now);
            break;
        case Phase::LoggingIn:
            outcome = loggingIn(now);
            break;
        case Phase::Online:
            // A session that held long enough no longer counts the attempts that led to it.
            if (m_pacing.held(now))
                m_pacedAttempts = 0;
            return serveRound(readable);
        }
        if (outcome || m_stop)
            return outcome;
        if (m_phase == before)
            return std::nullopt; // waits for the socket, a wake or its time
        readable = true;         // a new phase looks at what the socket holds
    }
}

std::optional<Session::Outcome> Session::unreachable(const char *what)
{
    debugLine("%s: %s", m_name.c_str(), what);
    return Outcome::Unreachable;
}

std::optional<Session::Outcome> Session::startConnect(Clock::time_point now)
{
    m_transport.close();
    // Half a frame or unsent bytes of the previous connection would garble the start of the new
    // one.
    m_reader = wire::FrameReader();
    m_sending.clear();
    std::string error;
    if (m_transport.connectStart(m_host, m_port, &error) == dodiv::Transport::Step::Failed)
        return unreachable(error.c_str());
    m_phase = Phase::Connecting;
    // Connect, handshake, greeting and login answer each get the full timeout anew: with 5000 ms
    // an attempt can last about 20 seconds before it is given up.
    m_due = now + std::chrono::milliseconds(m_options.connectTimeoutMs);
    return connecting(now);
}

std::optional<Session::Outcome> Session::connecting(Clock::time_point now)
{
    std::string error;
    const auto step = m_transport.connectStep(&error);
    if (step == dodiv::Transport::Step::Failed)
        return unreachable(error.c_str());
    if (step == dodiv::Transport::Step::Pending)
        return now < m_due ? std::nullopt : unreachable("connect timed out");
    m_phase = Phase::Securing;
    m_due = now + std::chrono::milliseconds(m_options.connectTimeoutMs);
    return secure(now);
}

std::optional<Session::Outcome> Session::secure(Clock::time_point now)
{
    SSL_CTX *ctx = clientContext();
    if (!ctx)
        return unreachable("TLS: no context");
    std::string fingerprint, error;
    const auto step = m_transport.tlsStep(ctx, &fingerprint, &error);
    if (step == dodiv::Transport::Step::Failed)
        return unreachable(("TLS: " + error).c_str());
    if (step == dodiv::Transport::Step::Pending)
        return now < m_due ? std::nullopt : unreachable("TLS: handshake timed out");
    // Checked before anything of the login is sent, so a device whose certificate is refused gets
    // neither the user name nor the proof.
    if (!pinAllows(m_host, m_port, fingerprint)) {
        // The operator must act on it; a client that logs in again and
        // again while the certificate stays refused says it once.
        warningOnce(m_name.c_str(),
                    "%s: the device certificate differs from the pinned one; login refused "
                    "until the new one is trusted: compare its fingerprint, then choose \"%s\" "
                    "in the device's menu",
                    m_name.c_str(), dodiv::TrustActionName);
        m_lastRefusal = PinRefusal;
        return Outcome::Refused;
    }
    // An accepted certificate clears the mark, so a later change is warned of again.
    forgetWarning(m_name.c_str());
    m_phase = Phase::Greeting;
    m_due = now + std::chrono::milliseconds(m_options.connectTimeoutMs);
    return std::nullopt;
}

std::optional<Session::Outcome> Session::greeted(Clock::time_point now)
{
    // The end of the connection matters only when no whole frame is there, so a greeting that came
    // just before the close is still taken.
    const bool open = readAvailable();
    wire::Frame hello;
    const auto r = m_reader.next(&hello);
    if (r == wire::FrameReader::NeedMore) {
        if (!open || now >= m_due)
            return unreachable("no greeting");
        return std::nullopt;
    }
    Json::Value helloJson;
    if (r == wire::FrameReader::Bad || hello.kind != wire::Hello ||
        !parseObject(hello.payload, &helloJson))
        return unreachable("no greeting");
    const std::string serverNonce = wire::fromHex(helloJson.get("NONCE", "").asString());
    // The proof is computed over this nonce; one of another length ends the attempt.
    if (serverNonce.size() != dodiv::auth::NonceSize)
        return unreachable("bad greeting");
    // The password goes only into the proof. The message carries the user name, this nonce and the
    // proof.
    const std::string clientNonce = dodiv::auth::randomBytes(dodiv::auth::NonceSize);
    Json::Value login;
    login["USER"] = m_user;
    login["CNONCE"] = wire::toHex(clientNonce);
    login["PROOF"] = wire::toHex(
        dodiv::auth::loginProof(m_password, serverNonce, clientNonce, m_user));
    m_sending = wire::encode(wire::Login, 0, compact(login));
    m_phase = Phase::LoggingIn;
    m_due = now + std::chrono::milliseconds(m_options.connectTimeoutMs);
    return loggingIn(now);
}

std::optional<Session::Outcome> Session::loggingIn(Clock::time_point now)
{
    // Sends what is left of the login message; after a partial write the rest waits in m_sending
    // for the next round.
    if (!flush())
        return unreachable("no login answer");
    const bool open = readAvailable();
    wire::Frame answer;
    const auto r = m_reader.next(&answer);
    if (r == wire::FrameReader::NeedMore) {
        if (!open || now >= m_due)
            return unreachable("no login answer");
        return std::nullopt;
    }
    Json::Value answerJson;
    if (r == wire::FrameReader::Bad || answer.kind != wire::LoginReply ||
        !parseObject(answer.payload, &answerJson))
        return unreachable("no login answer");
    const Json::Value &status = answerJson["STATUS"];
    // A STATUS that is missing or not an unsigned number counts as refusal 1, not as a login.
    const int code = status.isUInt() ? int(status.asUInt()) : 1;
    if (code != 0) {
        debugLine("%s: login refused (%d)", m_name.c_str(), code);
        m_lastRefusal = code;
        return Outcome::Refused;
    }
    // Commands are taken from the moment anyone can hear of the login: a
    // caller woken by the outcome or the callback sends at once.
    {
        std::lock_guard lock(m_pendingMutex);
        m_connected = !m_stop;
    }
    m_phase = Phase::Online;
    settle(0);
    // The pauses start again once the session held: one lost at once is
    // the trouble going on, not its end.
    m_pacing.began(now);
    callLogin(NAPI_CB_CONNECTED);
    // What came with the answer is served at once.
    return serveRound(true);
}

// Empties the transport into m_reader until it would block. Bytes that arrive together with the
// close are appended before false is returned, so whole frames among them are still handled.
bool Session::readAvailable()
{
    char buffer[65536];
    for (;;) {
        size_t got = 0;
        const auto io = m_transport.read(buffer, sizeof buffer, &got);
        if (got)
            m_reader.append(buffer, got);
        if (io == dodiv::Transport::Io::Closed)
            return false;
        if (io == dodiv::Transport::Io::WouldBlock || !got)
            return true;
    }
}

// True means that the connection is open, not that everything went out. The rest stays in
// m_sending, and ioEvents() then asks for a writable socket.
bool Session::flush()
{
    while (!m_sending.empty()) {
        size_t written = 0;
        const auto io = m_transport.write(m_sending.data(), m_sending.size(), &written);
        m_sending.erase(0, written);
        if (io == dodiv::Transport::Io::Closed)
            return false;
        if (io != dodiv::Transport::Io::Ok || !written)
            break;
    }
    return true;
}

// A pause waits for time alone. Connect and handshake name their own events, since what they wait
// for does not depend on whether output is queued.
short Session::ioEvents() const
{
    switch (m_phase) {
    case Phase::Paused:
        return 0;
    case Phase::Connecting:
    case Phase::Securing:
        if (const short events = m_transport.stepEvents())
            return events;
        break;
    default:
        break;
    }
    return m_transport.pollEvents(!m_sending.empty());
}

dodiv::Served::Clock::time_point Session::nextRound(Clock::time_point now) const
{
    // Data already taken from the socket would not wake a poll, so the next round is due at once.
    if (m_phase != Phase::Paused && m_transport.isOpen() && m_transport.hasBuffered())
        return now;
    // Until the session is online, m_due is the end of the pause or the deadline of the current
    // phase.
    if (m_phase != Phase::Online)
        return m_due;
    // Frames waiting for a full player are offered again soon; otherwise
    // the positions of the playbacks are reported a few times a second.
    if (m_waiting)
        return std::min(now + std::chrono::milliseconds(20), m_pacing.heldDue());
    if (m_reporting)
        return std::min(now + std::chrono::milliseconds(ReportIntervalMs), m_pacing.heldDue());
    return m_pacing.heldDue();
}

// Reads and dispatches, sends, feeds the players, reports positions and sends again; the second
// send carries the holds and releases that feedPending() queued. A closed connection is returned
// as Lost only at the end, so frames that came before the close still reach their streams.
std::optional<Session::Outcome> Session::serveRound(bool readable)
{
    {
        std::lock_guard lock(m_outMutex);
        m_sending.append(m_out);
        m_out.clear();
    }
    bool closed = false;
    if (readable || m_transport.hasBuffered())
        closed = !readAvailable();
    wire::Frame frame;
    wire::FrameReader::Result r;
    while (!m_stop && (r = m_reader.next(&frame)) == wire::FrameReader::Ok)
        dispatch(frame);
    if (m_stop)
        return std::nullopt;
    if (r == wire::FrameReader::Bad) {
        debugLine("%s: %s", m_name.c_str(), m_reader.error());
        closed = true;
    }
    // What the dispatch queued (a pong, a hold) goes with this round.
    {
        std::lock_guard lock(m_outMutex);
        m_sending.append(m_out);
        m_out.clear();
    }
    if (!closed && !flush())
        closed = true;
    feedPending();
    reportPositions();
    {
        std::lock_guard lock(m_outMutex);
        m_sending.append(m_out);
        m_out.clear();
    }
    if (!closed && !flush())
        closed = true;
    if (closed)
        return Outcome::Lost;
    return std::nullopt;
}

// m_connected is cleared first, under the lock that request() registers under. A request is then
// either in m_pending and failed here, or sees the flag and is turned away. In the other order one
// could slip in between and wait out its whole timeout.
void Session::endSession()
{
    {
        std::lock_guard lock(m_pendingMutex);
        m_connected = false;
    }
    failPending();
    {
        std::lock_guard lock(m_outMutex);
        // The requests these bytes belong to have just been failed, so the bytes are dropped with
        // the connection.
        m_out.clear();
    }
    m_sending.clear();
}

// Leaves the session closed from whatever phase it was in. A waitFirstOutcome() still without an
// outcome gets -1; after a settled login or refusal the last call does nothing.
void Session::endRounds(Round how)
{
    (void)how;
    if (m_phase == Phase::Online)
        endSession();
    m_phase = Phase::Paused;
    m_transport.close();
    settle(-1);
}

// Each waiting caller shares ownership of its entry, so it can still read done and ok after the
// map is cleared.
void Session::failPending()
{
    std::lock_guard lock(m_pendingMutex);
    for (auto &[seq, p] : m_pending) {
        p->done = true;
        p->ok = false;
    }
    m_pending.clear();
    m_pendingCv.notify_all();
}

void Session::dispatch(const wire::Frame &frame)
{
    switch (frame.kind) {
    case wire::Reply: {
        Json::Value reply;
        // A reply that does not parse is still matched by its number, so its caller fails at once
        // and not at the timeout.
        const bool parsed = parseObject(frame.payload, &reply);
        if (!parsed)
            debugLine("%s:%u: a reply that does not parse", m_host.c_str(), m_port);
        std::lock_guard lock(m_pendingMutex);
        auto it = m_pending.find(frame.seq);
        // No one waits for this number, for example because request() timed out and took its entry
        // away.
        if (it == m_pending.end())
            return;
        // This refers into reply, so it has to be read before reply is moved below.
        const Json::Value &status = reply["STATUS"];
        it->second->ok = parsed && status.isUInt() && status.asUInt() == 0;
        it->second->reply = std::move(reply);
        it->second->done = true;
        m_pending.erase(it);
        // All callers wait on one condition variable, and each checks its own done flag.
        m_pendingCv.notify_all();
        return;
    }
    case wire::Notice:
        onNotice(frame.payload);
        return;
    case wire::Media:
        onMedia(frame.payload);
        return;
    case wire::Ping: {
        std::lock_guard lock(m_outMutex);
        m_out += wire::encode(wire::Pong, frame.seq, {});
        return;
    }
    case wire::Pong:
        return;
    default:
        debugLine("%s:%u: message kind %u dropped", m_host.c_str(), m_port, frame.kind);
    }
}

// A STREAM of 0, also assumed when it is missing, goes to the session's callback, and any other to
// its stream; an unknown stream's notice is dropped. Callbacks see only KEY and PARAM, as STREAM
// and TYPE are used up here.
void Session::onNotice(const std::string &payload)
{
    Json::Value notice;
    if (!parseObject(payload, &notice)) {
        debugLine("%s:%u: a notice that does not parse", m_host.c_str(), m_port);
        return;
    }
    const Json::Value &streamValue = notice["STREAM"];
    const Json::Value &typeValue = notice["TYPE"];
    const uint32_t stream = streamValue.isUInt() ? streamValue.asUInt() : 0;
    const int type = typeValue.isUInt() ? int(typeValue.asUInt()) : NAPI_CB_NOTICE;
    Json::Value forwarded(Json::objectValue);
    forwarded["KEY"] = notice["KEY"];
    forwarded["PARAM"] = notice["PARAM"];
    const std::string text = compact(forwarded);
    if (stream == 0) {
        if (type == NAPI_CB_NOTICE && m_callback)
            m_callback(type, m_userData, text.c_str(), int32_t(text.size()), 0);
        return;
    }
    // Held while the stream's callback runs, so once removeStream() has returned on another
    // thread, no callback made from here is still running.
    std::lock_guard lock(m_streamMutex);
    auto it = m_streams.find(stream);
    if (it == m_streams.end())
        return;
    Stream &s = *it->second;
    if (notice["KEY"].isString() && notice["KEY"].asString() == "SEEKED") {
        // What the players hold is from before the seek.
        for (size_t w = 0; w < s.ports.size(); ++w) {
            RODedeSetPlayMode(s.ports[w], RODEDE_MODE_STOP, 0);
            s.pending[w].clear();
        }
        s.seeking = false;
        s.held = false;
        // No position has the second -1, so the first one after the seek is reported even if it
        // falls in the second reported last.
        s.reportedSecond = -1;
        return;
    }
    // A download's notices stop here: END starts its finish, type 15 fails it, and other types are
    // ignored.
    if (s.kind == Stream::Kind::Download) {
        if (type == NAPI_CB_END && s.state == 1) {
            // Finished by the rounds once the frames still waiting are in.
            s.ending = true;
            feedDownload(stream, s);
        } else if (type == 15) {
            failDownload(s);
        }
        return;
    }
    // A playback's end is told by its player, once it showed the last frame.
    if (s.kind == Stream::Kind::Playback && type != NAPI_CB_NOTICE)
        return;
    if ((type == NAPI_CB_NOTICE || type == NAPI_CB_END || type == 15) && s.callback)
        s.callback(type, s.user, text.c_str(), int32_t(text.size()), 0);
}

// state is 1 while a download runs, 2 after a failure and 3 once its writer has committed. The
// first test leaves a finished or failed download as it is. The callers hold m_streamMutex.
void Session::failDownload(Stream &s)
{
    if (s.state != 1)
        return;
    if (s.writer)
        s.writer->abort();
    s.pending.front().clear();
    s.state = 2;
}

// Moves waiting frames into the writer until it is full, then sees to the hold and the end.
// Besides new frames and the END notice, feedPending() calls it in the online rounds, which is how
// a full writer is tried again and the deadline checked.
void Session::feedDownload(uint32_t id, Stream &s)
{
    if (s.state != 1 || !s.writer || s.cancel) {
        s.pending.front().clear();
        return;
    }
    auto &queue = s.pending.front();
    while (!queue.empty()) {
        const std::string &f = queue.front();
        const auto offered = s.writer->offer(f);
        if (offered == dodiv::PieceWriter::Offer::Full)
            break;
        if (offered == dodiv::PieceWriter::Offer::Refused) {
            failDownload(s);
            return;
        }
        // Counts the bytes after the header: a frame of 1032 bytes adds 1000.
        if (f.size() > NetFrameHeaderSize)
            s.got += f.size() - NetFrameHeaderSize;
        queue.pop_front();
    }
    // Held at 32 waiting frames and released below 16, so the device is not switched back and
    // forth at every frame.
    if (s.held && queue.size() < HoldThreshold / 2)
        hold(id, s, false);
    if (!s.ending || !queue.empty())
        return;
    // The end is sent once, after the last waiting frame has gone in, and the time for confirming
    // it runs from here.
    if (!s.endSent) {
        s.writer->sendEnd();
        s.endSent = true;
        s.endDueMs = nowMs() + DownloadFinishMs;
    }
    if (s.writer->tookEnd()) {
        // Only a writer that is complete and also commits gives state 3; otherwise the state is 2
        // and its output is aborted.
        s.state = s.writer->complete() && s.writer->commit() ? 3 : 2;
        if (s.state == 2)
            s.writer->abort();
    } else if (nowMs() >= s.endDueMs) {
        debugLine("%s: the player did not take the end of a download", m_name.c_str());
        failDownload(s);
    }
}

void Session::onMedia(const std::string &payload)
{
    uint32_t id = 0, channel = 0;
    std::string_view frame;
    if (!wire::decodeMedia(payload, &id, &channel, &frame)) {
        debugLine("%s:%u: short media message", m_host.c_str(), m_port);
        return;
    }
    // The message's own length keeps the connection readable, so a torn
    // frame inside it is left out and its stream goes on with the next
    // message; no player, download or raw recording file gets its bytes.
    const auto frames = dodiv::splitNetFrames(frame);
    if (!frames || frames->empty()) {
        debugLine("%s:%u: a malformed media frame of stream %u dropped", m_host.c_str(), m_port,
                  id);
        return;
    }
    std::lock_guard lock(m_streamMutex);
    auto it = m_streams.find(id);
    if (it == m_streams.end())
        return;
    Stream &s = *it->second;
    switch (s.kind) {
    case Stream::Kind::Download: {
        // Handed over without waiting: a full player keeps the rest in
        // order, and the device holds the stream until it took most of it.
        if (s.state != 1 || !s.writer || s.ending)
            return;
        auto &queue = s.pending.front();
        if (queue.size() >= MaxPendingFrames) {
            // A device that goes on past its hold: a frame left out would
            // make a file that looks whole.
            debugLine("%s: a download outran its player", m_name.c_str());
            failDownload(s);
            return;
        }
        queue.emplace_back(frame);
        feedDownload(id, s);
        // feedDownload() may have failed the download and cleared the queue; its size is then 0
        // and no hold is asked for.
        if (queue.size() >= HoldThreshold && !s.held)
            hold(id, s, true);
        return;
    }
    case Stream::Kind::Talk:
        if (!s.ports.empty())
            RODedeInputNetFrame(s.ports.front(), frame.data(), int32_t(frame.size()));
        return;
    case Stream::Kind::Live:
    case Stream::Kind::Playback:
        break;
    }
    // Until the SEEKED notice, what arrives may still be from before the seek.
    if (s.seeking)
        return;
    // The callback gets the frame on arrival, whether or not the player has room for it.
    if (s.callback)
        s.callback(NAPI_CB_DATA, s.user, frame.data(), int32_t(frame.size()), int32_t(channel));
    // ports.size() stands for no match. With channels 3 and 5 in two windows, channel 5 goes to
    // window 1 and channel 7 is dropped; a stream with one window takes channel 7 as well.
    size_t window = s.ports.size();
    for (size_t i = 0; i < s.channels.size() && i < s.ports.size(); ++i) {
        if (s.channels[i] == channel)
            window = i;
    }
    if (window == s.ports.size()) {
        if (s.ports.size() != 1)
            return;
        window = 0;
    }
    auto &queue = s.pending[window];
    // Straight to the player only when nothing waits, or the frame would overtake older ones. Only
    // RODEDE_E_FULL puts it in the queue; after any other result it is done with.
    if (queue.empty()) {
        const int32_t r =
            RODedeInputNetFrame(s.ports[window], frame.data(), int32_t(frame.size()));
        if (r != RODEDE_E_FULL)
            return;
    }
    // A live stream is not held, so this is what bounds its queue: at 4096 frames the oldest makes
    // room for the new one.
    if (queue.size() >= MaxPendingFrames) {
        debugLine("%s:%u: a stalled player lost a frame", m_host.c_str(), m_port);
        queue.pop_front();
    }
    // frame is a view into payload, so the queue takes its own copy.
    queue.emplace_back(frame);
    if (s.kind == Stream::Kind::Playback && queue.size() >= HoldThreshold && !s.held)
        hold(id, s, true);
}

// Callers hold m_streamMutex, and m_outMutex is taken inside it. s.held changes when the message
// is queued, not when the device obeys, so frames can still arrive after a hold.
void Session::hold(uint32_t id, Stream &s, bool on)
{
    s.held = on;
    Json::Value control(Json::objectValue);
    control["STREAM"] = id;
    control["HOLD"] = on;
    std::lock_guard lock(m_outMutex);
    m_out += wire::encode(wire::Control, 0, compact(control));
}

// Tells each playback's callback the position of its first window, once per whole second: after
// 5200000 microseconds was reported, 5900000 is skipped and 6000000 is reported.
void Session::reportPositions()
{
    const int64_t now = nowMs();
    if (now - m_lastReportMs < ReportIntervalMs)
        return;
    m_lastReportMs = now;
    std::lock_guard lock(m_streamMutex);
    for (auto &[id, s] : m_streams) {
        if (s->kind != Stream::Kind::Playback || s->ports.empty() || !s->callback || s->seeking)
            continue;
        // The position shown, not the position the device has sent.
        const int64_t us = RODedeGetCurPlayedTime(s->ports.front());
        if (us <= 0 || us / 1000000 == s->reportedSecond)
            continue;
        s->reportedSecond = us / 1000000;
        Json::Value notice(Json::objectValue);
        notice["KEY"] = "FRAMEINFO";
        notice["PARAM"]["TIME"] = timeText(us - FrameTimeShiftSeconds * 1000000);
        const std::string text = compact(notice);
        s->callback(NAPI_CB_NOTICE, s->user, text.c_str(), int32_t(text.size()), 0);
    }
}

// While seeking is on, onMedia() drops a playback's frames and reportPositions() skips it. The
// queues are emptied whether it is turned on or off, so no frame waiting from before the call
// reaches a player after it.
void Session::setSeeking(uint32_t id, bool on)
{
    std::lock_guard lock(m_streamMutex);
    auto it = m_streams.find(id);
    if (it == m_streams.end())
        return;
    it->second->seeking = on;
    for (auto &queue : it->second->pending)
        queue.clear();
}

// Offers the waiting frames again and works out m_waiting and m_reporting afresh; from these
// nextRound() chooses how soon the next round comes.
void Session::feedPending()
{
    std::lock_guard lock(m_streamMutex);
    m_waiting = false;
    m_reporting = false;
    for (auto &[id, s] : m_streams) {
        if (s->kind == Stream::Kind::Download) {
            feedDownload(id, *s);
            // An ending download counts as waiting even with an empty queue, so rounds keep coming
            // to see its end taken or its deadline pass.
            m_waiting = m_waiting || (s->state == 1 && (s->ending || !s->pending.front().empty()));
            continue;
        }
        m_reporting = m_reporting || (s->kind == Stream::Kind::Playback && s->callback);
        bool drained = true;
        for (size_t w = 0; w < s->pending.size() && w < s->ports.size(); ++w) {
            auto &queue = s->pending[w];
            while (!queue.empty()) {
                const std::string &f = queue.front();
                if (RODedeInputNetFrame(s->ports[w], f.data(), int32_t(f.size())) ==
                    RODEDE_E_FULL)
                    break;
                queue.pop_front();
            }
            // The hold is for the whole stream, so every window must be below 16 frames before it
            // is lifted; one slow window keeps it on.
            drained = drained && queue.size() < HoldThreshold / 2;
            m_waiting = m_waiting || !queue.empty();
        }
        if (s->held && drained)
            hold(id, *s, false);
    }
}

// Blocks until the reply, the end of the session or the timeout. When the device answers with an
// error the result is false, but *reply still holds the answer; when nothing was sent or no answer
// came in time, *reply is left alone.
bool Session::request(const std::string &key, const Json::Value &param, Json::Value *reply)
{
    // On a login loop the wait would hold up every login the loop serves,
    // this one's reply included.
    if (dodiv::IoLoop::onLoginLoop()) {
        debugLine("%s: %s refused in a callback of the library", m_name.c_str(), key.c_str());
        return false;
    }
    // Shared with m_pending, because dispatch() and failPending() erase the entry before this
    // thread wakes and reads it.
    auto pending = std::make_shared<Pending>();
    uint32_t seq = 0;
    {
        std::lock_guard lock(m_pendingMutex);
        if (!m_connected)
            return false;
        seq = m_nextSeq++;
        // Registered before the command is queued; otherwise a quick reply could find no entry and
        // be dropped.
        m_pending[seq] = pending;
    }
    Json::Value command(Json::objectValue);
    command["KEY"] = key;
    command["PARAM"] = param;
    const std::string frame = wire::encode(wire::Command, seq, compact(command));
    {
        std::lock_guard lock(m_outMutex);
        m_out += frame;
    }
    wake();
    std::unique_lock lock(m_pendingMutex);
    const bool answered = m_pendingCv.wait_for(lock,
                                               std::chrono::milliseconds(m_options.replyTimeoutMs),
                                               [&] { return pending->done; });
    if (!answered) {
        // Left in, the entry would stay until a late reply or the end of the session.
        m_pending.erase(seq);
        return false;
    }
    if (reply)
        *reply = std::move(pending->reply);
    return pending->ok;
}

// The queues are sized before the stream is entered in the map, as onMedia() indexes them by
// window without a check. A stream already under this id is replaced.
void Session::addStream(uint32_t id, std::shared_ptr<Stream> stream)
{
    // A download keeps its waiting frames in the first queue.
    stream->pending.resize(std::max<size_t>(stream->ports.size(), 1));
    {
        std::lock_guard lock(m_streamMutex);
        m_streams[id] = std::move(stream);
    }
    // The rounds learn of it (a playback's positions are reported).
    wake();
}

// Gives null for an unknown id. The rounds no longer find the stream afterwards, and the caller's
// share keeps it alive.
std::shared_ptr<Stream> Session::removeStream(uint32_t id)
{
    std::lock_guard lock(m_streamMutex);
    auto it = m_streams.find(id);
    if (it == m_streams.end())
        return nullptr;
    auto s = it->second;
    m_streams.erase(it);
    return s;
}

// Only queues the frame: a failed write is not told to the caller, and endSession() drops what is
// still waiting.
void Session::sendMedia(uint32_t stream, const std::string &frame)
{
    {
        std::lock_guard lock(m_outMutex);
        m_out += wire::encodeMedia(stream, 0, frame);
    }
    wake();
}

} // namespace napi
