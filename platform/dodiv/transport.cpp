/*
 * Opens a non-blocking TCP connection, can put a TLS client session on it, and then reads and
 * writes through whichever of the two is in place. connectStart() queues the resolved addresses,
 * connectNext() starts on one of them, and connectStep() is repeated once poll reports
 * m_stepEvents, until it gives Done or Failed; tlsStep() is repeated the same way afterwards.
 * connectTo() and startTls() are waiting loops over these steps. read() and write() note when TLS
 * needs the opposite direction, and pollEvents() turns that into the events to wait for.
 */
#include "transport.h"

#include "auth.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dodiv {

using Clock = std::chrono::steady_clock;

// A deadline already passed gives 0, because poll() takes a negative timeout as a wait without
// end.
static int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

int waitFor(int fd, short events, int timeoutMs, int wakeFd)
{
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const int n = wakeFd >= 0 ? 2 : 1;
    for (;;) {
        const int r = ::poll(fds, n, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        // The wake descriptor wins when both are ready. The 1 below also covers an error or
        // hang-up on fd, whose cause the caller learns from its next socket call.
        if (n == 2 && (fds[1].revents & POLLIN))
            return -1;
        return 1;
    }
}

int msUntil(Clock::time_point t, Clock::time_point now)
{
    if (t == Clock::time_point::max())
        return 3600000;
    const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count();
    // Rounded up: a wait that ends just before the time would spin.
    const bool early = now + std::chrono::milliseconds(d) < t;
    // With 2.4 ms left, d is 2 and now + 2 ms is still before t, so the result is 3; with exactly
    // 2 ms left it is 2.
    return d < 0 ? 0 : (d >= 3600000 ? 3600000 : int(d) + (early ? 1 : 0));
}

void blockSigpipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // The mask belongs to the calling thread and is inherited by threads it creates later; threads
    // already running keep theirs.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SSL_CTX *newClientContext()
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return nullptr;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // The handshake goes on whatever chain verification says, so the device's identity rests on
    // the fingerprint that tlsStep() hands out.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    // Partial writes let write() report fewer bytes than it was given. The moving buffer lets a
    // retry pass the same bytes from another address, which SSL_write would otherwise refuse.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // One read of the socket for all the records that arrived, instead of
    // two (header, then body) per record.
    SSL_CTX_set_read_ahead(ctx, 1);
    return ctx;
}

Transport::~Transport()
{
    close();
}

void Transport::close()
{
    if (m_ssl) {
        // SSL_set_fd() does not give the session ownership of the descriptor, so closeSocket()
        // still has to close it.
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    closeSocket();
    m_addresses.clear();
    m_readWantsWrite = m_writeWantsRead = m_mayHoldRecords = false;
}

// Leaves m_addresses alone, so connectNext() can drop a refused socket and go on to the next
// address. The generation rises only if a socket was open, which makes a second call harmless.
void Transport::closeSocket()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ++m_generation;
    }
    m_connected = false;
    m_stepEvents = 0;
}

void Transport::shutdownBoth()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

Transport::Step Transport::connectStart(const std::string &host, uint16_t port, std::string *error)
{
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0 || !list) {
        *error = "cannot resolve the device address";
        return Step::Failed;
    }
    for (addrinfo *ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address a{};
        std::memcpy(&a.address, ai->ai_addr, ai->ai_addrlen);
        a.length = ai->ai_addrlen;
        m_addresses.push_back(a);
    }
    ::freeaddrinfo(list);
    // Tried in the order given, from the front.
    std::reverse(m_addresses.begin(), m_addresses.end());
    *error = "cannot resolve the device address";
    // The message set above stands when no address was kept; otherwise a failing attempt replaces
    // it with its own reason.
    return connectNext(error);
}

Transport::Step Transport::connectNext(std::string *error)
{
    while (!m_addresses.empty()) {
        closeSocket();
        // The list was reversed, so the back is the resolver's next choice: A, B, C is stored as
        // C, B, A and A is taken first.
        const Address a = m_addresses.back();
        m_addresses.pop_back();
        const int fd = ::socket(a.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *error = std::strerror(errno);
            continue;
        }
        m_fd = fd;
        ++m_generation;
        // An immediate connect goes through connectStep() too, so the socket options and
        // m_connected are set in one place.
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&a.address), a.length) == 0)
            return connectStep(error);
        if (errno == EINPROGRESS) {
            m_stepEvents = POLLOUT;
            return Step::Pending;
        }
        *error = std::strerror(errno);
    }
    closeSocket();
    return Step::Failed;
}

Transport::Step Transport::connectStep(std::string *error)
{
    if (m_fd < 0)
        return Step::Failed;
    if (!m_connected) {
        pollfd fd{m_fd, POLLOUT, 0};
        // Looks without waiting, so a call made too early just returns Pending, with m_stepEvents
        // still at POLLOUT.
        if (::poll(&fd, 1, 0) == 0)
            return Step::Pending;
        // A refused connect makes the socket writable as well; only SO_ERROR tells it from a
        // successful one.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
            soError = errno;
        if (soError) {
            *error = std::strerror(soError);
            // This may return Pending on a new socket, so callers must fetch fd() and stepEvents()
            // again after each step.
            return connectNext(error);
        }
        // Without this, small messages could be held back until earlier data is acknowledged.
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_connected = true;
        m_addresses.clear();
        m_stepEvents = 0;
    }
    return Step::Done;
}

bool Transport::connectTo(const std::string &host, uint16_t port, int timeoutMs, int wakeFd,
                          std::string *error)
{
    // One deadline covers resolving and all addresses: of 5000 ms, a first address that refuses
    // after 1200 ms leaves 3800 ms for the rest.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Step step = connectStart(host, port, error);
    while (step == Step::Pending) {
        const int w = waitFor(m_fd, m_stepEvents, remainingMs(deadline), wakeFd);
        if (w != 1) {
            *error = w == 0 ? "connect timed out" : "interrupted";
            close();
            return false;
        }
        step = connectStep(error);
    }
    return step == Step::Done;
}

Transport::Step Transport::tlsStep(SSL_CTX *ctx, std::string *fingerprint, std::string *error)
{
    // Created on the first step only; later steps carry on the same handshake.
    if (!m_ssl) {
        m_ssl = SSL_new(ctx);
        if (!m_ssl || SSL_set_fd(m_ssl, m_fd) != 1) {
            *error = "cannot create the TLS session";
            return Step::Failed;
        }
    }
    // SSL_get_error() also looks at the thread's error queue, so an entry left by an earlier call
    // would turn a plain "want read" into a failure.
    ERR_clear_error();
    const int r = SSL_connect(m_ssl);
    if (r != 1) {
        const int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_WANT_READ)
            m_stepEvents = POLLIN;
        else if (e == SSL_ERROR_WANT_WRITE)
            m_stepEvents = POLLOUT;
        else {
            *error = "TLS handshake failed";
            return Step::Failed;
        }
        return Step::Pending;
    }
    m_stepEvents = 0;
    X509 *cert = SSL_get1_peer_certificate(m_ssl);
    if (!cert) {
        *error = "the device sent no certificate";
        return Step::Failed;
    }
    unsigned char *der = nullptr;
    // With der null, i2d_X509() allocates the buffer itself, hence the OPENSSL_free() below. The
    // hash covers the whole encoded certificate, so a reissued one gives a new fingerprint even
    // with the same key.
    const int len = i2d_X509(cert, &der);
    X509_free(cert);
    if (len <= 0) {
        *error = "unreadable device certificate";
        return Step::Failed;
    }
    *fingerprint = auth::sha256Hex(std::string_view(reinterpret_cast<char *>(der), size_t(len)));
    OPENSSL_free(der);
    return Step::Done;
}

bool Transport::startTls(SSL_CTX *ctx, int timeoutMs, int wakeFd, std::string *fingerprint,
                         std::string *error)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Step step;
    while ((step = tlsStep(ctx, fingerprint, error)) == Step::Pending) {
        const int w = waitFor(m_fd, m_stepEvents, remainingMs(deadline), wakeFd);
        if (w != 1) {
            *error = w == 0 ? "TLS handshake timed out" : "interrupted";
            // The socket and the unfinished session stay in place here, unlike in connectTo(),
            // until close() is called.
            return false;
        }
    }
    return step == Step::Done;
}

Transport::Io Transport::read(char *buffer, size_t capacity, size_t *got)
{
    *got = 0;
    if (m_fd < 0)
        return Io::Closed;
    if (!m_ssl) {
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, capacity, 0);
            if (n > 0) {
                *got = size_t(n);
                return Io::Ok;
            }
            // recv() also returns 0 for a zero capacity, so callers must offer room for at least
            // one byte.
            if (n == 0)
                return Io::Closed;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Io::WouldBlock : Io::Closed;
        }
    }
    // Cleared before each attempt, so that an old wish does not keep pollEvents() asking for
    // POLLOUT.
    m_readWantsWrite = false;
    ERR_clear_error();
    // SSL_read() takes an int, so larger sizes are cut to 1 GiB; the caller sees the real count in
    // *got.
    const int n = SSL_read(m_ssl, buffer, int(capacity > 1 << 30 ? 1 << 30 : capacity));
    if (n > 0) {
        *got = size_t(n);
        m_mayHoldRecords = true;
        return Io::Ok;
    }
    m_mayHoldRecords = false;
    switch (SSL_get_error(m_ssl, n)) {
    case SSL_ERROR_WANT_READ:
        return Io::WouldBlock;
    case SSL_ERROR_WANT_WRITE:
        m_readWantsWrite = true;
        return Io::WouldBlock;
    default:
        return Io::Closed;
    }
}

Transport::Io Transport::write(const char *data, size_t length, size_t *written)
{
    *written = 0;
    if (m_fd < 0)
        return Io::Closed;
    if (!m_ssl) {
        for (;;) {
            // MSG_NOSIGNAL covers this plain path only. OpenSSL writes to the socket itself, so
            // under TLS blockSigpipe() is what keeps SIGPIPE from ending the process.
            const ssize_t n = ::send(m_fd, data, length, MSG_NOSIGNAL);
            if (n >= 0) {
                *written = size_t(n);
                return Io::Ok;
            }
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Io::WouldBlock : Io::Closed;
        }
    }
    m_writeWantsRead = false;
    ERR_clear_error();
    // After WouldBlock the next call must offer the same bytes again, and no fewer, because
    // OpenSSL may already have encrypted them into a record.
    const int n = SSL_write(m_ssl, data, int(length > 1 << 30 ? 1 << 30 : length));
    if (n > 0) {
        *written = size_t(n);
        return Io::Ok;
    }
    switch (SSL_get_error(m_ssl, n)) {
    case SSL_ERROR_WANT_WRITE:
        return Io::WouldBlock;
    case SSL_ERROR_WANT_READ:
        m_writeWantsRead = true;
        return Io::WouldBlock;
    default:
        return Io::Closed;
    }
}

short Transport::pollEvents(bool wantWrite) const
{
    short ev = POLLIN;
    // A write that waits for input must not ask for POLLOUT: the socket may well be writable, and
    // poll would return at once, over and over.
    if ((wantWrite && !m_writeWantsRead) || m_readWantsWrite)
        ev |= POLLOUT;
    return ev;
}

// When true, read() should be called again before waiting in poll.
bool Transport::hasBuffered() const
{
    // Read-ahead may have taken whole records off the socket that poll then
    // cannot see. After a read that wanted more, what is left is an
    // unfinished record, and the socket tells when the rest comes.
    return m_ssl && (SSL_pending(m_ssl) > 0 || (m_mayHoldRecords && SSL_has_pending(m_ssl)));
}

} // namespace dodiv
