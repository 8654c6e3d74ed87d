/*
 * Runs one device connection with blocking calls that the wake descriptor can end early. dial()
 * connects, then either checks the TLS certificate against its pin or sends the plain protocol's
 * first ping; after that whole messages are read and sent, each under one deadline. Bytes read
 * beyond a message stay in the frame reader for the next call, and closing discards them.
 */
#include "link.h"

#include "library.h"
#include "log.h"

#include <chrono>

namespace dodiv {

using Clock = std::chrono::steady_clock;

// Clamped to 0 to 3600000: a deadline already past gives 0, one two hours away gives one hour.
static int msLeft(Clock::time_point deadline)
{
    const auto d =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return d < 0 ? 0 : (d > 3600000 ? 3600000 : int(d));
}

Link::Dialed Link::dial(const std::string &host, uint16_t port, bool tls, int timeoutMs,
                        const std::string &pinKey, std::string *error)
{
    if (!connect(host, port, timeoutMs, error))
        return Dialed::Failed;
    // Each step gets the full timeoutMs, so 5000 allows about 10000 for both.
    return secure(tls, timeoutMs, pinKey, error);
}

bool Link::connect(const std::string &host, uint16_t port, int timeoutMs, std::string *error)
{
    close();
    return m_transport.connectTo(host, port, timeoutMs, m_wakeFd, error);
}

Link::Dialed Link::secure(bool tls, int timeoutMs, const std::string &pinKey, std::string *error)
{
    if (tls) {
        std::string fingerprint;
        if (!m_transport.startTls(Library::instance().sslContext(), timeoutMs, m_wakeFd,
                                  &fingerprint, error))
            return Dialed::Failed;
        // Checked before any message is sent. A first-time pin passes like a match; only a changed
        // certificate is refused.
        if (Library::instance().pins().check(pinKey, fingerprint) == PinStore::Check::Changed) {
            *error = "the certificate differs from the pinned one";
            return Dialed::PinChanged;
        }
    }
    if (!tls && !sendNow(wire::Writer(wire::Ping, 0).finish(), timeoutMs)) {
        *error = "the first message did not go out";
        return Dialed::Failed;
    }
    return Dialed::Ok;
}

bool Link::readMessage(wire::Message *out, int timeoutMs, const char *peer)
{
    // One deadline covers the whole message, so bytes that trickle in do not extend it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[16384];
    for (;;) {
        // Asked before waiting, because an earlier read may have brought several frames; waiting
        // first could time out with a message already here.
        const auto r = m_reader.next(out);
        if (r == wire::FrameReader::Ok)
            return true;
        if (r == wire::FrameReader::Bad) {
            debugLine("malformed frame from %s (%s); closing", peer, m_reader.error());
            return false;
        }
        // Bytes the transport already holds would not make the socket readable, so the wait is
        // skipped for them.
        if (!m_transport.hasBuffered()) {
            const int w =
                waitFor(m_transport.fd(), m_transport.pollEvents(false), msLeft(deadline), m_wakeFd);
            if (w != 1)
                return false;
        }
        size_t got = 0;
        const auto io = m_transport.read(buffer, sizeof buffer, &got);
        if (io == Transport::Io::Closed)
            return false;
        if (got)
            m_reader.append(buffer, got);
    }
}

bool Link::sendNow(const std::string &frame, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t pos = 0;
    while (pos < frame.size()) {
        size_t written = 0;
        const auto io = m_transport.write(frame.data() + pos, frame.size() - pos, &written);
        if (io == Transport::Io::Closed)
            return false;
        // A partial write moves pos on, and the next try sends only the rest.
        pos += written;
        if (io == Transport::Io::WouldBlock &&
            waitFor(m_transport.fd(), m_transport.pollEvents(true), msLeft(deadline), m_wakeFd) !=
                1)
            return false;
    }
    return true;
}

void Link::close()
{
    m_transport.close();
    // A half-received frame of the old connection must not be joined to the first bytes of the
    // next.
    m_reader = wire::FrameReader();
}

} // namespace dodiv
