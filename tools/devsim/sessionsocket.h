#pragma once

// The socket of one device session, plain or the server side of TLS, on a
// connected non-blocking descriptor in devsim's one thread.
//
// What is written goes to the kernel at once (or when released, see hold()),
// in one system call per write: TLS records are made in memory and sent
// together, without waiting for the peer's acknowledgement of the write
// before. Only output the kernel did not take waits here, and only then
// is the descriptor watched for writing. A device serving a hundred
// streams spends most of its time on this path, so it holds no buffer of
// its own between a frame and the kernel and posts nothing to the event
// loop (but once when waiting output left with a later write).

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class SessionPoller;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

class SessionSocket : public QObject
{
public:
    struct Callbacks
    {
        std::function<void()> encrypted;                   // TLS handshake done
        std::function<void(const char *, size_t)> received; // plain bytes from the peer
        std::function<void()> drained;                    // waiting output went out
        std::function<void()> closed;                     // peer gone or an error
    };

    // Takes the descriptor; it is closed when the socket is done.
    SessionSocket(int fd, Callbacks callbacks, QObject *parent = nullptr);
    ~SessionSocket() override;
    SessionSocket(const SessionSocket &) = delete;
    SessionSocket &operator=(const SessionSocket &) = delete;

    // Starts the server handshake with the context's certificate; false
    // when no TLS session could be made.
    bool startServerTls(SSL_CTX *context);
    bool isEncrypted() const { return m_ssl != nullptr; }

    void write(const char *data, size_t length);
    // Writes made until release() go to the kernel together then.
    void hold() { m_held = true; }
    void release();
    // Bytes written and not yet taken by the kernel.
    qint64 backlog() const { return qint64(m_out.size() - m_outDone); }

    // Ends the session for the peer once what was written went out (at most
    // a few seconds later), then deletes the socket; no callback runs after
    // this. The caller lets go of the socket (it has no parent then).
    void closeAfterWrites();

private:
    friend class SessionPoller;
    // The events the descriptor is watched for (EPOLLIN, EPOLLOUT; none:
    // not watched); a descriptor that cannot be watched fails the socket.
    void setWatched(uint32_t events);
    void unwatch();
    void onReadable();
    void onWritable();
    void announceDrained();
    void readTls();
    void readPlain();
    // Hands the output to the kernel; false when the connection broke.
    bool sendOut();
    void watchWrites(bool on);
    void fail();
    void finishClose();

    int m_fd = -1;
    SSL *m_ssl = nullptr;
    bool m_handshaking = false;
    bool m_held = false;
    bool m_failed = false;
    bool m_closing = false;
    bool m_inWritable = false;
    Callbacks m_callbacks;
    QPointer<SessionPoller> m_poller;
    quint64 m_id = 0;
    uint32_t m_watched = 0;
    QByteArray m_out; // output the kernel has not taken, from m_outDone on
    size_t m_outDone = 0;
};
