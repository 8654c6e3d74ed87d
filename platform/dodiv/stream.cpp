#include "stream.h"

#include "connection.h"
#include "ioloop.h"
#include "log.h"

#include <cerrno>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace dodiv {

using namespace std::chrono;

namespace {

// How long a ticket may wait for its stream connection (the device keeps it
// for a little longer).
constexpr int TicketMs = 5000;

// Room a read asks of the frame reader.
constexpr size_t ReadRoom = 16384;

} // namespace

Stream::Stream(std::shared_ptr<Connection> login, uint32_t kind)
    : m_login(std::move(login)), m_kind(kind), m_options(m_login->options()),
      m_peer(m_login->pinKey()), m_link(m_wakeFd)
{
}

Stream::~Stream()
{
    if (m_thread.joinable())
        m_thread.detach();
    m_link.close();
}

void Stream::send(std::string frame)
{
    if (frame.empty())
        return;
    m_outBytes += frame.size();
    {
        std::lock_guard lock(m_outMutex);
        m_outQueue.push_back(std::move(frame));
    }
    wake();
}

size_t Stream::pendingOutput() const
{
    return m_outBytes;
}

bool Stream::open(uint32_t *status)
{
    *status = 0;
    const auto ticketReply = m_login->request(
        wire::StreamTicket, [&](wire::Writer &w) { w.u32(wire::TStreamKind, m_kind); }, TicketMs,
        &m_stopping);
    const std::string_view ticket =
        ticketReply ? ticketReply->bytes(wire::TTicket) : std::string_view();
    const std::string stateKey = m_peer + " streams";
    if (Connection::statusOf(ticketReply) != wire::Ok || ticket.size() != 32) {
        // A request our own stop cancelled is no fault of the device.
        if (!m_stopping)
            stateLine(stateKey.c_str(), "no ticket", "%s gave no ticket for a stream",
                      m_peer.c_str());
        *status = ticketReply ? Connection::statusOf(ticketReply) : 0;
        return false;
    }
    std::string error;
    if (m_link.dial(m_login->host(), m_login->port(), m_login->tls(), m_options.connectTimeoutMs,
                    m_peer, &error) != Link::Dialed::Ok) {
        if (!m_stopping)
            stateLine(stateKey.c_str(), "unreachable", "stream connection to %s failed: %s",
                      m_peer.c_str(), error.c_str());
        return false;
    }
    // The device greets every connection; a stream answers with its ticket
    // instead of a login.
    wire::Message hello;
    if (!m_link.readMessage(&hello, m_options.connectTimeoutMs, m_peer.c_str()) ||
        hello.kind != wire::Hello) {
        if (!m_stopping)
            stateLine(stateKey.c_str(), "no greeting", "%s did not greet the stream connection",
                      m_peer.c_str());
        return false;
    }
    wire::Writer w(wire::StreamOpen, 1);
    w.bytes(wire::TTicket, ticket).u32(wire::TStreamKind, m_kind);
    fillOpen(w);
    wire::Message reply;
    if (!m_link.sendNow(w.finish(), m_options.requestTimeoutMs) ||
        !m_link.readMessage(&reply, m_options.requestTimeoutMs, m_peer.c_str())) {
        if (!m_stopping)
            stateLine(stateKey.c_str(), "no answer", "%s did not answer the stream request",
                      m_peer.c_str());
        return false;
    }
    if ((reply.kind != wire::StreamReply && reply.kind != wire::Error) || reply.seq != 1) {
        debugLine("%s answered the stream request with message %u", m_peer.c_str(), reply.kind);
        return false;
    }
    *status = reply.u32Or(wire::TStatus, wire::Failed);
    if (*status == wire::NotAllowed) {
        // The ticket ran out before the device read it: the connection took
        // longer than its ten seconds (a starved machine, a slow link). The
        // device refused nothing; the stream is as good as one it did not
        // answer, and is opened again with a new ticket.
        if (!m_stopping)
            stateLine(stateKey.c_str(), "ticket ran out",
                      "the stream ticket of %s ran out before its connection was made",
                      m_peer.c_str());
        *status = 0;
        m_link.close();
        return false;
    }
    if (reply.kind != wire::StreamReply || *status != wire::Ok) {
        m_link.close();
        return false;
    }
    stateLine(stateKey.c_str(), "ok", "streams of %s open again", m_peer.c_str());
    m_opened = true;
    accepted(reply);
    return true;
}

void Stream::start()
{
    auto self = shared_from_this();
    m_thread = rodede::LaunchedThread([self] { self->run(); });
}

std::string Stream::what() const
{
    switch (m_kind) {
    case wire::PlaybackStream:
        return "playback stream";
    case wire::DownloadStream:
        return "download stream";
    case wire::UpgradeStream:
        return "upgrade stream";
    case wire::TalkStream:
        return "talk stream";
    default:
        return "stream";
    }
}

bool Stream::inOwnCallback() const
{
    return IoLoop::serving() == this || std::this_thread::get_id() == m_threadId.load();
}

void Stream::stop()
{
    m_stopping = true;
    wake();
    if (inOwnCallback()) {
        // Stopped from its own callback: the rounds end after it.
        if (m_thread.isCurrent())
            m_thread.detach();
        return;
    }
    if (m_thread.joinable())
        m_thread.join();
    // A shared IO thread checks the flag under this lock before each round;
    // once it is ours, the round in progress is over and no other starts.
    // The device learns at once that the stream is gone; the IO thread
    // closes the socket when it notices.
    std::lock_guard lock(m_roundMutex);
    if (m_inLoop && m_link.transport().isOpen())
        m_link.transport().shutdownBoth();
}

void Stream::run()
{
    blockSigpipe();
    m_threadId = std::this_thread::get_id();
    if (!m_opened) {
        uint32_t status = 0;
        if (!open(&status)) {
            if (!m_stopping)
                openFailed(status);
            m_link.close();
            return;
        }
    }
    beginRounds();
    if (ownThread()) {
        endRounds(serveHere());
        return;
    }
    // The opening thread's work is done; callbacks now come from the loop.
    // A stop() joins this thread before it looks whether the loop has it.
    m_threadId = std::thread::id();
    try {
        IoLoop::serve(IoLoop::Pool::Streams, shared_from_this());
    } catch (const std::system_error &) {
        // No thread to serve it: it ends as a broken stream does.
        m_threadId = std::this_thread::get_id();
        endRounds(Round::Failed);
    }
}

void Stream::beginRounds()
{
    m_lastSend = Clock::now();
    m_liveness = Liveness(3 * milliseconds(m_options.keepaliveMs),
                          milliseconds(m_options.frameTimeoutMs));
    m_liveness.reset(m_lastSend);
}

void Stream::endRounds(Round how)
{
    if (how == Round::Failed && !m_stopping)
        broken(m_timedOut);
    m_link.close();
}

// The rounds of a stream with a thread of its own, until it ends.
Stream::Round Stream::serveHere()
{
    bool readable = false;
    for (;;) {
        const Round r = round(readable);
        if (r != Round::Going)
            return r;
        const auto now = Clock::now();
        pollfd fds[2] = {{m_link.transport().fd(), ioEvents(), 0}, {m_wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, msUntil(nextRound(now), now));
        if (n < 0 && errno != EINTR)
            return Round::Failed;
        if (fds[1].revents & POLLIN)
            drainWake();
        readable = n > 0 && fds[0].revents != 0;
    }
}

short Stream::ioEvents() const
{
    return m_link.transport().pollEvents(!m_outbuf.empty());
}

Stream::Clock::time_point Stream::nextRound(Clock::time_point now) const
{
    if (m_link.transport().hasBuffered())
        return now;
    auto next = std::min(m_liveness.deadline(), nextTick());
    if (m_outbuf.empty())
        next = std::min(next, m_lastSend + milliseconds(m_options.keepaliveMs));
    return next;
}

Stream::Round Stream::round(bool readable)
{
    if (m_stopping || m_finished)
        return Round::Ended;
    {
        std::lock_guard lock(m_outMutex);
        for (std::string &frame : m_outQueue)
            m_outbuf += frame;
        m_outQueue.clear();
    }
    const auto now = Clock::now();
    tick(now);
    if (m_stopping || m_finished)
        return Round::Ended;
    // What the device sent while this loop was kept from running is read
    // before the stream is judged: pictures waiting in the socket are not
    // a silent device.
    if (readable || m_link.transport().hasBuffered()) {
        const Round read = readMessages(now);
        if (read != Round::Going)
            return read;
    }
    if (m_liveness.expired(now)) {
        const std::string what = this->what();
        if (m_liveness.frameTooSlow(now))
            stateLine(stateKey().c_str(), "slow", "%s did not finish a frame of its %s in time",
                      m_peer.c_str(), what.c_str());
        else
            stateLine(stateKey().c_str(), "silent", "%s of %s stopped answering", what.c_str(),
                      m_peer.c_str());
        m_timedOut = true;
        return Round::Failed;
    }
    if (m_outbuf.empty() && now - m_lastSend >= milliseconds(m_options.keepaliveMs)) {
        m_outbuf = wire::Writer(wire::Ping, 0).finish();
        m_outBytes += m_outbuf.size();
    }
    if (!flushOutput(now))
        return Round::Failed;
    return Round::Going;
}

bool Stream::flushOutput(Clock::time_point now)
{
    Transport &transport = m_link.transport();
    while (!m_outbuf.empty()) {
        size_t written = 0;
        const auto io = transport.write(m_outbuf.data(), m_outbuf.size(), &written);
        if (io == Transport::Io::Closed)
            return false;
        if (written) {
            m_outbuf.erase(0, written);
            m_outBytes -= written;
            m_lastSend = now;
        }
        if (io == Transport::Io::WouldBlock)
            break;
    }
    return true;
}

Stream::Round Stream::readMessages(Clock::time_point now)
{
    Transport &transport = m_link.transport();
    wire::FrameReader &reader = m_link.reader();
    // What came before the device closed the connection (such as its last
    // notice) is still handled.
    bool closed = false;
    for (size_t total = 0; total < ReadPerRound;) {
        const auto room = reader.room(ReadRoom);
        size_t got = 0;
        const auto io = transport.read(room.data, room.size, &got);
        if (io == Transport::Io::Closed) {
            closed = true;
            break;
        }
        if (io == Transport::Io::WouldBlock)
            break;
        reader.commit(got);
        total += got;
        // A short plain read emptied the socket, and TLS holding nothing
        // more read all the socket had with its read-ahead (or a full
        // buffer's worth, which poll reports again): poll says when more
        // comes, which saves a read that would only find nothing.
        if (!transport.hasBuffered() && (transport.isTls() || got < room.size))
            break;
    }
    wire::Message &message = m_message;
    wire::FrameReader::Result r;
    bool completed = false;
    while ((r = reader.next(&message)) == wire::FrameReader::Ok) {
        completed = true;
        if (message.kind == wire::Ping) {
            send(wire::Writer(wire::Pong, message.seq).finish());
            continue;
        }
        if (message.kind == wire::Pong)
            continue;
        if (!handle(message)) {
            stateLine(stateKey().c_str(), "malformed",
                      "malformed media message %u on the %s of %s; stream closed", message.kind,
                      what().c_str(), m_peer.c_str());
            return Round::Failed;
        }
        if (!m_saidWorking && showsItWorks(message)) {
            m_saidWorking = true;
            stateLine(stateKey().c_str(), "ok", "%s of %s works again", what().c_str(),
                      m_peer.c_str());
        }
        if (m_stopping || m_finished)
            return Round::Ended;
    }
    if (r == wire::FrameReader::Bad) {
        stateLine(stateKey().c_str(), "malformed",
                  "malformed frame on the %s of %s (%s); stream closed", what().c_str(),
                  m_peer.c_str(), reader.error());
        return Round::Failed;
    }
    if (closed)
        return Round::Failed;
    m_liveness.update(now, completed, reader.buffered() > 0);
    return Round::Going;
}

void Stream::replay(const uint8_t *data, size_t size)
{
    m_opened = true;
    wire::FrameReader &reader = m_link.reader();
    reader.append(data, size);
    wire::Message message;
    while (!m_finished && reader.next(&message) == wire::FrameReader::Ok) {
        if (message.kind == wire::Ping || message.kind == wire::Pong)
            continue;
        if (!handle(message)) {
            broken(false);
            return;
        }
        tick(Clock::now());
    }
}

} // namespace dodiv
