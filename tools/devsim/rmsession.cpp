/*
 * Runs one client connection: TLS, a greeting with a nonce, a login, then commands and media
 * streams. Incoming bytes go through feed, which cuts them into frames, and handle, which acts on
 * them by state; all output leaves through send. Stream commands add entries to m_streams under
 * ids the client picks, and a timer calls pump to move frames from their sources to the client.
 * The state goes from Greeted to Ready on an accepted login, and close ends it for good, after
 * which nothing more is handled or sent.
 */
#include "rmsession.h"

#include "mediasource.h"
#include "rmdevice.h"

#include "dodiv/auth.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTimer>

using namespace napi;

namespace {

constexpr int PumpMs = 10;
// A client that does not take its media keeps this much waiting at most.
constexpr qint64 MaxBacklog = 2 << 20;
// Asked of each source on each tick. With a tick every 10 ms that comes to about 1600 frames a
// second for one source.
constexpr int FramesPerPump = 16;
// A playback runs to the end of the day it starts on.
constexpr qint64 PlaybackSpanUs = 24LL * 3600 * 1000000;

// Text that is no JSON object gives an empty one with ok set to false, so lookups in it yield
// their defaults.
QJsonObject objectOf(const QByteArray &text, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    *ok = doc.isObject();
    return doc.object();
}

std::string compactText(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

QJsonObject status(int code)
{
    return QJsonObject{{QStringLiteral("STATUS"), code}};
}

// Missing, negative and oversized values all become 0. For a stream id that means refusal, and for
// a channel mask it means no channel.
quint32 uintOf(const QJsonValue &v)
{
    const double d = v.toDouble(-1);
    return d >= 0 && d <= 4294967295.0 ? quint32(d) : 0;
}

} // namespace

RmSession::RmSession(RmDevice *device, qintptr socketDescriptor, QObject *parent)
    : QObject(parent), m_device(device)
{
    m_socket = new QSslSocket(this);
    // On this path no pump timer is made, which is why close tests m_pump. The close waits for the
    // event loop, so the caller can first finish constructing and registering the session.
    if (!m_socket->setSocketDescriptor(socketDescriptor) || device->certificate().isNull()) {
        QTimer::singleShot(0, this, &RmSession::close);
        return;
    }
    connect(m_socket, &QSslSocket::readyRead, this, &RmSession::onReadyRead);
    connect(m_socket, &QSslSocket::disconnected, this, &RmSession::close);
    // The greeting waits until TLS is up, so the nonce does not travel in the clear.
    connect(m_socket, &QSslSocket::encrypted, this, &RmSession::sendHello);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this] { close(); });
    m_socket->setLocalCertificate(device->certificate().certificate);
    m_socket->setPrivateKey(device->certificate().key);
    // The client is asked for no certificate; it identifies itself through the proof in
    // handleLogin.
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket->startServerEncryption();
    m_pump = new QTimer(this);
    connect(m_pump, &QTimer::timeout, this, &RmSession::pump);
}

// A session without a socket: output goes to the sink, input comes through feed, and it starts in
// Ready, so neither greeting nor login takes place.
RmSession::RmSession(RmDevice *device, std::function<void(const std::string &)> sink,
                     QObject *parent)
    : QObject(parent), m_device(device), m_sink(std::move(sink)), m_state(State::Ready)
{
    m_pump = new QTimer(this);
    connect(m_pump, &QTimer::timeout, this, &RmSession::pump);
}

RmSession::~RmSession() = default;

// Can be called repeatedly and from several signals; only the first call has an effect. The object
// deletes itself afterwards, so callers must not count on it once control is back in the event
// loop.
void RmSession::close()
{
    if (m_state == State::Closed)
        return;
    // Set before anything else, so that signals raised while the socket shuts down find the
    // session closed and return at once.
    m_state = State::Closed;
    m_streams.clear();
    if (m_pump)
        m_pump->stop();
    // What was written (a refusal) still goes out before the socket ends.
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState) {
        // Connected before disconnectFromHost, as the signal can come during that call. The timer
        // deletes the session after 5 seconds even if the client never takes the remaining bytes.
        connect(m_socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
        QTimer::singleShot(5000, this, &QObject::deleteLater);
        m_socket->disconnectFromHost();
        return;
    }
    deleteLater();
}

void RmSession::send(const std::string &bytes)
{
    // Nothing can be sent after close, so a refusal has to be written before close is called.
    if (bytes.empty() || m_state == State::Closed)
        return;
    if (m_sink)
        m_sink(bytes);
    else if (m_socket)
        m_socket->write(bytes.data(), qint64(bytes.size()));
}

qint64 RmSession::backlog() const
{
    // Counts both the plain bytes waiting for encryption and the encrypted ones waiting for the
    // network. With a sink it is 0, so pump's limit never applies there.
    return m_socket ? m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() : 0;
}

void RmSession::sendHello()
{
    // Fresh for each connection. The raw bytes are kept for checkLogin, while the client gets them
    // as hex.
    m_nonce = QByteArray::fromStdString(dodiv::auth::randomBytes(dodiv::auth::NonceSize));
    const QJsonObject hello{{QStringLiteral("NONCE"), QString::fromLatin1(m_nonce.toHex())},
                            {QStringLiteral("VERSION"), 1}};
    m_state = State::Greeted;
    send(wire::encode(wire::Hello, 0, compactText(hello)));
}

void RmSession::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    feed(bytes.constData(), size_t(bytes.size()));
}

void RmSession::feed(const char *data, size_t length)
{
    // The reader keeps incomplete input between calls. If one and a half frames arrive, the first
    // is handled now and the half waits for the next read.
    m_reader.append(data, length);
    wire::Frame frame;
    for (;;) {
        const auto r = m_reader.next(&frame);
        // The state is tested on each round because handling the previous frame may have closed
        // the session; frames left in the buffer are then dropped.
        if (r == wire::FrameReader::NeedMore || m_state == State::Closed)
            return;
        if (r == wire::FrameReader::Bad) {
            qDebug("devsim: %s: %s", qPrintable(m_device ? m_device->name() : QString()),
                   m_reader.error());
            close();
            return;
        }
        handle(frame);
    }
}

void RmSession::handle(const wire::Frame &frame)
{
    if (!m_device)
        return;
    // Until the login is through, any other kind of message ends the connection.
    if (m_state == State::Greeted) {
        if (frame.kind == wire::Login)
            handleLogin(QByteArray::fromStdString(frame.payload));
        else
            close();
        return;
    }
    if (m_state != State::Ready)
        return;
    switch (frame.kind) {
    case wire::Command:
        handleCommand(frame.seq, QByteArray::fromStdString(frame.payload));
        return;
    case wire::Media:
        handleMedia(frame.payload);
        return;
    case wire::Control:
        handleControl(QByteArray::fromStdString(frame.payload));
        return;
    case wire::Ping:
        // The reply repeats the sequence number of the ping, so the client can match the two.
        send(wire::encode(wire::Pong, frame.seq, {}));
        return;
    default:
        qDebug("devsim: %s: message kind %u dropped", qPrintable(m_device->name()), frame.kind);
    }
}

void RmSession::handleLogin(const QByteArray &payload)
{
    bool parsed = false;
    const QJsonObject login = objectOf(payload, &parsed);
    const QString user = login.value(QStringLiteral("USER")).toString();
    const QByteArray clientNonce =
        QByteArray::fromHex(login.value(QStringLiteral("CNONCE")).toString().toLatin1());
    const QByteArray proof =
        QByteArray::fromHex(login.value(QStringLiteral("PROOF")).toString().toLatin1());
    // Stays 110 if the payload does not parse or the client's nonce has the wrong length, so
    // checkLogin only sees nonces of NonceSize.
    quint32 code = 110;
    if (parsed && clientNonce.size() == int(dodiv::auth::NonceSize))
        code = m_device->checkLogin(user, m_nonce, clientNonce, proof);
    send(wire::encode(wire::LoginReply, 0, compactText(status(int(code)))));
    if (code != 0) {
        qDebug("devsim: %s: login of %s refused (%u)", qPrintable(m_device->name()),
               qPrintable(user.left(8)), code);
        close();
        return;
    }
    m_state = State::Ready;
    // Counted before the early close, so that these logins show up in the total. The reply has
    // already been written, and close lets it go out first.
    m_device->countLogin();
    if (m_device->closesAfterLogin())
        close();
}

// Each command gets exactly one reply under its own sequence number, including one that does not
// parse.
void RmSession::handleCommand(quint32 seq, const QByteArray &payload)
{
    bool parsed = false;
    const QJsonObject command = objectOf(payload, &parsed);
    const QString key = command.value(QStringLiteral("KEY")).toString();
    const QJsonObject param = command.value(QStringLiteral("PARAM")).toObject();
    QJsonObject reply;
    if (!parsed || key.isEmpty()) {
        qDebug("devsim: %s: a command that does not parse", qPrintable(m_device->name()));
        reply = status(1);
    } else {
        reply = m_device->answer(key, param);
        // Keys the device does not know come back empty and are tried as stream commands, which
        // always return a STATUS.
        if (reply.isEmpty())
            reply = streamCommand(key, param);
    }
    send(wire::encode(wire::Reply, seq, compactText(reply)));
}

QJsonObject RmSession::streamCommand(const QString &key, const QJsonObject &param)
{
    MediaSource *media = m_device->mediaSource();
    const quint32 id = uintOf(param.value(QStringLiteral("STREAM")));
    // Covers a missing or invalid id as well, since uintOf turns those into 0.
    if (id == 0)
        return status(1);
    const bool known = m_streams.count(id) != 0;
    // Seek and stop act on an existing stream, so they come before the check that refuses an id in
    // use.
    if (key == QLatin1String("REMOTEPLAYSEEK"))
        return seek(id, rmUsOfText(param.value(QStringLiteral("STARTTIME")).toString()));
    // A stop ends the stream with this id whatever its kind. Stopping the same id twice gives 0
    // and then 1.
    if (key.endsWith(QLatin1String("STOP")) || key == QLatin1String("STOPCOMMAND")) {
        m_streams.erase(id);
        return status(known ? 0 : 1);
    }
    // The keys below open a stream, and replacing a running one under the same id is not allowed.
    if (known)
        return status(1);
    Open open;
    if (key == QLatin1String("REALPLAY")) {
        const int channel = int(uintOf(param.value(QStringLiteral("CHANNEL"))));
        const StreamKind kind =
            param.value(QStringLiteral("STREAMTYPE")).toInt() == 1 ? StreamKind::Sub
                                                                   : StreamKind::Main;
        auto stream = channel < m_device->channels() ? media->openLive(channel, kind) : nullptr;
        if (!stream)
            return status(1);
        open.kind = Kind::Live;
        open.channels.push_back(channel);
        open.streams.push_back(std::move(stream));
    } else if (key == QLatin1String("REMOTEPLAY")) {
        const qint64 start = rmUsOfText(param.value(QStringLiteral("STARTTIME")).toString());
        const quint32 mask = uintOf(param.value(QStringLiteral("CHANNEL")));
        if (start < 0)
            return status(1);
        open.kind = Kind::Playback;
        // Mask 5 asks for channels 0 and 2. A channel for which no stream opens is left out, and
        // the command fails only if none is left.
        for (int channel = 0; channel < m_device->channels(); ++channel) {
            if (!(mask & (1u << channel)))
                continue;
            // The client's player keeps the pace; it holds the data when full.
            auto stream = media->openRange(channel, start, start + PlaybackSpanUs,
                                           RecordPace::Download);
            if (stream) {
                // channels and streams grow together: pump labels the frames of streams[i] with
                // channels[i].
                open.channels.push_back(channel);
                open.streams.push_back(std::move(stream));
            }
        }
        if (open.streams.empty())
            return status(1);
    } else if (key == QLatin1String("DOWNLOADVIDEO")) {
        const auto record =
            media->findRecord(param.value(QStringLiteral("DEVFILENAME")).toString());
        auto stream = record ? media->openRecord(*record, RecordPace::Download) : nullptr;
        if (!stream)
            return status(1);
        // Read before the stream is moved into open, after which this pointer is empty.
        const qint64 total = stream->totalBytes();
        open.kind = Kind::Download;
        open.channels.push_back(record->channel);
        open.streams.push_back(std::move(stream));
        open.next.resize(1);
        m_streams[id] = std::move(open);
        m_pump->start(PumpMs);
        // Returns here because the reply also carries the size; the other kinds share the plain
        // reply at the end.
        return QJsonObject{{QStringLiteral("STATUS"), 0},
                           {QStringLiteral("RESPONSE"),
                            QJsonObject{{QStringLiteral("TOTALSIZE"), double(total)}}}};
    } else if (key == QLatin1String("TALKSTART")) {
        // Has no sources: its media comes from the client and is echoed in handleMedia.
        open.kind = Kind::Talk;
    } else {
        qDebug("devsim: %s: unknown command refused", qPrintable(m_device->name()));
        return status(1);
    }
    // One slot per source for the next sequence number and the last time, which pump needs for the
    // end frame.
    open.next.resize(open.streams.size());
    m_streams[id] = std::move(open);
    // The tick comes from the event loop, after handleCommand has sent the reply, so the client
    // sees the reply before the first media of the stream.
    m_pump->start(PumpMs);
    return status(0);
}

void RmSession::handleMedia(const std::string &payload)
{
    quint32 id = 0, channel = 0;
    std::string_view frame;
    if (!wire::decodeMedia(payload, &id, &channel, &frame))
        return;
    // Only a talk stream takes media from the client; anything else is dropped without a reply.
    auto it = m_streams.find(id);
    if (it == m_streams.end() || it->second.kind != Kind::Talk)
        return;
    // Two-way talk: the device plays back what it hears.
    send(wire::encodeMedia(id, 0, frame));
    m_device->countTalkEcho();
}

void RmSession::handleControl(const QByteArray &payload)
{
    bool parsed = false;
    const QJsonObject control = objectOf(payload, &parsed);
    auto it = m_streams.find(uintOf(control.value(QStringLiteral("STREAM"))));
    if (!parsed || it == m_streams.end())
        return;
    // A missing HOLD reads as false and releases the stream. While held, a stream keeps its
    // sources and pump does not read them, so it goes on where it stopped.
    it->second.held = control.value(QStringLiteral("HOLD")).toBool();
    if (!it->second.held)
        m_pump->start(PumpMs);
}

// Moves all recordings of a playback to the same time. It succeeds if at least one of them moved,
// so a channel that cannot seek does not fail the others.
QJsonObject RmSession::seek(quint32 id, qint64 timeUs)
{
    auto it = m_streams.find(id);
    if (it == m_streams.end() || it->second.kind != Kind::Playback || timeUs < 0)
        return status(1);
    bool moved = false;
    for (auto &stream : it->second.streams) {
        // The seek stands left of the ||, so it runs for every channel; the other way round, the
        // first success would skip the rest.
        if (auto *record = dynamic_cast<RecordStream *>(stream.get()))
            moved = record->seek(timeUs) || moved;
    }
    if (!moved)
        return status(1);
    // A successful seek also ends a hold, while a failed one leaves it in place.
    it->second.held = false;
    // Everything after this notice is from the new position.
    pushNotice(QJsonObject{{QStringLiteral("STREAM"), double(id)},
                           {QStringLiteral("TYPE"), 2},
                           {QStringLiteral("KEY"), QStringLiteral("SEEKED")}});
    return status(0);
}

void RmSession::pushNotice(const QJsonObject &notice)
{
    send(wire::encode(wire::Notice, 0, compactText(notice)));
}

void RmSession::sendMalformed(bool brokenHeader)
{
    if (m_state != State::Ready)
        return;
    // Builds a well-formed frame around 16 zero bytes and then cuts off its last byte, so the
    // frame is one byte shorter than it was encoded.
    MediaFrame torn;
    torn.data = QByteArray(16, '\0');
    QByteArray frame = netFrame(torn);
    frame.chop(1);
    for (const auto &[id, open] : m_streams) {
        if (open.kind != Kind::Live || open.channels.empty())
            continue;
        std::string message =
            wire::encodeMedia(id, quint32(open.channels.front()), frame.toStdString());
        // With a broken header only one message is sent, on the first live stream found. Without
        // it, each live stream gets a torn frame inside an intact message.
        if (brokenHeader) {
            message[0] = char(message[0] ^ 0xff); // the magic
            send(message);
            return;
        }
        send(message);
    }
}

void RmSession::pump()
{
    // The timer stops itself when there is nothing to do. Opening a stream starts it again.
    if (m_state != State::Ready || m_streams.empty()) {
        m_pump->stop();
        return;
    }
    // Ended streams are only noted here and erased after the loop, as erasing one inside it would
    // invalidate the loop's iterator.
    QList<quint32> ended;
    QList<MediaFrame> frames;
    for (auto &[id, open] : m_streams) {
        // Tested before each stream, so one tick can pass the limit by what a single stream adds.
        // The sources are not read meanwhile, and the next tick tries again.
        if (backlog() > MaxBacklog)
            break;
        if (open.held)
            continue;
        // False for a talk stream, which has no sources; starting from true would make it look
        // finished at once.
        bool allEnded = !open.streams.empty();
        bool cut = false;
        for (size_t i = 0; i < open.streams.size(); ++i) {
            MediaStream &stream = *open.streams[i];
            frames.clear();
            stream.read(&frames, FramesPerPump);
            for (const MediaFrame &f : frames) {
                send(wire::encodeMedia(id, quint32(open.channels[i]), netFrame(f).toStdString()));
                // Remembers what an end frame needs: after frame 41 it will carry sequence 42 and
                // the time of frame 41.
                open.next[i] = {f.sequence + 1, f.timeUs};
            }
            // The stream as a whole ends only when all its sources have, but one cut source is
            // enough to cut it. The two exclude each other, as a cut source is not in the Ended
            // state.
            allEnded = allEnded && stream.state() == MediaStream::State::Ended;
            cut = cut || stream.state() == MediaStream::State::Cut;
        }
        // End frames go to playbacks alone, one per channel. A download or a cut playback gets
        // just the notice below.
        if (allEnded && open.kind == Kind::Playback) {
            // The players end on the stream's end frame, once they showed
            // what came before it.
            for (size_t i = 0; i < open.channels.size(); ++i) {
                send(wire::encodeMedia(id, quint32(open.channels[i]),
                                       endOfStreamFrame(open.next[i].first, open.next[i].second)
                                           .toStdString()));
            }
        }
        // Live and talk streams stay until the client stops them or the session closes. For the
        // others the notice follows the last media, with type 15 for a cut and 7 for a regular
        // end.
        if ((allEnded || cut) && open.kind != Kind::Live && open.kind != Kind::Talk) {
            pushNotice(QJsonObject{{QStringLiteral("STREAM"), double(id)},
                                   {QStringLiteral("TYPE"), cut ? 15 : 7}});
            ended.append(id);
        }
    }
    for (quint32 id : ended)
        m_streams.erase(id);
}
