#include "sessionsocket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <QByteArray>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
    m_readNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SessionSocket::onReadable);
}

SessionSocket::~SessionSocket()
{
    // The notifiers leave the event loop before their descriptor closes.
    delete m_readNotifier;
    delete m_writeNotifier;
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
        const bool waited = m_writeNotifier && m_writeNotifier->isEnabled();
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
    if (!m_writeNotifier) {
        if (!on)
            return;
        m_writeNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &SessionSocket::onWritable);
        return;
    }
    if (m_writeNotifier->isEnabled() != on)
        m_writeNotifier->setEnabled(on);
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
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    watchWrites(false);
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
    m_readNotifier->setEnabled(false);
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
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    ::close(m_fd);
    m_fd = -1;
    deleteLater();
}
