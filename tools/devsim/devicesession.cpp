/*
 * Runs one client connection of an emulated device, from its first byte to its end. onPeek() tells
 * TLS from plain traffic and creates the socket, whose data arrives in feed(); complete frames go
 * to handle(), which picks the handler by state. After the hello a connection either logs in and
 * then sends requests, or presents a ticket and becomes a media stream, whose messages go to a
 * StreamHandler. Requests are answered by the SimDevice, and frames leave through send(). close()
 * is the common end for errors, refusals and timeouts.
 */
#include "devicesession.h"

#include "dodiv/auth.h"
#include "dodiv/dodiv.h"
#include "sessionsocket.h"
#include "simdevice.h"
#include "streamhandler.h"

#include <QDebug>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

using namespace dodiv;

namespace {
// A client that says nothing, or nothing more, is dropped after this.
constexpr int FirstByteTimeoutMs = 10000;
constexpr int IdleTimeoutMs = 60000;
} // namespace

DeviceSession::DeviceSession(SimDevice *device, qintptr socketDescriptor, QObject *parent)
    : QObject(parent), m_device(device), m_fd(socketDescriptor)
{
    // Peeking at the kernel buffer leaves the first bytes where the TLS
    // layer will look for them.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceSession::onPeek);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &DeviceSession::checkIdle);
    m_idleTimer->start(FirstByteTimeoutMs);
    m_lastReceive.start();
}

// A session without a socket: frames go to the sink, input comes through feed(), and no idle timer
// runs. With loggedIn the greeting is skipped and the first configured user is taken, or an empty
// name if there is none.
DeviceSession::DeviceSession(SimDevice *device, std::function<void(const std::string &)> sink,
                             bool loggedIn, QObject *parent)
    : QObject(parent), m_device(device), m_sink(std::move(sink))
{
    m_state = loggedIn ? State::Ready : State::WaitingFirst;
    if (loggedIn)
        m_user = device->config().users.value(0).name;
    m_lastReceive.start();
}

DeviceSession::~DeviceSession()
{
    // The handler talks to this session until it is gone.
    delete m_stream;
    // The descriptor is the session's own only while it is still peeking; afterwards onPeek() has
    // handed it to the socket or closed it.
    if (m_notifier && m_fd >= 0)
        ::close(int(m_fd));
}

void DeviceSession::checkIdle()
{
    // The client never sent its first byte within FirstByteTimeoutMs.
    if (m_state == State::Peeking) {
        close();
        return;
    }
    // The timer is not restarted for each arrival; it checks when it fires and sleeps for the
    // rest. With the last data 45 s ago it waits another 15 s. Only received data counts, so a
    // client that just watches a stream still has to send something, such as a ping.
    const qint64 idle = m_lastReceive.elapsed();
    if (idle >= IdleTimeoutMs) {
        qDebug("devsim: %s: idle session closed",
               qPrintable(m_device ? m_device->name() : QString()));
        close();
        return;
    }
    m_idleTimer->start(int(IdleTimeoutMs - idle));
}

void DeviceSession::onPeek()
{
    char first = 0;
    // Nothing to read yet leaves the notifier armed. A result of 0 means that the client hung up,
    // and it is handled below together with real errors.
    const ssize_t n = ::recv(int(m_fd), &first, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // Deletion is deferred because this runs inside the notifier's own signal. It has to stop
    // first: the unread byte would keep triggering it.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    if (n != 1 || !m_device) {
        ::close(int(m_fd));
        m_fd = -1;
        close();
        return;
    }
    // 0x16 is the record type of a TLS handshake, with which a TLS client begins.
    const bool tls = first == 0x16;
    SessionSocket::Callbacks callbacks;
    callbacks.encrypted = [this] { sendHello(); };
    callbacks.received = [this](const char *data, size_t length) { feed(data, length); };
    callbacks.drained = [this] { onWritten(); };
    callbacks.closed = [this] { close(); };
    m_socket = new SessionSocket(int(m_fd), std::move(callbacks), this);
    m_fd = -1; // the socket's now
    m_idleTimer->start(IdleTimeoutMs);
    if (tls) {
        // Both are set before the handshake starts, as its end runs sendHello(), which moves the
        // state on to Greeted; setting WaitingFirst afterwards could undo that.
        m_encrypted = true;
        m_state = State::WaitingFirst;
        if (!m_socket->startServerTls(m_device->certificate().serverContext()))
            close();
        return;
    }
    if (m_device->tlsRequired()) {
        qDebug("devsim: %s: plain session refused", qPrintable(m_device->name()));
        wire::Writer w(wire::Error);
        w.u32(wire::TStatus, wire::NotAllowed).text(wire::TText, "TLS required");
        send(w.finish());
        close();
        return;
    }
    m_state = State::WaitingFirst;
}

void DeviceSession::sendHello()
{
    // Each greeting has a fresh nonce. It is kept because handleLogin() passes it to checkLogin()
    // together with the client's proof.
    m_nonce = QByteArray::fromStdString(auth::randomBytes(auth::NonceSize));
    wire::Writer w(wire::Hello);
    w.u32(wire::TVersionMin, 1)
        .u32(wire::TVersionMax, 1)
        .bytes(wire::TNonce, m_nonce.constData(), size_t(m_nonce.size()));
    send(w.finish());
    m_state = State::Greeted;
}

void DeviceSession::feed(const char *data, size_t length)
{
    if (m_state == State::Closed)
        return;
    m_lastReceive.restart();
    m_reader.append(data, length);
    wire::Message message;
    wire::FrameReader::Result r;
    // One chunk may hold several frames or only part of one; the reader keeps the rest for the
    // next call. The state is tested before each frame because handle() may close the session, and
    // frames behind that point must not be acted on.
    while (m_state != State::Closed && (r = m_reader.next(&message)) == wire::FrameReader::Ok)
        handle(message);
    if (m_state != State::Closed && r == wire::FrameReader::Bad) {
        qDebug("devsim: %s: malformed frame (%s); closing",
               qPrintable(m_device ? m_device->name() : QString()), m_reader.error());
        close();
    }
}

void DeviceSession::handle(const wire::Message &message)
{
    if (!m_device) {
        close();
        return;
    }
    switch (m_state) {
    case State::WaitingFirst:
        // The plain protocol starts with the client's ping; a TLS session
        // was greeted when the handshake ended.
        if (!m_encrypted)
            sendHello();
        return;
    case State::Greeted:
        handleLogin(message);
        return;
    case State::Ready:
        // A frozen device stays silent but connected: the request is dropped without an answer,
        // yet feed() has already counted it as a sign of life.
        if (!m_device->isFrozen())
            handleRequest(message);
        return;
    case State::Streaming:
        if (!m_device->isFrozen())
            handleStream(message);
        return;
    default:
        return;
    }
}

void DeviceSession::handleLogin(const wire::Message &message)
{
    // A media connection gets the same greeting but proves itself with a ticket from a logged-in
    // session instead of a password.
    if (message.kind == wire::StreamOpen) {
        handleStreamOpen(message);
        return;
    }
    if (message.kind != wire::Login) {
        qDebug("devsim: %s: message %u before login; closing", qPrintable(m_device->name()),
               message.kind);
        close();
        return;
    }
    const QString user = QString::fromUtf8(message.bytes(wire::TUser));
    const std::string_view clientNonce = message.bytes(wire::TClientNonce);
    const std::string_view proof = message.bytes(wire::TProof);
    quint32 status = 0;
    // The lengths are tested before the copies below, which take a fixed 32 bytes from each view.
    // They therefore rely on auth::NonceSize not being less than 32.
    if (message.u32Or(wire::TVersionMax, 0) != 1 || clientNonce.size() != auth::NonceSize ||
        proof.size() != 32)
        status = 104;
    else
        status = m_device->checkLogin(user, m_nonce, QByteArray(clientNonce.data(), 32),
                                      QByteArray(proof.data(), 32));
    wire::Writer w(wire::LoginReply);
    w.u32(wire::TStatus, status);
    // The information block and the parameter table go only to a user who was let in; a refusal
    // carries just the status.
    if (status == 0) {
        const QByteArray info = m_device->infoFor(user);
        w.bytes(wire::TInfo, info.constData(), size_t(info.size()))
            .bytes(wire::TParamTable, m_device->paramTableBytes());
    }
    send(w.finish());
    if (status != 0) {
        qDebug("devsim: %s: login of user \"%s\" refused (%u)", qPrintable(m_device->name()),
               qPrintable(user), status);
        close();
        return;
    }
    m_user = user;
    m_state = State::Ready;
    m_device->logLogin(user);
    m_device->countLogin();
    qDebug("devsim: %s: user \"%s\" logged in%s", qPrintable(m_device->name()), qPrintable(user),
           m_encrypted ? " over TLS" : "");
    // The reply was sent before this, and close() lets written data go out first, so the client
    // still sees a successful login.
    if (m_device->closesAfterLogin())
        close();
}

static QByteArray toBytes(std::string_view v)
{
    return QByteArray(v.data(), qsizetype(v.size()));
}

void DeviceSession::handleRequest(const wire::Message &m)
{
    switch (m.kind) {
    case wire::Ping:
        send(wire::Writer(wire::Pong, m.seq).finish());
        return;
    case wire::Pong:
        return;
    case wire::ParamQuery: {
        const auto id = m.u32(wire::TParamId);
        if (!id) {
            reply(m.seq, wire::BadRequest);
            return;
        }
        // Kept optional so that the device can tell a missing input from an input of 0.
        std::optional<quint32> input;
        if (m.has(wire::TInput))
            input = m.u32(wire::TInput);
        const auto r = m_device->queryParam(
            *id, m.u32Or(wire::TForm, wire::Current), toBytes(m.bytes(wire::TCondition)),
            m.u32Or(wire::THeadSize, 0), m.u32Or(wire::TElementSize, 0),
            m.u32Or(wire::TElementCount, 0), input);
        wire::Writer w(wire::ParamReply, m.seq);
        w.u32(wire::TStatus, r.status);
        if (r.status == wire::Ok) {
            w.bytes(wire::THead, r.head.constData(), size_t(r.head.size()))
                .bytes(wire::TElements, r.elements.constData(), size_t(r.elements.size()));
        }
        send(w.finish());
        return;
    }
    case wire::ParamSet: {
        const auto id = m.u32(wire::TParamId);
        // Without a parameter id the device is not asked at all. The other fields fall back to
        // empty or 0 and are left for setParam() to judge.
        reply(m.seq, id ? m_device->setParam(
                              *id, toBytes(m.bytes(wire::TCondition)),
                              toBytes(m.bytes(wire::THead)), m.u32Or(wire::TElementSize, 0),
                              m.u32Or(wire::TElementCount, 0), toBytes(m.bytes(wire::TElements)))
                        : quint32(wire::BadRequest));
        return;
    }
    case wire::SimpleCmd: {
        const std::string_view words = m.bytes(wire::TWords);
        // The command is exactly four 32-bit words, so the loop below can read 16 bytes without
        // further tests.
        if (words.size() != 16) {
            reply(m.seq, wire::BadRequest);
            return;
        }
        quint32 w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = wire::readU32(words.data() + 4 * i);
        QList<QPair<quint32, QByteArray>> pushes;
        // The result goes out before the pushes that the command caused, so the client sees them
        // in that order.
        reply(m.seq, m_device->simpleCommand(w, &pushes));
        for (const auto &p : pushes)
            pushData(p.first, p.second);
        return;
    }
    case wire::RemoteTest: {
        const auto command = m.u32(wire::TCommand);
        // Only the low 16 bits name the command: 0x10205 is passed on as 0x0205. The session and
        // sequence number go along because pushRemoteReply() needs both to match later data to
        // this request.
        reply(m.seq, command ? m_device->remoteTest(this, m.seq, *command & 0xffff,
                                                    toBytes(m.bytes(wire::TData)))
                             : quint32(wire::BadRequest));
        return;
    }
    case wire::Ptz: {
        const auto code = m.u32(wire::TCode);
        reply(m.seq, code ? m_device->ptz(*code, toBytes(m.bytes(wire::TWords)))
                          : quint32(wire::BadRequest));
        return;
    }
    case wire::AlarmSubscribe: {
        const auto on = m.u32(wire::TOn);
        // A message without the switch leaves the subscription as it is. It is answered with
        // BadRequest only if it has a sequence number; with 0 there is no reply.
        if (on)
            m_subscribed = *on != 0;
        if (m.seq)
            reply(m.seq, on ? quint32(wire::Ok) : quint32(wire::BadRequest));
        return;
    }
    case wire::Capture: {
        const auto channel = m.u32(wire::TChannel);
        QByteArray png;
        const quint32 status =
            channel ? m_device->capture(int(*channel), &png) : quint32(wire::BadRequest);
        wire::Writer w(wire::Result, m.seq);
        w.u32(wire::TStatus, status);
        if (status == wire::Ok)
            w.bytes(wire::TImage, png.constData(), size_t(png.size()));
        send(w.finish());
        return;
    }
    case wire::StreamTicket: {
        const auto kind = m.u32(wire::TStreamKind);
        // The range test relies on the stream kinds being numbered without gaps from PreviewStream
        // to TalkStream.
        if (!kind || *kind < wire::PreviewStream || *kind > wire::TalkStream) {
            reply(m.seq, wire::BadRequest);
            return;
        }
        // The ticket is issued for this user and this kind; handleStreamOpen() redeems it on
        // another connection, which takes over the user name.
        const QByteArray ticket = m_device->issueTicket(m_user, *kind);
        wire::Writer w(wire::Result, m.seq);
        w.u32(wire::TStatus, wire::Ok).bytes(wire::TTicket, ticket.constData(), size_t(ticket.size()));
        send(w.finish());
        return;
    }
    case wire::RecordQuery: {
        QList<QByteArray> entries;
        const quint32 kind = m.u32Or(wire::TSearchKind, 0);
        const quint32 status = m_device->searchRecords(
            kind, toBytes(m.bytes(wire::TCondition)), m.u32Or(wire::TStreamType, 0), &entries);
        wire::Writer w(wire::RecordReply, m.seq);
        w.u32(wire::TStatus, status);
        // A month search returns days instead of records, so its entries carry a different tag.
        const auto tag = kind == DODIV_SEARCH_MONTH ? wire::TDay : wire::TRecord;
        for (const QByteArray &e : entries)
            w.bytes(tag, e.constData(), size_t(e.size()));
        send(w.finish());
        return;
    }
    case wire::LogQuery: {
        const QByteArray block = m_device->logReply(toBytes(m.bytes(wire::TCondition)));
        wire::Writer w(wire::LogReply, m.seq);
        // An empty block is how logReply() reports a condition it cannot answer, so it must not be
        // used for a search that merely found nothing.
        w.u32(wire::TStatus, block.isEmpty() ? quint32(wire::BadRequest) : quint32(wire::Ok));
        if (!block.isEmpty())
            w.bytes(wire::TData, block.constData(), size_t(block.size()));
        send(w.finish());
        return;
    }
    default:
        qDebug("devsim: %s: unsupported message %u", qPrintable(m_device->name()), m.kind);
        if (m.seq) {
            wire::Writer w(wire::Error, m.seq);
            w.u32(wire::TStatus, wire::Unsupported).text(wire::TText, "unsupported message");
            send(w.finish());
        }
        return;
    }
}

void DeviceSession::handleStreamOpen(const wire::Message &m)
{
    const auto kind = m.u32(wire::TStreamKind);
    const std::string_view ticket = m.bytes(wire::TTicket);
    // A missing kind or a ticket of the wrong length counts as no ticket and is refused without
    // asking the device.
    const auto user = kind && ticket.size() == 32
                          ? m_device->redeemTicket(toBytes(ticket), *kind)
                          : std::nullopt;
    wire::Writer w(wire::StreamReply, m.seq);
    if (!user) {
        qDebug("devsim: %s: stream without a valid ticket refused", qPrintable(m_device->name()));
        w.u32(wire::TStatus, wire::NotAllowed);
        send(w.finish());
        close();
        return;
    }
    m_user = *user;
    m_stream = StreamHandler::create(*kind, m_device, this);
    const quint32 status = m_stream ? m_stream->open(m, &w) : quint32(wire::Unsupported);
    // open() writes its fields into w, which may be half filled when it fails. A refusal therefore
    // goes out in this separate, empty reply.
    wire::Writer answer(wire::StreamReply, m.seq);
    if (status == wire::Ok) {
        // The handler added its fields after the status.
        send(w.u32(wire::TStatus, wire::Ok).finish());
    } else {
        answer.u32(wire::TStatus, status);
        send(answer.finish());
        // open() has returned, so the handler can go at once. The pointer is cleared so that
        // close() does not delete it again.
        delete m_stream;
        m_stream = nullptr;
        close();
        return;
    }
    // The reply is already sent, so it precedes the stream's data. The state changes before
    // start() because onWritten() passes drained() on only while streaming, and a handler that
    // waits for it could stall otherwise.
    m_state = State::Streaming;
    m_stream->start();
}

void DeviceSession::handleStream(const wire::Message &m)
{
    if (m.kind == wire::Ping) {
        send(wire::Writer(wire::Pong, m.seq).finish());
        return;
    }
    // A pong has done its work by restarting the idle clock in feed(); the handler does not see
    // it.
    if (m.kind != wire::Pong && m_stream)
        m_stream->message(m);
}

void DeviceSession::onWritten()
{
    if (m_stream && m_state == State::Streaming)
        m_stream->drained();
}

qint64 DeviceSession::backlog() const
{
    // With a sink there is no queue to measure, so the figure is the total that send() has
    // counted.
    return m_socket ? m_socket->backlog() : m_sinkBytes;
}

void DeviceSession::reply(quint32 seq, quint32 status)
{
    wire::Writer w(wire::Result, seq);
    w.u32(wire::TStatus, status);
    send(w.finish());
}

void DeviceSession::pushData(quint32 type, const QByteArray &data)
{
    // Data is pushed only to sessions that have logged in; for others the call does nothing.
    if (!isLoggedIn())
        return;
    wire::Writer w(wire::PushData);
    w.u32(wire::TType, type).bytes(wire::TData, data.constData(), size_t(data.size()));
    send(w.finish());
}

void DeviceSession::pushNotice(quint32 code)
{
    if (!isLoggedIn())
        return;
    wire::Writer w(wire::PushNotice);
    w.u32(wire::TCode, code);
    send(w.finish());
}

void DeviceSession::pushRemoteReply(quint32 seq, quint32 command, const QByteArray &data)
{
    if (!isLoggedIn())
        return;
    // The reply carries the sequence number of the request it belongs to, unlike the other two
    // pushes.
    wire::Writer w(wire::PushRemoteReply, seq);
    w.u32(wire::TCommand, command).bytes(wire::TData, data.constData(), size_t(data.size()));
    send(w.finish());
}

void DeviceSession::send(const std::string &frame)
{
    // Handlers may go on sending after close(), so late frames are dropped here instead of at each
    // caller.
    if (frame.empty() || m_state == State::Closed)
        return;
    if (m_sink) {
        m_sinkBytes += qint64(frame.size());
        m_sink(frame);
        return;
    }
    if (m_socket)
        m_socket->write(frame.data(), frame.size());
}

void DeviceSession::hold()
{
    // Nothing is held with a sink, where send() hands on each frame at once.
    if (m_socket && m_state != State::Closed)
        m_socket->hold();
}

void DeviceSession::flush()
{
    if (m_socket && m_state != State::Closed)
        m_socket->release();
}

void DeviceSession::close()
{
    // The state is set before anything is torn down, so a second call, even one made during the
    // steps below, returns here.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    if (m_idleTimer)
        m_idleTimer->stop();
    if (m_stream) {
        // Handlers may be closing from inside their own slot.
        m_stream->deleteLater();
        m_stream = nullptr;
    }
    if (m_socket) {
        // The socket outlives the session until what was written (such as a
        // refusal) has gone out.
        SessionSocket *socket = m_socket;
        m_socket = nullptr;
        // Without a parent the socket is not destroyed along with this session.
        socket->setParent(nullptr);
        socket->closeAfterWrites();
    }
    // Receivers are told while the session still exists; it is deleted only when control returns
    // to the event loop, so callers further up the stack may still finish.
    emit closed(this);
    deleteLater();
}
