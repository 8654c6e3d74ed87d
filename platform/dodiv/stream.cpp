#include "stream.h"

#include "connection.h"
#include "log.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace dodiv {

using namespace std::chrono;

namespace {

// How long a ticket may wait for its stream connection (the device keeps it
// for a little longer).
constexpr int TicketMs = 5000;

int msUntil(Stream::Clock::time_point t, Stream::Clock::time_point now)
{
    if (t == Stream::Clock::time_point::max())
        return 3600000;
    const auto d = duration_cast<milliseconds>(t - now).count();
    return d < 0 ? 0 : (d > 3600000 ? 3600000 : int(d));
}

} // namespace

Stream::Stream(std::shared_ptr<Connection> login, uint32_t kind)
    : m_login(std::move(login)), m_kind(kind), m_options(m_login->options()),
      m_peer(m_login->pinKey()), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_link(m_wakeFd)
{
}

Stream::~Stream()
{
    if (m_thread.joinable())
        m_thread.detach();
    m_link.close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool Stream::onStreamThread() const
{
    return std::this_thread::get_id() == m_threadId.load();
}

void Stream::wake()
{
    const uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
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

size_t Stream::pendingOutput()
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
    if (Connection::statusOf(ticketReply) != wire::Ok || ticket.size() != 32) {
        debugLine("%s gave no ticket for a stream", m_peer.c_str());
        *status = ticketReply ? Connection::statusOf(ticketReply) : 0;
        return false;
    }
    std::string error;
    if (m_link.dial(m_login->host(), m_login->port(), m_login->tls(), m_options.connectTimeoutMs,
                    m_peer, &error) != Link::Dialed::Ok) {
        if (!m_stopping)
            debugLine("stream connection to %s failed: %s", m_peer.c_str(), error.c_str());
        return false;
    }
    // The device greets every connection; a stream answers with its ticket
    // instead of a login.
    wire::Message hello;
    if (!m_link.readMessage(&hello, m_options.connectTimeoutMs, m_peer.c_str()) ||
        hello.kind != wire::Hello) {
        if (!m_stopping)
            debugLine("%s did not greet the stream connection", m_peer.c_str());
        return false;
    }
    wire::Writer w(wire::StreamOpen, 1);
    w.bytes(wire::TTicket, ticket).u32(wire::TStreamKind, m_kind);
    fillOpen(w);
    wire::Message reply;
    if (!m_link.sendNow(w.finish(), m_options.requestTimeoutMs) ||
        !m_link.readMessage(&reply, m_options.requestTimeoutMs, m_peer.c_str())) {
        if (!m_stopping)
            debugLine("%s did not answer the stream request", m_peer.c_str());
        return false;
    }
    if ((reply.kind != wire::StreamReply && reply.kind != wire::Error) || reply.seq != 1) {
        debugLine("%s answered the stream request with message %u", m_peer.c_str(), reply.kind);
        return false;
    }
    *status = reply.u32Or(wire::TStatus, wire::Failed);
    if (reply.kind != wire::StreamReply || *status != wire::Ok) {
        m_link.close();
        return false;
    }
    m_opened = true;
    accepted(reply);
    return true;
}

void Stream::start()
{
    auto self = shared_from_this();
    m_thread = std::thread([self] { self->run(); });
}

void Stream::stop()
{
    m_stopping = true;
    wake();
    if (!m_thread.joinable())
        return;
    if (onStreamThread())
        m_thread.detach(); // stopped from its own callback: the thread ends after it
    else
        m_thread.join();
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
    if (!serve() && !m_stopping)
        broken(m_timedOut);
    m_link.close();
}

// The stream's rounds until it ends: true when it ended by stop() or
// finish(), false when the connection failed or timed out.
bool Stream::serve()
{
    Transport &transport = m_link.transport();
    wire::FrameReader &reader = m_link.reader();
    const auto keepalive = milliseconds(m_options.keepaliveMs);
    Liveness liveness(3 * keepalive, milliseconds(m_options.frameTimeoutMs));
    auto lastSend = Clock::now();
    liveness.reset(lastSend);
    std::vector<char> buffer(65536);
    for (;;) {
        if (m_stopping || m_finished)
            return true;
        {
            std::lock_guard lock(m_outMutex);
            for (std::string &frame : m_outQueue)
                m_outbuf += frame;
            m_outQueue.clear();
        }
        auto now = Clock::now();
        tick(now);
        if (m_stopping || m_finished)
            return true;
        if (liveness.expired(now)) {
            debugLine(liveness.frameTooSlow(now) ? "%s did not finish a stream frame in time"
                                                 : "stream of %s stopped answering",
                      m_peer.c_str());
            m_timedOut = true;
            return false;
        }
        if (m_outbuf.empty() && now - lastSend >= keepalive) {
            const std::string ping = wire::Writer(wire::Ping, 0).finish();
            m_outbuf = ping;
            m_outBytes += ping.size();
        }
        int timeout = std::min(msUntil(liveness.deadline(), now), msUntil(nextTick(), now));
        if (m_outbuf.empty())
            timeout = std::min(timeout, msUntil(lastSend + keepalive, now));
        if (transport.hasBuffered())
            timeout = 0;
        pollfd fds[2] = {{transport.fd(), transport.pollEvents(!m_outbuf.empty()), 0},
                         {m_wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, timeout);
        if (n < 0 && errno != EINTR)
            return false;
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            while (::read(m_wakeFd, &value, sizeof value) > 0) {
            }
        }
        if (m_stopping)
            return true;
        now = Clock::now();
        while (!m_outbuf.empty()) {
            size_t written = 0;
            const auto io = transport.write(m_outbuf.data(), m_outbuf.size(), &written);
            if (io == Transport::Io::Closed)
                return false;
            if (written) {
                m_outbuf.erase(0, written);
                m_outBytes -= written;
                lastSend = now;
            }
            if (io == Transport::Io::WouldBlock)
                break;
        }
        if (!(fds[0].revents || transport.hasBuffered()))
            continue;
        // What came before the device closed the connection (such as its
        // last notice) is still handled.
        bool closed = false;
        for (size_t total = 0; total < ReadPerRound;) {
            size_t got = 0;
            const auto io = transport.read(buffer.data(), buffer.size(), &got);
            if (io == Transport::Io::Closed) {
                closed = true;
                break;
            }
            if (io == Transport::Io::WouldBlock)
                break;
            reader.append(buffer.data(), got);
            total += got;
        }
        wire::Message message;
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
                debugLine("malformed media message %u from %s; stream closed", message.kind,
                          m_peer.c_str());
                return false;
            }
            if (m_stopping || m_finished)
                return true;
        }
        if (r == wire::FrameReader::Bad) {
            debugLine("malformed frame from %s (%s); stream closed", m_peer.c_str(),
                      reader.error());
            return false;
        }
        if (closed)
            return false;
        liveness.update(now, completed, reader.buffered() > 0);
    }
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
