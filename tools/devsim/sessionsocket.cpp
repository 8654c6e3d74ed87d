#include "sessionsocket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <QByteArray>
#include <QSocketNotifier>
#include <QTimer>

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A closed session's last output that the peer has not taken by then goes
// with the connection.
constexpr int LingerMs = 5000;
constexpr int ReadChunk = 16 * 1024;

// The TLS layer's output BIO: records are appended to the socket's output
// as they are made, so a frame's records reach the kernel in one send and
// are copied once on the way (no memory BIO to read them back from).
int appendRecords(BIO *bio, const char *data, int length)
{
    auto *out = static_cast<QByteArray *>(BIO_get_data(bio));
    if (length <= 0)
        return 0;
    out->append(data, length);
    return length;
}

long outputControl(BIO *, int command, long, void *)
{
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

const BIO_METHOD *outputMethod()
{
    static BIO_METHOD *method = [] {
        BIO_METHOD *m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK,
                                     "devsim session output");
        if (m) {
            BIO_meth_set_write(m, appendRecords);
            BIO_meth_set_ctrl(m, outputControl);
        }
        return m;
    }();
    return method;
}

} // namespace

// The sessions' descriptors are watched through one epoll descriptor, which
// is the only one of them the event loop polls. Polled one by one, a
// hundred stream connections cost every pass of the loop (a wake per frame
// time) a look at each of them, about a fifth of the emulator's time while
// it served them; epoll reports only the ones that are ready.
class SessionPoller : public QObject
{
public:
    static SessionPoller *forThisThread()
    {
        thread_local SessionPoller *poller = nullptr;
        if (!poller) {
            poller = new SessionPoller;
            if (poller->m_epoll < 0) {
                delete poller;
                poller = nullptr;
                return nullptr;
            }
            // Gone with the application; the sockets it watched are gone by then.
            if (QCoreApplication *app = QCoreApplication::instance();
                app && app->thread() == poller->thread()) {
                poller->setParent(app);
                connect(poller, &QObject::destroyed, [] { poller = nullptr; });
            }
        }
        return poller;
    }

    // The socket's descriptor reported for the events asked (none: not
    // watched at all, as epoll reports a hang-up whatever was asked).
    bool watch(SessionSocket *socket, quint64 id, int fd, uint32_t events, uint32_t *current)
    {
        if (events == *current)
            return true;
        epoll_event e{};
        e.events = events;
        e.data.u64 = id;
        const int op = events == 0 ? EPOLL_CTL_DEL : *current == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        if (::epoll_ctl(m_epoll, op, fd, &e) != 0)
            return false;
        *current = events;
        if (events)
            m_sockets.insert(id, socket);
        else
            m_sockets.remove(id);
        return true;
    }
    void forget(quint64 id, int fd, uint32_t *current)
    {
        if (*current != 0 && fd >= 0)
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        *current = 0;
        m_sockets.remove(id);
    }
    quint64 nextId() { return ++m_lastId; }

    ~SessionPoller() override
    {
        delete m_notifier;
        if (m_epoll >= 0)
            ::close(m_epoll);
    }

private:
    SessionPoller() : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    {
        if (m_epoll < 0)
            return;
        m_notifier = new QSocketNotifier(qintptr(m_epoll), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SessionPoller::dispatch);
    }

    void dispatch()
    {
        epoll_event events[256];
        const int n = ::epoll_wait(m_epoll, events, 256, 0);
        for (int i = 0; i < n; ++i) {
            // A callback may have ended this socket or another one that is
            // further on in the list: each is looked up by its id, which
            // no later socket takes over with the descriptor.
            const quint64 id = events[i].data.u64;
            const uint32_t ready = events[i].events;
            if (ready & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                SessionSocket *socket = m_sockets.value(id);
                if (socket && (socket->m_watched & EPOLLIN))
                    socket->onReadable();
            }
            if (ready & (EPOLLOUT | EPOLLHUP | EPOLLERR)) {
                SessionSocket *socket = m_sockets.value(id);
                if (socket && (socket->m_watched & EPOLLOUT))
                    socket->onWritable();
            }
        }
    }

    int m_epoll = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<quint64, SessionSocket *> m_sockets;
    quint64 m_lastId = 0;
};

SessionSocket::SessionSocket(int fd, Callbacks callbacks, QObject *parent)
    : QObject(parent), m_fd(fd), m_callbacks(std::move(callbacks))
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    // Writes are gathered here before they reach the kernel; its own
    // gathering would keep a small write back until the peer acknowledged
    // the one before, and a peer that delays its acknowledgement (as
    // clients do between requests) would get a reply's second part, such
    // as the push that follows a command's result, tens of milliseconds late.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_poller = SessionPoller::forThisThread();
    if (m_poller)
        m_id = m_poller->nextId();
    setWatched(EPOLLIN);
}

void SessionSocket::setWatched(uint32_t events)
{
    if (m_poller && m_poller->watch(this, m_id, m_fd, events, &m_watched))
        return;
    if (!m_failed)
        fail(); // a descriptor that cannot be watched is a connection that cannot go on
}

void SessionSocket::unwatch()
{
    if (m_poller)
        m_poller->forget(m_id, m_fd, &m_watched);
    m_watched = 0;
}

SessionSocket::~SessionSocket()
{
    // The descriptor leaves the event loop before it closes.
    unwatch();
    if (m_ssl)
        SSL_free(m_ssl);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SessionSocket::startServerTls(SSL_CTX *context)
{
    const BIO_METHOD *method = outputMethod();
    if (!context || !method)
        return false;
    SSL *ssl = SSL_new(context);
    BIO *in = BIO_new_socket(m_fd, BIO_NOCLOSE);
    BIO *out = BIO_new(method);
    if (!ssl || !in || !out) {
        SSL_free(ssl);
        BIO_free(in);
        BIO_free(out);
        return false;
    }
    BIO_set_data(out, &m_out);
    BIO_set_init(out, 1);
    SSL_set_bio(ssl, in, out);
    SSL_set_accept_state(ssl);
    m_ssl = ssl;
    m_handshaking = true;
    return true;
}

void SessionSocket::write(const char *data, size_t length)
{
    if (m_failed || m_closing || length == 0)
        return;
    if (!m_ssl) {
        m_out.append(data, qsizetype(length));
    } else {
        if (m_handshaking) {
            qDebug("devsim: output before the TLS handshake ended dropped");
            return;
        }
        // The records go into m_out through the output BIO.
        while (length > 0) {
            const int piece = int(std::min<size_t>(length, INT_MAX / 2));
            ERR_clear_error();
            if (SSL_write(m_ssl, data, piece) != piece) {
                fail();
                return;
            }
            data += piece;
            length -= size_t(piece);
        }
    }
    if (!m_held)
        sendOut();
}

void SessionSocket::release()
{
    m_held = false;
    sendOut();
}

bool SessionSocket::sendOut()
{
    if (m_failed)
        return false;
    if (m_held)
        return true;
    const size_t size = size_t(m_out.size());
    while (m_outDone < size) {
        const ssize_t n =
            ::send(m_fd, m_out.constData() + m_outDone, size - m_outDone, MSG_NOSIGNAL);
        if (n > 0) {
            m_outDone += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        fail();
        return false;
    }
    if (m_outDone == size) {
        m_out.resize(0); // keeps its room for the next frame
        m_outDone = 0;
        // Output that waited for room went out with a later write (a pong,
        // a notice) before the descriptor said it was writable: whoever
        // stopped writing at a full backlog must still hear of it.
        const bool waited = (m_watched & EPOLLOUT) != 0;
        watchWrites(false);
        if (waited && !m_inWritable)
            QMetaObject::invokeMethod(this, &SessionSocket::announceDrained, Qt::QueuedConnection);
        return true;
    }
    // The kernel is full: what waits is moved to the front once it is the
    // smaller part, so a long backlog is not moved on every send.
    if (m_outDone >= size / 2) {
        m_out.remove(0, qsizetype(m_outDone));
        m_outDone = 0;
    }
    watchWrites(true);
    return true;
}

void SessionSocket::watchWrites(bool on)
{
    const uint32_t events = on ? m_watched | EPOLLOUT : m_watched & ~uint32_t(EPOLLOUT);
    if (events != m_watched)
        setWatched(events);
}

void SessionSocket::onWritable()
{
    const qint64 before = backlog();
    m_inWritable = true;
    const bool sent = sendOut();
    m_inWritable = false;
    if (!sent)
        return;
    if (m_closing) {
        if (backlog() == 0)
            finishClose();
        return;
    }
    if (backlog() < before && m_callbacks.drained)
        m_callbacks.drained();
}

void SessionSocket::announceDrained()
{
    if (!m_failed && !m_closing && m_callbacks.drained)
        m_callbacks.drained();
}

void SessionSocket::onReadable()
{
    if (m_ssl)
        readTls();
    else
        readPlain();
}

void SessionSocket::readPlain()
{
    char buffer[ReadChunk];
    while (!m_closing && !m_failed) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_callbacks.received(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        fail(); // the peer closed, or the connection broke
        return;
    }
}

void SessionSocket::readTls()
{
    if (m_handshaking) {
        ERR_clear_error();
        const int r = SSL_do_handshake(m_ssl);
        const int error = r == 1 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, r);
        // The handshake's own messages, or the alert that ends it.
        if (!sendOut())
            return;
        if (error == SSL_ERROR_WANT_READ)
            return;
        if (error != SSL_ERROR_NONE) {
            fail();
            return;
        }
        m_handshaking = false;
        if (m_callbacks.encrypted)
            m_callbacks.encrypted();
    }
    char buffer[ReadChunk];
    while (!m_closing && !m_failed) {
        ERR_clear_error();
        const int n = SSL_read(m_ssl, buffer, sizeof buffer);
        const int error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, n);
        // Reading may answer the peer (a key update, an alert).
        if (!m_out.isEmpty() && !sendOut())
            return;
        if (n > 0) {
            m_callbacks.received(buffer, size_t(n));
            continue;
        }
        if (error != SSL_ERROR_WANT_READ)
            fail(); // the peer's close_notify, its end of the connection or an error
        return;
    }
}

void SessionSocket::fail()
{
    // The thread's error queue is shared with every other TLS socket of
    // the process (Qt's too): an error left there would end the next
    // connection that looks at it.
    ERR_clear_error();
    if (m_failed)
        return;
    m_failed = true;
    m_out.clear();
    m_outDone = 0;
    unwatch();
    if (m_closing) {
        finishClose();
        return;
    }
    // Told from the event loop: a write that found the connection broken
    // may be in the middle of a stream's pass.
    QTimer::singleShot(0, this, [this] {
        if (!m_closing && m_callbacks.closed)
            m_callbacks.closed();
    });
}

void SessionSocket::closeAfterWrites()
{
    if (m_closing)
        return;
    m_closing = true;
    m_held = false;
    if (m_failed) {
        finishClose();
        return;
    }
    setWatched(m_watched & ~uint32_t(EPOLLIN));
    if (m_ssl && !m_handshaking)
        SSL_shutdown(m_ssl); // the close_notify alert, into the output
    ERR_clear_error();
    if (!sendOut() || backlog() == 0) {
        finishClose();
        return;
    }
    QTimer::singleShot(LingerMs, this, &SessionSocket::finishClose);
}

void SessionSocket::finishClose()
{
    if (m_fd < 0)
        return;
    unwatch();
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    ::close(m_fd);
    m_fd = -1;
    deleteLater();
}
