#include "napisession.h"

#include "napiclock.h"
#include "napijson.h"
#include "napilog.h"
#include "napipins.h"

#include "dodiv/auth.h"
#include "dodiv/mediachecks.h"
#include "dodiv/pacing.h"
#include "dodiv/piecewriter.h"
#include "dodiv/transport.h"
#include "rodede/rodede.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace napi {

namespace {

// The header of every "RDNF" frame before its access unit.
constexpr size_t NetFrameHeaderSize = 32;
// Frames a full player may leave waiting per window before the oldest go.
constexpr size_t MaxPendingFrames = 4096;
constexpr int DownloadFinishMs = 10000;
// Frames waiting for a full player before the device is asked to hold.
constexpr size_t HoldThreshold = 32;
constexpr int64_t ReportIntervalMs = 250;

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

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SSL_CTX *clientContext()
{
    static SSL_CTX *ctx = dodiv::newClientContext();
    return ctx;
}

} // namespace

Stream::Stream() = default;

void Stream::onPlayerMessage(int32_t code, void *user)
{
    auto *s = static_cast<Stream *>(user);
    // The first window's player speaks for a group.
    if (code == RODEDE_MSG_END && s->callback)
        s->callback(NAPI_CB_END, s->user, nullptr, 0, 0);
}
Stream::~Stream() = default;

int32_t Stream::portOfChannel(uint32_t channel) const
{
    for (size_t i = 0; i < channels.size() && i < ports.size(); ++i) {
        if (channels[i] == channel)
            return ports[i];
    }
    return ports.size() == 1 ? ports.front() : 0;
}

Session::Session(std::string host, uint16_t port, std::string user, std::string password,
                 NAPI_Callback callback, void *userData, SessionOptions options)
    : m_host(std::move(host)), m_port(port), m_user(std::move(user)),
      m_password(std::move(password)), m_callback(callback), m_userData(userData),
      m_options(options)
{
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
}

Session::~Session()
{
    stop();
    if (m_wake[0] >= 0) {
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
}

void Session::start()
{
    m_thread = std::thread(&Session::run, this);
}

void Session::stop()
{
    m_stop = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void Session::wake()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

int Session::waitFirstOutcome(int timeoutMs)
{
    std::unique_lock lock(m_outcomeMutex);
    m_outcomeCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return m_outcome != -2; });
    return m_outcome == -2 ? -1 : m_outcome;
}

void Session::callLogin(int type, int index)
{
    if (m_callback)
        m_callback(type, m_userData, nullptr, 0, index);
}

void Session::run()
{
    dodiv::blockSigpipe();
    bool first = true;
    // Paced as the maker's connections are: at once after a loss, then
    // growing pauses up to the longest.
    dodiv::Pacing pacing(m_options.reconnectMs);
    pacing.next();
    auto settle = [this, &first](int outcome) {
        if (!first)
            return;
        first = false;
        std::lock_guard lock(m_outcomeMutex);
        m_outcome = outcome;
        m_outcomeCv.notify_all();
    };
    while (!m_stop) {
        const Outcome outcome = connectAndLogin();
        if (outcome == Outcome::LoggedIn) {
            // Commands are taken from the moment anyone can hear of the login:
            // a caller woken by the outcome or the callback sends at once.
            {
                std::lock_guard lock(m_pendingMutex);
                m_connected = true;
            }
            settle(0);
            pacing.reset();
            callLogin(NAPI_CB_CONNECTED);
            serve();
            if (!m_stop)
                callLogin(NAPI_CB_LOST);
        } else if (outcome == Outcome::Refused) {
            // A refusal is final; the first one is the LOGIN's error word.
            if (!first)
                callLogin(NAPI_CB_REFUSED, m_lastRefusal);
            settle(m_lastRefusal);
            m_transport.reset();
            return;
        } else {
            settle(-1);
        }
        m_transport.reset();
        if (m_stop)
            break;
        if (const int pause = pacing.next())
            dodiv::waitFor(m_wake[0], POLLIN, pause, -1);
        char drain[64];
        while (::read(m_wake[0], drain, sizeof drain) > 0) {
        }
    }
}

bool Session::readFrameBlocking(wire::Frame *frame, int timeoutMs)
{
    const int64_t deadline = nowMs() + timeoutMs;
    char buffer[4096];
    for (;;) {
        switch (m_reader.next(frame)) {
        case wire::FrameReader::Ok:
            return true;
        case wire::FrameReader::Bad:
            debugLine("%s:%u: %s", m_host.c_str(), m_port, m_reader.error());
            return false;
        case wire::FrameReader::NeedMore:
            break;
        }
        const int64_t left = deadline - nowMs();
        if (left <= 0 || m_stop)
            return false;
        if (!m_transport->hasBuffered() &&
            dodiv::waitFor(m_transport->fd(), m_transport->pollEvents(false), int(left),
                           m_wake[0]) != 1)
            return false;
        size_t got = 0;
        const auto io = m_transport->read(buffer, sizeof buffer, &got);
        if (io == dodiv::Transport::Io::Closed)
            return false;
        if (got)
            m_reader.append(buffer, got);
    }
}

bool Session::writeAllBlocking(const std::string &bytes, int timeoutMs)
{
    const int64_t deadline = nowMs() + timeoutMs;
    size_t done = 0;
    while (done < bytes.size()) {
        size_t written = 0;
        const auto io = m_transport->write(bytes.data() + done, bytes.size() - done, &written);
        if (io == dodiv::Transport::Io::Closed)
            return false;
        done += written;
        if (done == bytes.size())
            break;
        const int64_t left = deadline - nowMs();
        if (left <= 0 || dodiv::waitFor(m_transport->fd(), m_transport->pollEvents(true),
                                        int(left), m_wake[0]) != 1)
            return false;
    }
    return true;
}

Session::Outcome Session::connectAndLogin()
{
    m_reader = wire::FrameReader();
    m_transport = std::make_unique<dodiv::Transport>();
    std::string error;
    if (!m_transport->connectTo(m_host, m_port, m_options.connectTimeoutMs, m_wake[0], &error)) {
        debugLine("%s:%u: %s", m_host.c_str(), m_port, error.c_str());
        m_transport->close();
        return Outcome::Unreachable;
    }
    std::string fingerprint;
    SSL_CTX *ctx = clientContext();
    if (!ctx || !m_transport->startTls(ctx, m_options.connectTimeoutMs, m_wake[0], &fingerprint,
                                       &error)) {
        debugLine("%s:%u: TLS: %s", m_host.c_str(), m_port, error.c_str());
        m_transport->close();
        return Outcome::Unreachable;
    }
    if (!pinAllows(m_host, m_port, fingerprint)) {
        debugLine("%s:%u: the device certificate differs from the pinned one; delete and add "
                  "the device again to trust its new certificate",
                  m_host.c_str(),
                  m_port);
        m_lastRefusal = PinRefusal;
        return Outcome::Refused;
    }
    wire::Frame hello;
    Json::Value helloJson;
    if (!readFrameBlocking(&hello, m_options.connectTimeoutMs) || hello.kind != wire::Hello ||
        !parseObject(hello.payload, &helloJson)) {
        debugLine("%s:%u: no greeting", m_host.c_str(), m_port);
        m_transport->close();
        return Outcome::Unreachable;
    }
    const std::string serverNonce = wire::fromHex(helloJson.get("NONCE", "").asString());
    if (serverNonce.size() != dodiv::auth::NonceSize) {
        debugLine("%s:%u: bad greeting", m_host.c_str(), m_port);
        m_transport->close();
        return Outcome::Unreachable;
    }
    const std::string clientNonce = dodiv::auth::randomBytes(dodiv::auth::NonceSize);
    Json::Value login;
    login["USER"] = m_user;
    login["CNONCE"] = wire::toHex(clientNonce);
    login["PROOF"] = wire::toHex(
        dodiv::auth::loginProof(m_password, serverNonce, clientNonce, m_user));
    wire::Frame answer;
    Json::Value answerJson;
    if (!writeAllBlocking(wire::encode(wire::Login, 0, compact(login)),
                          m_options.connectTimeoutMs) ||
        !readFrameBlocking(&answer, m_options.connectTimeoutMs) ||
        answer.kind != wire::LoginReply || !parseObject(answer.payload, &answerJson)) {
        debugLine("%s:%u: no login answer", m_host.c_str(), m_port);
        m_transport->close();
        return Outcome::Unreachable;
    }
    const Json::Value &status = answerJson["STATUS"];
    const int code = status.isUInt() ? int(status.asUInt()) : 1;
    if (code != 0) {
        debugLine("%s:%u: login refused (%d)", m_host.c_str(), m_port, code);
        m_lastRefusal = code;
        return Outcome::Refused;
    }
    return Outcome::LoggedIn;
}

void Session::serve()
{
    std::string sending;
    char buffer[65536];
    while (!m_stop) {
        {
            std::lock_guard lock(m_outMutex);
            sending.append(m_out);
            m_out.clear();
        }
        bool waiting = false;
        {
            std::lock_guard lock(m_streamMutex);
            for (const auto &[id, s] : m_streams) {
                for (const auto &q : s->pending)
                    waiting = waiting || !q.empty();
            }
        }
        pollfd fds[2] = {{m_transport->fd(), m_transport->pollEvents(!sending.empty()), 0},
                         {m_wake[0], POLLIN, 0}};
        const int timeout = m_transport->hasBuffered() ? 0 : waiting ? 20 : int(ReportIntervalMs);
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        bool closed = false;
        for (;;) {
            size_t got = 0;
            const auto io = m_transport->read(buffer, sizeof buffer, &got);
            if (got)
                m_reader.append(buffer, got);
            if (io == dodiv::Transport::Io::Closed) {
                closed = true;
                break;
            }
            if (io == dodiv::Transport::Io::WouldBlock || !got)
                break;
        }
        wire::Frame frame;
        wire::FrameReader::Result r;
        while ((r = m_reader.next(&frame)) == wire::FrameReader::Ok)
            dispatch(frame);
        if (r == wire::FrameReader::Bad) {
            debugLine("%s:%u: %s", m_host.c_str(), m_port, m_reader.error());
            closed = true;
        }
        while (!sending.empty() && !closed) {
            size_t written = 0;
            const auto io = m_transport->write(sending.data(), sending.size(), &written);
            sending.erase(0, written);
            if (io == dodiv::Transport::Io::Closed)
                closed = true;
            if (io != dodiv::Transport::Io::Ok || !written)
                break;
        }
        feedPending();
        reportPositions();
        if (closed)
            break;
    }
    {
        std::lock_guard lock(m_pendingMutex);
        m_connected = false;
    }
    failPending();
    {
        std::lock_guard lock(m_outMutex);
        m_out.clear();
    }
    m_transport->close();
}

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
        const bool parsed = parseObject(frame.payload, &reply);
        if (!parsed)
            debugLine("%s:%u: a reply that does not parse", m_host.c_str(), m_port);
        std::lock_guard lock(m_pendingMutex);
        auto it = m_pending.find(frame.seq);
        if (it == m_pending.end())
            return;
        const Json::Value &status = reply["STATUS"];
        it->second->ok = parsed && status.isUInt() && status.asUInt() == 0;
        it->second->reply = std::move(reply);
        it->second->done = true;
        m_pending.erase(it);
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
        s.reportedSecond = -1;
        return;
    }
    if (s.kind == Stream::Kind::Download) {
        if (type == NAPI_CB_END)
            finishDownload(s, true);
        else if (type == 15)
            finishDownload(s, false);
        return;
    }
    // A playback's end is told by its player, once it showed the last frame.
    if (s.kind == Stream::Kind::Playback && type != NAPI_CB_NOTICE)
        return;
    if ((type == NAPI_CB_NOTICE || type == NAPI_CB_END || type == 15) && s.callback)
        s.callback(type, s.user, text.c_str(), int32_t(text.size()), 0);
}

void Session::finishDownload(Stream &s, bool ok)
{
    if (s.state != 1 || !s.writer)
        return;
    if (ok && s.writer->finish(DownloadFinishMs, s.cancel) && s.writer->commit()) {
        s.state = 3;
        return;
    }
    s.writer->abort();
    s.state = 2;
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
    case Stream::Kind::Download:
        if (s.state != 1 || !s.writer)
            return;
        if (!s.writer->write(frame, s.cancel)) {
            s.writer->abort();
            s.state = 2;
            return;
        }
        if (frame.size() > NetFrameHeaderSize)
            s.got += frame.size() - NetFrameHeaderSize;
        return;
    case Stream::Kind::Talk:
        if (!s.ports.empty())
            RODedeInputNetFrame(s.ports.front(), frame.data(), int32_t(frame.size()));
        return;
    case Stream::Kind::Live:
    case Stream::Kind::Playback:
        break;
    }
    if (s.seeking)
        return;
    if (s.callback)
        s.callback(NAPI_CB_DATA, s.user, frame.data(), int32_t(frame.size()), int32_t(channel));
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
    if (queue.empty()) {
        const int32_t r =
            RODedeInputNetFrame(s.ports[window], frame.data(), int32_t(frame.size()));
        if (r != RODEDE_E_FULL)
            return;
    }
    if (queue.size() >= MaxPendingFrames) {
        debugLine("%s:%u: a stalled player lost a frame", m_host.c_str(), m_port);
        queue.pop_front();
    }
    queue.emplace_back(frame);
    if (s.kind == Stream::Kind::Playback && queue.size() >= HoldThreshold && !s.held)
        hold(id, s, true);
}

void Session::hold(uint32_t id, Stream &s, bool on)
{
    s.held = on;
    Json::Value control(Json::objectValue);
    control["STREAM"] = id;
    control["HOLD"] = on;
    std::lock_guard lock(m_outMutex);
    m_out += wire::encode(wire::Control, 0, compact(control));
}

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

void Session::feedPending()
{
    std::lock_guard lock(m_streamMutex);
    for (auto &[id, s] : m_streams) {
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
            drained = drained && queue.size() < HoldThreshold / 2;
        }
        if (s->held && drained)
            hold(id, *s, false);
    }
}

bool Session::request(const std::string &key, const Json::Value &param, Json::Value *reply)
{
    auto pending = std::make_shared<Pending>();
    uint32_t seq = 0;
    {
        std::lock_guard lock(m_pendingMutex);
        if (!m_connected)
            return false;
        seq = m_nextSeq++;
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
        m_pending.erase(seq);
        return false;
    }
    if (reply)
        *reply = std::move(pending->reply);
    return pending->ok;
}

void Session::addStream(uint32_t id, std::shared_ptr<Stream> stream)
{
    stream->pending.resize(stream->ports.size());
    std::lock_guard lock(m_streamMutex);
    m_streams[id] = std::move(stream);
}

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

void Session::sendMedia(uint32_t stream, const std::string &frame)
{
    {
        std::lock_guard lock(m_outMutex);
        m_out += wire::encodeMedia(stream, 0, frame);
    }
    wake();
}

} // namespace napi
