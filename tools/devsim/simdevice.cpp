/*
 * Emulates one networked recorder or camera: sessions ask it for logins, parameters, status, logs,
 * PTZ moves and recordings, and it answers from state held in memory. start() opens the media port
 * and the web port, the media server hands each connection to addSession(), and stop() closes both
 * again while settings, log and ports stay for the next start. Reports travel the other way:
 * alarms, channel changes and upgrade steps change the state first and then go to the subscribed
 * sessions. Reads of parameters pass through refreshLiveParams(), which writes the clock, log,
 * addresses and channel states into the store before it is queried. Fixed-layout records are
 * cleared and copied as bytes, so their sizes and offsets are part of the protocol.
 */
#include "simdevice.h"

#include "channelstatus.h"

#include "devicesession.h"
#include "listenports.h"
#include "dodiv/auth.h"
#include "dodiv/dodiv.h"
#include "dodiv/dodivchannelstatus.h"
#include "dodiv/dodivparams.h"
#include "mediasource.h"
#include "records.h"
#include "testmediasource.h"

#include <QBuffer>
#include <QtEndian>
#include <QDebug>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>

using namespace dodiv;

namespace {

// Accepts connections and hands the raw descriptor to a session, which
// looks at the first byte before it decides between TLS and plain.
class DeviceServer : public QTcpServer
{
public:
    DeviceServer(SimDevice *device) : QTcpServer(device), m_device(device) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The session is a child of the device, not of this server, so deleting the server in
        // stop() leaves it alone; dropSessions() closes it instead.
        m_device->addSession(new DeviceSession(m_device, descriptor, m_device));
    }

private:
    SimDevice *m_device;
};

QByteArray replyBlock(const SimDevice::ReplyScript &script, quint32 command)
{
    QByteArray block(264, '\0');
    // An identity answer (403) holds its text at byte 0, cut to its 36-byte
    // field, and its result at byte 36; the others a code, then a text.
    if (command == 403) {
        // 35 bytes at most, so byte 35 keeps its NUL and the result at byte 36 is untouched.
        const QByteArray id = script.text.toUtf8().left(35);
        std::memcpy(block.data(), id.constData(), size_t(id.size()));
        wire::writeU32(block.data() + 36, quint32(script.result.value_or(0)));
        return block;
    }
    wire::writeU32(block.data(), quint32(script.code));
    const QByteArray text = script.text.toUtf8().left(255);
    std::memcpy(block.data() + 4, text.constData(), size_t(text.size()));
    // Written after the text on purpose of layout: the text starts at byte 4, so the result takes
    // the place of its bytes 32 to 35 when the text is that long.
    if (script.result)
        wire::writeU32(block.data() + 36, quint32(*script.result));
    return block;
}

// How many log entries a device keeps.
constexpr int MaxLogEntries = 4000;
// Log type codes count the minor types of the main types in order (8
// system, 40 configuration, 11 alarm, 5 account, 6 record, 5 disk types):
// firmware upgrade, login and playback.
constexpr quint16 LogCodeUpgrade = 3;
// Counted from 0: system 0 to 7, configuration 8 to 47, alarm 48 to 58, so the first account type
// is 8 + 40 + 11 = 59. Record types run from 64 to 69.
constexpr quint16 LogCodeLogin = 59;
constexpr quint16 LogCodePlayback = 69;

// 300 to 499 are accepted. remoteTest() refuses a number outside this range even when a reply was
// scripted for it.
bool knownRemoteCommand(quint32 command)
{
    return command >= 300 && command < 500;
}

} // namespace

// Builds the whole state but opens no port; that is left to start(). The per-channel lists get the
// profile's channel count here, and the methods that take a channel number check it against that
// same count before they index.
SimDevice::SimDevice(const DeviceConfig &config, const QHostAddress &bind, QObject *parent)
    : QObject(parent), m_config(config), m_profile(DeviceProfile::forConfig(config)), m_bind(bind)
{
    m_info = buildDeviceInfo(m_config, m_profile);
    m_certificate = DeviceCertificate::kept(m_config.stateDir, m_config.name, m_config.serial);
    m_port = config.port;
    m_webPort = config.webPort;
    const int channels = m_profile.channels;
    for (auto &list : m_alarms)
        list = QList<bool>(channels, false);
    m_online = QList<bool>(channels, true);
    // Numbers outside the profile's channels are skipped, so a configuration written for a larger
    // device still loads.
    for (int ch : m_config.offlineChannels) {
        if (ch >= 0 && ch < channels)
            m_online[ch] = false;
    }
    m_videoLoss = QList<bool>(channels, false);
    m_channelKind = QList<quint32>(channels, 0);
    m_abilities = QList<quint32>(channels, 0xfff);
    // facts() copies the ports, so m_port and m_webPort have to be set before this. A port of 0 is
    // still reported as 0 here and put right by start().
    m_params.reset(facts());
    m_alarmTimer = new QTimer(this);
    // Qt's default coarse timer may be off by about 5 percent of its interval; the alarm rate
    // needs better.
    m_alarmTimer->setTimerType(Qt::PreciseTimer);
    connect(m_alarmTimer, &QTimer::timeout, this, &SimDevice::alarmTimeout);
    // The source is given m_clock, the one behind clock() and setClock(), and not a clock of its
    // own.
    setMediaSource(makeTestMediaSource(mediaConfig()));
}

TestMediaConfig SimDevice::mediaConfig() const
{
    return mediaConfigOf(m_config, m_profile.channels, m_clock);
}

SimDevice::~SimDevice() = default;

// Holds pointers to m_config and m_profile, so the result must not outlive the device. The ports
// are copies of the moment, which is why start() has to ask again once it knows the bound ones.
DeviceFacts SimDevice::facts() const
{
    DeviceFacts f;
    f.config = &m_config;
    f.profile = &m_profile;
    f.port = m_port;
    f.webPort = m_webPort;
    return f;
}

// Calling it on a running device does nothing and succeeds. The media port opens first, then the
// web port; if the second fails the first is closed again, so a failed start leaves no server
// behind. The error text is written through the pointer without a check, so it must not be null.
bool SimDevice::start(QString *error)
{
    if (m_running)
        return true;
    auto *server = new DeviceServer(this);
    if (!devsim::listenOnStablePort(m_port, [&](quint16 port) {
            return server->listen(m_bind, port);
        })) {
        *error = QStringLiteral("%1: cannot listen on port %2: %3")
                     .arg(m_config.name)
                     .arg(m_port)
                     .arg(server->errorString());
        delete server;
        return false;
    }
    m_server = server;
    // Has to be read before m_port takes the bound port. A later start, after a reboot or a port
    // change, finds both ports set and so leaves the parameter store as clients wrote it.
    const bool firstStart = m_port == 0 || m_webPort == 0;
    m_port = server->serverPort();
    if (!startWeb()) {
        *error =
            QStringLiteral("%1: cannot listen on web port %2").arg(m_config.name).arg(m_webPort);
        delete m_server;
        m_server = nullptr;
        return false;
    }
    if (firstStart) // the records report the ports actually bound
        m_params.reset(facts());
    m_running = true;
    appendLog(0, 0, QByteArray("Power on").leftJustified(28, '\0'));
    if (m_config.alarmPeriodMs > 0)
        startAlarmTimer();
    return true;
}

// Stands in for startWeb() when the configured web fault is "silent". The port is taken and
// connections succeed, but no byte is ever answered.
bool SimDevice::startSilentWeb()
{
    auto *silent = new QTcpServer(this);
    if (!devsim::listenOnStablePort(m_webPort, [&](quint16 port) {
            return silent->listen(m_bind, port);
        })) {
        delete silent;
        return false;
    }
    // Connections are kept open with nothing said: a web server that hangs.
    connect(silent, &QTcpServer::newConnection, silent, [silent] {
        // Taking the sockets out of the queue matters: QTcpServer stops accepting once its pending
        // limit is reached. As children of the server they are closed when stop() deletes it.
        while (QTcpSocket *socket = silent->nextPendingConnection())
            socket->setParent(silent);
    });
    m_webPort = silent->serverPort();
    m_silentWeb = silent;
    return true;
}

// Opens the web port, with a hanging server or a real one as configured. The route handlers
// capture the device and read its state when a request comes, so they show the current ports,
// alarms and channel states without being registered again.
bool SimDevice::startWeb()
{
    if (m_config.webFault == QLatin1String("silent"))
        return startSilentWeb();
    auto *web = new QHttpServer(this);
    web->route(QStringLiteral("/cgi-bin/mediaport.cgi"), [this] {
        // Both texts go in with one arg() call, which replaces in a single pass: a configured text
        // that itself holds "%3" is not taken for a place marker. Escaping keeps markup characters
        // in them from breaking the XML.
        const QString xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<config><mediaport>%1</mediaport>"
                           "<sdcardpageshow>%2</sdcardpageshow>"
                           "<langstrs>%3</langstrs></config>\n")
                .arg(m_port)
                .arg(m_config.sdCardPage.toHtmlEscaped(), m_config.languages.toHtmlEscaped());
        QByteArray body = xml.toUtf8();
        // Cuts four bytes into the closing tag, so the body ends in "</sd" and does not parse. The
        // escaped text cannot contain this tag, so the first match is the real one.
        if (m_config.webFault == QLatin1String("malformed"))
            body.truncate(body.indexOf("</sdcardpageshow>") + 4);
        return QHttpServerResponse(QByteArrayLiteral("text/xml"), body);
    });
    web->route(QStringLiteral("/action/getDeviceInfo"), [this] {
        QJsonObject o;
        o.insert(QStringLiteral("deviceIp"), m_bind.toString());
        o.insert(QStringLiteral("p2pHostName"), m_config.serial);
        o.insert(QStringLiteral("deviceName"), m_config.name);
        o.insert(QStringLiteral("httpPort"), m_webPort);
        o.insert(QStringLiteral("rtspPort"), 0);
        o.insert(QStringLiteral("HddNumbers"), 1);
        QJsonObject disk;
        disk.insert(QStringLiteral("totalSize"), 1024 * 1024);
        disk.insert(QStringLiteral("freeSize"), 512 * 1024);
        disk.insert(QStringLiteral("freeTime"), 72 * 3600);
        disk.insert(QStringLiteral("status"), 1);
        o.insert(QStringLiteral("HddInfo"), QJsonArray{disk});
        QJsonArray channels;
        for (int ch = 0; ch < m_profile.channels; ++ch) {
            QJsonObject c;
            // An offline channel counts as video loss too, even when no loss was set for it.
            c.insert(QStringLiteral("videoLoss"), !m_online[ch] || m_videoLoss[ch]);
            c.insert(QStringLiteral("record_status"), bool(m_online[ch]));
            c.insert(QStringLiteral("motion_status"), bool(m_alarms[Motion][ch]));
            c.insert(QStringLiteral("mainstream_fps"), 25);
            c.insert(QStringLiteral("mainstream_kbps"), 2048);
            c.insert(QStringLiteral("substream_fps"), 15);
            c.insert(QStringLiteral("substream_kbps"), 512);
            channels.append(c);
        }
        o.insert(QStringLiteral("channel"), channels);
        return QHttpServerResponse(o);
    });
    // The server's own listen reports each refused port as an error.
    auto *listener = new QTcpServer(web);
    // The listener is a child of the HTTP server, so deleting that on failure, or later in stop(),
    // removes both.
    if (!devsim::listenOnStablePort(m_webPort, [&](quint16 port) {
            return listener->listen(m_bind, port);
        })) {
        delete web;
        return false;
    }
    // QHttpServer expects a server that is already listening, hence the bind after the port was
    // opened.
    web->bind(listener);
    m_webPort = listener->serverPort();
    m_web = web;
    return true;
}

// Undoes start() but keeps m_port and m_webPort, so the next start asks for the same ports.
// Parameters, log, tickets and alarm states stay as well.
void SimDevice::stop()
{
    if (!m_running)
        return;
    // Cleared first, so addSession() turns away a session that turns up from here on.
    m_running = false;
    m_alarmTimer->stop();
    dropSessions();
    delete m_server;
    m_server = nullptr;
    delete m_web;
    m_web = nullptr;
    delete m_silentWeb;
    m_silentWeb = nullptr;
}

// Replaces the certificate for the same state directory, name and serial that the constructor
// used. Stopping, starting and rebooting leave the certificate as it is.
void SimDevice::rekey()
{
    m_certificate = DeviceCertificate::renewed(m_config.stateDir, m_config.name, m_config.serial);
}

// A negative time counts as 0. The timer belongs to the device and is dropped with it. A device
// that was already stopped is started too when the time is over.
void SimDevice::reboot(int downMs)
{
    stop();
    // Powered off, the device answers nothing: its ports refuse every
    // connection until it is back, with the same ports and identity.
    QTimer::singleShot(qMax(0, downMs), this, [this] {
        QString error;
        if (!start(&error))
            qDebug("devsim: %s: not back after its reboot: %s", qPrintable(m_config.name),
                   qPrintable(error));
    });
}

void SimDevice::addSession(DeviceSession *session)
{
    // deleteLater() and not delete: the caller that passed the session may still be using it in
    // this call.
    if (!m_running) {
        session->deleteLater();
        return;
    }
    m_sessions.append(session);
    // The list holds QPointers, so a session deleted without this signal leaves a null entry,
    // which sessions() and loginSessionCount() skip.
    connect(session, &DeviceSession::closed, this,
            [this](DeviceSession *s) { m_sessions.removeAll(QPointer<DeviceSession>(s)); });
}

// A fresh list of the live sessions. Callers loop over this copy because a close or a push can end
// a session and take it out of m_sessions, which would upset a loop over m_sessions itself.
QList<DeviceSession *> SimDevice::sessions() const
{
    QList<DeviceSession *> out;
    for (const auto &s : m_sessions) {
        if (s)
            out.append(s);
    }
    return out;
}

void SimDevice::dropSessions()
{
    const QList<DeviceSession *> all = sessions();
    // Emptied before the closes, so the handlers connected in addSession() find nothing left to
    // remove.
    m_sessions.clear();
    for (DeviceSession *s : all)
        s->close();
}

// Compares the UTF-8 bytes exactly, so case matters. A record with an empty name is a free slot
// and matches nobody, not even a login with an empty name. The result is a copy: changes to it do
// not reach the store.
std::optional<DODivUserRecord> SimDevice::findUser(const QString &name) const
{
    const QByteArray wanted = name.toUtf8();
    for (const QByteArray &e : m_params.value(DODIV_PARAM_USERS).elements) {
        DODivUserRecord r;
        // Copied out because the bytes of an element have no promised alignment for the record.
        // Each element must hold a whole record.
        std::memcpy(&r, e.constData(), sizeof r);
        const QByteArray user(r.user_name, int(strnlen(r.user_name, sizeof r.user_name)));
        if (!user.isEmpty() && user == wanted)
            return r;
    }
    return std::nullopt;
}

// Both forms may fill their field without a NUL, so the length is bounded: 32 bytes for the long
// form, 8 for the short one. setPassword() keeps the two in step.
QString SimDevice::passwordOf(const DODivUserRecord &r) const
{
    // The long form is in force when the device announces it (byte 228 bit 3).
    if (quint8(m_info[228]) & 0x08)
        return QString::fromUtf8(r.long_password, int(strnlen(r.long_password, 32)));
    return QString::fromUtf8(r.password, int(strnlen(r.password, 8)));
}

// Returns 0 when the login is accepted. The account is looked at first, then the proof, then the
// number of sessions, so a wrong password is reported as such even on a full device. A disabled
// account gets the same answer as an unknown one.
quint32 SimDevice::checkLogin(const QString &user, const QByteArray &serverNonce,
                              const QByteArray &clientNonce, const QByteArray &proof) const
{
    const auto record = findUser(user);
    if (!record || !record->user_enable)
        return DODIV_STATUS_NO_SUCH_USER;
    // Without this flag the proof is not looked at; setPassword() clears it for an empty password.
    if (record->use_password) {
        const std::string expected =
            auth::loginProof(passwordOf(*record).toStdString(), serverNonce.toStdString(),
                             clientNonce.toStdString(), user.toStdString());
        if (!auth::equal(expected, proof.toStdString()))
            return DODIV_STATUS_WRONG_PASSWORD;
    }
    // The count takes in each listed session that is not a stream, one that is still logging in
    // too. With a limit of 2, the third session makes the count 3 and is refused, hence > and not
    // >=.
    if (loginSessionCount() > m_config.maxSessions)
        return DODIV_STATUS_REFUSED;
    return 0;
}

// Works on a copy of m_info, so one account's rights do not leak into the block of the next login.
// For an unknown user the block goes out without account rights filled in.
QByteArray SimDevice::infoFor(const QString &user) const
{
    QByteArray info = m_info;
    // A zero channel switched on counts from the next login.
    if (zeroChannelOn(m_params.value(DODIV_PARAM_ZERO_CHANNEL)))
        info[offsetof(DODivDeviceInfo, flags247)] =
            char(quint8(info[offsetof(DODivDeviceInfo, flags247)]) | 0x02);
    const auto record = findUser(user);
    if (!record)
        return info;
    // The capability block tells the client what this account may do.
    DODivAbility ability;
    // Cleared as a whole, so fields not set below and padding go out as zeros and not as stray
    // stack bytes.
    std::memset(&ability, 0, sizeof ability);
    ability.flags = 0x1 | 0x200; // parameter writes, audio
    ability.live_mask = record->preview_channels;
    ability.playback_mask = record->playback_channels;
    ability.backup_mask = record->backup_channels;
    ability.ptz_mask = record->ptz_channels;
    ability.live_enabled = record->preview_enable;
    ability.playback_enabled = record->playback_enable;
    ability.backup_enabled = record->backup_enable;
    ability.ptz_enabled = record->ptz_enable;
    std::memcpy(info.data() + offsetof(DODivDeviceInfo, ability), &ability, sizeof ability);
    // Channels from 32 up: the rest of the account's masks.
    std::memcpy(info.data() + offsetof(DODivDeviceInfo, live_ex), record->preview_ex,
                sizeof record->preview_ex);
    std::memcpy(info.data() + offsetof(DODivDeviceInfo, playback_ex), record->playback_ex,
                sizeof record->playback_ex);
    std::memcpy(info.data() + offsetof(DODivDeviceInfo, backup_ex), record->backup_ex,
                sizeof record->backup_ex);
    std::memcpy(info.data() + offsetof(DODivDeviceInfo, ptz_ex), record->ptz_ex,
                sizeof record->ptz_ex);
    return info;
}

std::string SimDevice::paramTableBytes() const
{
    return wire::encodeParamTable(m_params.descriptors());
}

// Writes the values that change by themselves into the store. It has to run before a read, after
// defaults were restored and after the ports changed; otherwise the store gives out an old clock,
// log or port. Records too short for a field are left alone.
void SimDevice::refreshLiveParams()
{
    ParamValue sys = m_params.value(DODIV_PARAM_SYSTEM);
    if (sys.head.size() >= 15) {
        const QDateTime now = clock();
        const QDate d = now.date();
        const QTime t = now.time();
        // Stored as years since 2000 in two bytes: 2025 is 25. setParam() adds the 2000 back.
        const quint16 year = quint16(d.year() - 2000);
        std::memcpy(sys.head.data() + 8, &year, 2);
        sys.head[10] = char(d.month());
        sys.head[11] = char(d.day());
        sys.head[12] = char(t.hour());
        sys.head[13] = char(t.minute());
        sys.head[14] = char(t.second());
        m_params.setValue(DODIV_PARAM_SYSTEM, sys);
    }
    // deviceLogList() filters by the stored log search, so a client writes its search and then
    // reads this parameter for the result.
    ParamValue log = m_params.value(DODIV_PARAM_DEVICE_LOG);
    log.head = deviceLogList();
    m_params.setValue(DODIV_PARAM_DEVICE_LOG, log);
    ParamValue net = m_params.value(DODIV_PARAM_NETWORK);
    if (net.head.size() >= 24) {
        // The device reports the address it is reached at.
        const quint32 address = m_bind.toIPv4Address();
        for (int i = 0; i < 4; ++i)
            net.head[4 + i] = char((address >> (24 - 8 * i)) & 0xff);
        wire::writeU32(net.head.data() + 16, m_port);
        wire::writeU32(net.head.data() + 20, m_webPort);
        m_params.setValue(DODIV_PARAM_NETWORK, net);
    }
    syncIpChannelStates();
    syncChannelStatusParams();
}

// The store checks the request and makes the reply; for the temporary form its elements are then
// replaced by the camera search, provided the store accepted the request.
ParamStore::Reply SimDevice::queryParam(quint32 id, quint32 form, const QByteArray &condition,
                                        quint32 headSize, quint32 elementSize, quint32 elementCount,
                                        std::optional<quint32> input)
{
    Q_UNUSED(input); // every search answers the same
    refreshLiveParams();
    ParamStore::Reply reply =
        m_params.query(id, form, condition, headSize, elementSize, elementCount);
    if (reply.status == wire::Ok && form == wire::Temporary) {
        // Only recorders with IP channels search for cameras.
        if (m_profile.type != 3 && quint8(m_info[244] & 0x0f) != 1)
            reply.status = wire::NotAllowed;
        else
            reply.elements = foundCameras();
        // A count of 0 sets no limit. Two elements of 336 bytes keep 672 bytes, and a limit beyond
        // the list changes nothing.
        if (elementCount)
            reply.elements.truncate(qsizetype(elementCount) * elementSize);
    }
    return reply;
}

// One 336-byte record for each configured neighbour, joined without a gap. They share the device's
// own address and differ in port, names and MAC text.
QByteArray SimDevice::foundCameras() const
{
    QByteArray out;
    for (const Neighbour &n : m_neighbours) {
        QByteArray r(336, '\0');
        const quint32 address = m_bind.toIPv4Address();
        const quint8 octets[4] = {quint8(address >> 24), quint8(address >> 16),
                                  quint8(address >> 8), quint8(address)};
        std::memcpy(r.data() + 4, octets, 4);
        const quint8 netmask[4] = {255, 0, 0, 0};
        std::memcpy(r.data() + 8, netmask, 4);
        wire::writeU32(r.data() + 24, n.port);
        r[151] = n.poeFree ? 1 : 0;
        // A negative channel means none. Byte 188 says that byte 189 counts, which tells channel 0
        // from no channel.
        if (n.poeChannel >= 0) {
            r[188] = 1;
            r[189] = char(n.poeChannel);
        }
        // One byte less than the field is used, so the cleared record keeps a NUL at the end of
        // each text.
        const auto text = [&r](int offset, int width, const QString &value) {
            const QByteArray utf8 = value.toUtf8().left(width - 1);
            std::memcpy(r.data() + offset, utf8.constData(), size_t(utf8.size()));
        };
        text(32, 80, n.model);
        text(152, 36, n.mac);
        text(236, 36, n.firmware);
        text(296, 36, n.name);
        out += r;
    }
    return out;
}

// The checks of the single parameters come first, then m_params.set() stores, then the effects on
// the device follow. A refusal at any point before the store leaves both the store and the device
// as they were. The IP filter is handled wholly by setIpFilter().
quint32 SimDevice::setParam(quint32 id, const QByteArray &condition, const QByteArray &head,
                            quint32 elementSize, quint32 elementCount, const QByteArray &elements)
{
    if (id == DODIV_PARAM_USERS && elementCount > 0) {
        // Every account needs a name; the first one must stay usable, or
        // nobody could log in again.
        const qsizetype size = qsizetype(sizeof(DODivUserRecord));
        // Stops at the announced count or at the end of the bytes, whichever comes first, so a
        // count larger than the data reads nothing beyond it.
        for (qsizetype i = 0; i < qsizetype(elementCount) && (i + 1) * size <= elements.size();
             ++i) {
            DODivUserRecord r;
            std::memcpy(&r, elements.constData() + i * size, sizeof r);
            // A name that fills its field has no NUL and is refused like an empty one.
            const size_t nameLength = strnlen(r.user_name, sizeof r.user_name);
            if (nameLength == 0 || nameLength == sizeof r.user_name)
                return wire::BadRequest;
            if (i == 0 && !r.user_enable)
                return wire::NotAllowed;
        }
        // Two accounts of one name: the login could not tell them apart.
        QSet<QByteArray> names;
        for (qsizetype i = 0; i < qsizetype(elementCount) && (i + 1) * size <= elements.size();
             ++i) {
            const char *name = elements.constData() + i * size + offsetof(DODivUserRecord, user_name);
            const QByteArray key(name, int(strnlen(name, sizeof(DODivUserRecord::user_name))));
            if (names.contains(key))
                return wire::BadRequest;
            names.insert(key);
        }
    }
    if (id == DODIV_PARAM_IP_FILTER)
        return setIpFilter(head, elementSize, elementCount, elements);
    if (id == DODIV_PARAM_NETWORK && head.size() >= 24) {
        // The emulator keeps its loopback address and bound ports.
        if (wire::readU32(head.constData() + 16) != m_port ||
            wire::readU32(head.constData() + 20) != m_webPort ||
            QByteArray(head.constData() + 4, 4) != QByteArray("\x7f\x00\x00\x01", 4))
            return wire::NotAllowed;
    }
    // The presence of 802.1X items is the device's own state, not the writer's.
    const QByteArray presence = id == DODIV_PARAM_IEEE8021X
                                    ? m_params.value(id).head.mid(
                                          offsetof(DODivIeee8021xRecord, ca_present), 3)
                                    : QByteArray();
    // An analog channel switched on holds its channel: no camera is bound
    // there until the channel is switched off, and it is not switched on
    // again while a camera holds the channel.
    if (id == DODIV_PARAM_IP_CHANNELS && bindsSwitchedOnAnalog(elements))
        return wire::NotAllowed;
    if (id == DODIV_PARAM_ANALOG_CHANNELS && switchesOnBoundAnalog(elements))
        return wire::NotAllowed;
    // The 802.1X presence bytes were saved above because this overwrites them, and the channel
    // checks had to see the state before the write. When the store refuses, its status is passed
    // on and no effect follows.
    const quint32 status = m_params.set(id, condition, head, elementSize, elementCount, elements);
    if (status != wire::Ok)
        return status;
    // A full record asks for the clock with its byte 82; the older form
    // has no such byte and always carries it.
    const bool setsClock = head.size() > 82 ? head[82] == 1 : true;
    if (id == DODIV_PARAM_IP_CHANNELS)
        followIpChannelWrite(elements);
    // Bytes 8 and 9 hold the years since 2000, low byte first: 25 and 0 give 2025. Month to second
    // follow in bytes 10 to 14. An impossible date or time still answers Ok and leaves the clock
    // running as it was.
    if (id == DODIV_PARAM_SYSTEM && head.size() >= 15 && setsClock) {
        const QDate d(2000 + int(quint8(head[8]) | quint8(head[9]) << 8), quint8(head[10]),
                      quint8(head[11]));
        const QTime t{quint8(head[12]), quint8(head[13]), quint8(head[14])};
        if (d.isValid() && t.isValid())
            setClock(QDateTime(d, t));
    } else if (id == DODIV_PARAM_IEEE8021X) {
        applyCertificateRequest(presence);
    } else if (id == DODIV_PARAM_DEFAULTS && head.size() >= 12) {
        // Bytes 4 to 11 are one switch for each of the categories 0 to 7. The refresh afterwards
        // puts the live clock, address and ports back over the restored defaults.
        for (int i = 0; i < 8; ++i) {
            if (head[4 + i])
                m_params.restoreCategory(i);
        }
        refreshLiveParams();
    }
    return wire::Ok;
}

quint32 SimDevice::setIpFilter(const QByteArray &head, quint32 elementSize, quint32 elementCount,
                               const QByteArray &elements)
{
    // The head's second word is the filter mode, not a count: the list is
    // kept as sent, an empty one too, and no filtering is done.
    const ParamSpec *spec = findParam(DODIV_PARAM_IP_FILTER);
    if (m_params.refusesWrites(DODIV_PARAM_IP_FILTER))
        return wire::NotAllowed;
    // The record carries its own size in its first word, and both that and the bytes received have
    // to agree with the structure.
    if (head.size() != int(sizeof(DODivIpFilterHead)) ||
        wire::readU32(head.constData()) != sizeof(DODivIpFilterHead))
        return wire::WrongSize;
    // Checked just for a list with entries, so an empty list may come with an element size of 0.
    if (elementCount > 0 && elementSize != sizeof(DODivIpFilterEntry))
        return wire::WrongSize;
    // Multiplied in 64 bits: in 32 bits, 65536 entries of 65536 bytes would come out as 0 and
    // match an empty list.
    if (int(elementCount) > spec->maxCount ||
        quint64(elements.size()) != quint64(elementCount) * elementSize)
        return wire::BadRequest;
    ParamValue value;
    value.head = head;
    for (quint32 i = 0; i < elementCount; ++i)
        value.elements.append(elements.mid(int(i * elementSize), int(elementSize)));
    m_params.setValue(DODIV_PARAM_IP_FILTER, value);
    return wire::Ok;
}

// Runs after the write was stored and works on the stored record. Presence is three bytes in a
// row, and request 1, 2 or 3 names the item at that place; 0 or a larger number asks for nothing.
void SimDevice::applyCertificateRequest(const QByteArray &presenceBefore)
{
    // No 802.1X traffic: an install marks its item present, a delete absent.
    ParamValue value = m_params.value(DODIV_PARAM_IEEE8021X);
    if (value.head.size() != int(sizeof(DODivIeee8021xRecord)))
        return;
    char *r = value.head.data();
    // The writer's own presence bytes are replaced by the ones saved before the write.
    if (presenceBefore.size() == 3)
        std::memcpy(r + offsetof(DODivIeee8021xRecord, ca_present), presenceBefore.constData(), 3);
    const int install = quint8(r[offsetof(DODivIeee8021xRecord, install_request)]);
    const int remove = quint8(r[offsetof(DODivIeee8021xRecord, delete_request)]);
    const int presence = int(offsetof(DODivIeee8021xRecord, ca_present));
    // With {1, 0, 0} before and install request 2, the record ends as {1, 1, 0}. A delete of the
    // same item in the same write is applied afterwards and wins.
    if (install >= 1 && install <= 3)
        r[presence + install - 1] = 1;
    if (remove >= 1 && remove <= 3)
        r[presence + remove - 1] = 0;
    m_params.setValue(DODIV_PARAM_IEEE8021X, value);
}

// The device's time, which clients can set. The expiry of tickets and nonces uses the host's time
// instead, so setting the device's clock neither ends nor prolongs them.
QDateTime SimDevice::clock() const
{
    return m_clock->now();
}

void SimDevice::setClock(const QDateTime &time)
{
    m_clock->set(time);
}

// One snapshot of the clock, the alarm bits and a state byte for each channel. It is sent on
// request and by pushStatus().
QByteArray SimDevice::statusBlock() const
{
    DODivStatusBlock b;
    std::memset(&b, 0, sizeof b);
    const QDateTime now = clock();
    fillClock(&b, now);
    auto *raw = reinterpret_cast<quint8 *>(&b);
    for (int ch = 0; ch < m_profile.channels; ++ch) {
        // The channel's place inside its 32-bit word: channel 37 uses bit 5. The macros below give
        // the offset of the word, and the bit is added without losing those of the other channels.
        const quint32 bit = 1u << (ch % 32);
        auto orWord = [&](int offset) {
            wire::writeU32(raw + offset, wire::readU32(raw + offset) | bit);
        };
        if (m_alarms[Motion][ch])
            orWord(DODIV_STATUS_MOTION_WORD(ch));
        if (m_alarms[AlarmInput][ch])
            orWord(DODIV_STATUS_ALARM_WORD(ch));
        // 0 is offline and 1 online. An alarm replaces either: 3 for motion, 4 for the alarm
        // input, 5 for both.
        quint8 state = m_online[ch] ? 1 : 0;
        if (m_alarms[Motion][ch])
            state = m_alarms[AlarmInput][ch] ? 5 : 3;
        else if (m_alarms[AlarmInput][ch])
            state = 4;
        raw[DODIV_STATUS_RECORD_STATE(ch)] = state;
    }
    b.disks[0] = 1;
    // A state that was set, 0 or above, goes first; a negative one falls back to whether the
    // configuration offers an upgrade.
    b.upgrade_state = quint8(m_upgradeState >= 0 ? m_upgradeState : m_config.upgradeAvailable ? 1 : 0);
    return bytesOf(b);
}

void SimDevice::pushStatus()
{
    pushToSubscribed(DODIV_DATA_STATUS_REPORT, statusBlock());
}

// Online is 2 in these records, as in the reports of setChannelState(), while statusBlock() and
// channelStatusRecords() use 1.
QByteArray SimDevice::channelStateRecords() const
{
    QByteArray out;
    for (int ch = 0; ch < m_profile.channels; ++ch) {
        DODivChannelStateReport r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.channel = ch;
        r.state.state = m_online[ch] ? 2 : 0;
        r.state.video_loss = m_videoLoss[ch] ? 1 : 0;
        r.state.value40 = m_channelKind[ch];
        r.state.capabilities = m_abilities[ch];
        out += bytesOf(r);
    }
    return out;
}

QByteArray SimDevice::channelStatusRecords() const
{
    QByteArray out;
    const QDateTime now = clock();
    for (int ch = 0; ch < m_profile.channels; ++ch) {
        DODivChannelStatusRecord r;
        std::memset(&r, 0, sizeof r);
        fillClock(&r, now);
        r.state = m_online[ch] ? 1 : 0;
        out += bytesOf(r);
    }
    return out;
}

QByteArray SimDevice::analyticsRules(quint32 type) const
{
    // One rule on channel 0, none elsewhere: a line crossing rule for 205,
    // one detection area for 206.
    const int size = type == DODIV_DATA_PEA_RULES ? 264 : 272;
    // One record for each channel, the cleared ones meaning no rule: four channels make 1056 bytes
    // of line rules or 1088 of area rules.
    QByteArray out(size * m_profile.channels, '\0');
    // Without channels the array is empty and the writes to the first record would go past its
    // end.
    if (m_profile.channels == 0)
        return out;
    out[0] = 1;
    out[1] = 1;
    if (type == DODIV_DATA_PEA_RULES) {
        const qint16 line[4] = {0, 0, 80, 0};
        std::memcpy(out.data() + 8, line, sizeof line);
    } else {
        out[8] = 1;
        const qint16 area[4] = {10, 10, 100, 80};
        std::memcpy(out.data() + 16, area, sizeof area);
    }
    return out;
}

// Returns the status and collects the data blocks in pushes without sending them, so the caller
// decides when they follow the reply. An unsupported request adds nothing.
quint32 SimDevice::simpleCommand(const quint32 words[4], QList<QPair<quint32, QByteArray>> *pushes)
{
    if (words[0] == DODIV_CMD_FTP_UPGRADE) {
        if (!m_config.upgradeAvailable)
            return wire::NotAllowed;
        // -1 means no upgrade is running. A second request during a run is answered Ok but starts
        // no second chain of timers, which would make the percentage climb twice as fast.
        if (m_upgradePercent < 0) {
            m_upgradePercent = 0;
            QTimer::singleShot(20, this, &SimDevice::runUpgrade);
        }
        return wire::Ok;
    }
    if (words[0] != DODIV_CMD_REPORT)
        return wire::Unsupported;
    switch (words[1]) {
    case DODIV_DATA_STATUS:
    case DODIV_DATA_STATUS_REPORT:
        pushes->append({words[1], statusBlock()});
        return wire::Ok;
    case DODIV_DATA_CHANNEL_RECORDS:
        pushes->append({words[1], channelStateRecords()});
        return wire::Ok;
    // 612 and 613 ask for rules, and the answer carries the type of the rules, not the number
    // asked for.
    case 612:
        pushes->append({DODIV_DATA_PEA_RULES, analyticsRules(DODIV_DATA_PEA_RULES)});
        return wire::Ok;
    case 613:
        pushes->append({DODIV_DATA_OSC_RULES, analyticsRules(DODIV_DATA_OSC_RULES)});
        return wire::Ok;
    case DODIV_DATA_CHANNEL_STATUS:
        pushes->append({words[1], channelStatusRecords()});
        return wire::Ok;
    default:
        return wire::Unsupported;
    }
}

// One step of the upgrade simpleCommand() began. It calls itself through a timer every 20 ms with
// 10 percent more, so the tenth step reaches 100. State 1 goes out with each step, then 100 once
// more with state 0, and -1 makes room for the next upgrade.
void SimDevice::runUpgrade()
{
    m_upgradePercent = qMin(m_upgradePercent + 10, 100);
    DODivUpgradeState s{quint8(m_upgradePercent), 1, {0, 0}};
    pushToSubscribed(DODIV_DATA_UPGRADE, bytesOf(s));
    if (m_upgradePercent < 100) {
        QTimer::singleShot(20, this, &SimDevice::runUpgrade);
        return;
    }
    s.state = 0;
    pushToSubscribed(DODIV_DATA_UPGRADE, bytesOf(s));
    m_upgradePercent = -1;
}

// Answers in two parts: the return value tells at once whether the command is accepted, and the
// reply block follows later as a push with the same sequence number. Each command is logged first,
// so refused ones are in the log too.
quint32 SimDevice::remoteTest(DeviceSession *session, quint32 seq, quint32 command,
                              const QByteArray &data)
{
    m_remoteLog.append({command, data});
    if (m_remoteLog.size() > RemoteLogSize)
        m_remoteLog.removeFirst();
    ReplyScript script;
    QList<ReplyScript> &queue = m_scripts[command];
    // A script is used up by one command, in the order they were queued, even if the command is
    // then refused. With none queued, the default values of ReplyScript apply.
    if (!queue.isEmpty())
        script = queue.takeFirst();
    if (script.refuse || !knownRemoteCommand(command))
        return wire::Refused;
    // Accepted, but no reply follows. A silent 303 does not reboot either, as this returns before
    // the timer is set.
    if (script.silent)
        return wire::Ok;
    // Unless a result was scripted, an identity request gets the device's own serial, in place of
    // any scripted text.
    if (command == 403 && !script.result) {
        script.text = m_config.serial;
        script.result = 0;
    }
    // A negative delay in the script means the configured one.
    const int delay = script.delayMs >= 0 ? script.delayMs : m_config.replyDelayMs;
    // The session can be gone before the delay is over, so it is held by a QPointer. The block is
    // made now and does not depend on what changes until then.
    QPointer<DeviceSession> target(session);
    const QByteArray block = replyBlock(script, command);
    QTimer::singleShot(delay, this, [this, target, seq, command, block] {
        if (target)
            target->pushRemoteReply(seq, command, block);
        // After the reply, since rebooting closes the sessions. It happens even when the session
        // that asked has gone.
        if (command == 303)
            reboot();
    });
    return wire::Ok;
}

// The reboot behind remote command 303, with the configured down time. A second one while the
// device is down does not lengthen the pause: the first timer starts the device and the second
// finds it running.
void SimDevice::reboot()
{
    qDebug("devsim: %s: rebooting for %d ms", qPrintable(m_config.name), m_config.rebootMs);
    stop();
    QTimer::singleShot(m_config.rebootMs, this, [this] {
        QString error;
        if (!start(&error))
            qWarning("devsim: %s", qPrintable(error));
    });
}

// The words are the channel, a first argument and an optional second one. For the moves, the scan
// (21) and the cruise (51) a first argument of 0 means start and anything else stop; for the
// presets it is the preset number.
quint32 SimDevice::ptz(quint32 code, const QByteArray &words)
{
    if (words.size() < 8)
        return wire::BadRequest;
    const qint32 channel = qint32(wire::readU32(words.constData()));
    const qint32 arg1 = qint32(wire::readU32(words.constData() + 4));
    const qint32 arg2 = words.size() >= 12 ? qint32(wire::readU32(words.constData() + 8)) : 0;
    if (channel < 0 || channel >= m_profile.channels)
        return wire::Failed;
    PtzState &s = m_ptz[channel];
    if ((code >= 1 && code <= 8) || (code >= 11 && code <= 16)) {
        if (arg1 == 0) {
            s.moving = int(code);
            s.speed = arg2;
            // Zoom, focus and iris take one step when the move starts, and none at its stop. The
            // direction is not the same throughout: 11, 14 and 15 count up, 12, 13 and 16 down.
            if (code == 11 || code == 12)
                s.zoom += code == 11 ? 1 : -1;
            else if (code == 13 || code == 14)
                s.focus += code == 14 ? 1 : -1;
            else if (code == 15 || code == 16)
                s.iris += code == 15 ? 1 : -1;
        } else if (s.moving == int(code)) {
            // A stop ends the move of its own code. A late stop for "1" leaves a move "2" that has
            // started since running.
            s.moving = 0;
        }
        // Both the start and the stop of a manual move end the automatic scan.
        s.autoScan = false;
        return wire::Ok;
    }
    switch (code) {
    case 21:
        s.autoScan = arg1 == 0;
        s.speed = arg2;
        return wire::Ok;
    case 51:
        s.cruising = arg1 == 0;
        s.pattern = arg2;
        return wire::Ok;
    case 91:
    case 92:
    case 93:
        if (arg1 < 1 || arg1 > 255)
            return wire::Failed;
        // 91 stores a preset, and storing it twice keeps one entry. 92 removes it and 93 goes to
        // it; both fail for a number that was not stored.
        if (code == 91) {
            if (!s.presets.contains(arg1))
                s.presets.append(arg1);
        } else if (code == 92) {
            if (!s.presets.removeAll(arg1))
                return wire::Failed;
        } else {
            if (!s.presets.contains(arg1))
                return wire::Failed;
            s.lastPreset = arg1;
        }
        return wire::Ok;
    default:
        return wire::Unsupported;
    }
}

// Makes a PNG of eight colour bars. An offline channel fails like one that does not exist.
quint32 SimDevice::capture(int channel, QByteArray *png) const
{
    if (channel < 0 || channel >= m_profile.channels || !m_online[channel])
        return wire::Failed;
    QImage image(352, 288, QImage::Format_RGB32);
    static const QRgb bars[] = {0xffffff, 0xffff00, 0x00ffff, 0x00ff00,
                                0xff00ff, 0xff0000, 0x0000ff, 0x000000};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // 352 pixels make eight bars of 44. Adding the channel shifts the colours, so channel 1
        // begins with the second one and pictures of neighbouring channels differ.
        for (int x = 0; x < image.width(); ++x)
            line[x] = bars[(x * 8 / image.width() + channel) % 8] | 0xff000000;
    }
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? quint32(wire::Ok) : quint32(wire::Failed);
}

// The profile decides between bit masks and a plain channel number. In the mask form the concerned
// bit is set for the end of an alarm as well, which tells "off" from "not mentioned".
QByteArray SimDevice::alarmRecord(int channel, bool on) const
{
    if (m_profile.extendedReports) {
        DODivAlarmRecordEx r;
        std::memset(&r, 0, sizeof r);
        const quint32 bit = 1u << (channel % 32);
        if (channel < 32) {
            r.concerned0 = bit;
            r.status0 = on ? bit : 0;
        } else {
            // Channel 40 is bit 8 of word 1. The first 32 channels have fields of their own above.
            r.concerned[channel / 32] = bit;
            r.status[channel / 32] = on ? bit : 0;
        }
        return bytesOf(r);
    }
    DODivAlarmRecord r;
    std::memset(&r, 0, sizeof r);
    r.channel = channel;
    r.status = on ? 1 : 0;
    return bytesOf(r);
}

// Returns how many sessions were sent the data, which setAlarm() adds to its count of reports.
int SimDevice::pushToSubscribed(quint32 type, const QByteArray &data)
{
    int pushed = 0;
    for (DeviceSession *s : sessions()) {
        if (s->isSubscribed()) {
            s->pushData(type, data);
            ++pushed;
        }
    }
    return pushed;
}

// The state is changed before the report goes out, so a status asked for afterwards agrees with
// it. The report is sent even when the state was the same before. A channel out of range is
// ignored.
void SimDevice::setAlarm(AlarmKind kind, int channel, bool on)
{
    if (channel < 0 || channel >= m_profile.channels)
        return;
    m_alarms[kind][channel] = on;
    if (kind == VideoLoss)
        m_videoLoss[channel] = on;
    // Indexed by the kind, so the order here has to follow AlarmKind.
    static const quint32 types[] = {DODIV_DATA_MOTION, DODIV_DATA_ALARM_INPUT,
                                    DODIV_DATA_VIDEO_LOSS};
    m_alarmReportsSent += quint64(pushToSubscribed(types[kind], alarmRecord(channel, on)));
}

// The period is kept even while the device is stopped, and start() then uses it. 0 or less turns
// the alarms off. A new period starts counting afresh.
void SimDevice::setAlarmPeriod(int ms)
{
    m_config.alarmPeriodMs = ms;
    if (ms > 0 && m_running)
        startAlarmTimer();
    else
        m_alarmTimer->stop();
}

// The clock and the tick count have to start together, since alarmTimeout() compares one with the
// other. The period must be above 0.
void SimDevice::startAlarmTimer()
{
    m_alarmClock.start();
    m_alarmTicks = 0;
    m_alarmTimer->start(m_config.alarmPeriodMs);
}

// A timer that fires late (one thread serving every stream of the fleet, a
// loaded machine) made far fewer reports than the period asks for: the
// ticks it missed are made up at the next timeout, up to a second's worth,
// so the rate holds while the emulator has any time to spare.
void SimDevice::alarmTimeout()
{
    const qint64 period = qMax(1, m_config.alarmPeriodMs);
    // The ticks that should have happened by now: 350 ms at a period of 100 make 3. A timeout that
    // comes a little early finds no new tick due and does nothing.
    const qint64 due = m_alarmClock.elapsed() / period;
    // A second's worth is 10 ticks at 100 ms. Periods above a second would give 0, so at least one
    // is allowed.
    const qint64 mostAtOnce = qMax<qint64>(1, 1000 / period);
    // The rest is given up: with 5 ticks made, 40 due and 10 allowed, the count jumps to 30 and
    // the loop makes the last 10.
    if (due - m_alarmTicks > mostAtOnce)
        m_alarmTicks = due - mostAtOnce;
    while (m_alarmTicks < due) {
        ++m_alarmTicks;
        alarmTick();
    }
}

void SimDevice::alarmTick()
{
    // Motion walks over the channels: the last one ends, the next starts.
    if (m_profile.channels == 0)
        return;
    if (m_alarmChannel >= 0)
        setAlarm(Motion, m_alarmChannel, false);
    // With four channels this runs 0, 1, 2, 3 and back to 0. A negative m_alarmChannel means no
    // motion was started yet, so the first tick ends none.
    m_alarmChannel = (m_alarmChannel + 1) % m_profile.channels;
    setAlarm(Motion, m_alarmChannel, true);
}

// Updates the lists that the status answers read, then reports the channel to the subscribed
// sessions in the form the profile uses. Returns false for a channel out of range, with nothing
// changed.
bool SimDevice::setChannelState(int channel, bool online, bool videoLoss, qint64 kind,
                                qint64 abilities)
{
    if (channel < 0 || channel >= m_profile.channels)
        return false;
    m_online[channel] = online;
    m_videoLoss[channel] = videoLoss;
    // A negative kind or ability mask means "keep the present one". The 64-bit parameters leave
    // room for that beside the full range of the 32-bit values.
    if (kind >= 0)
        m_channelKind[channel] = quint32(kind);
    if (abilities >= 0)
        m_abilities[channel] = quint32(abilities);
    if (m_profile.extendedReports) {
        DODivChannelStateEx r;
        std::memset(&r, 0, sizeof r);
        r.channel = channel;
        r.state = online ? 2 : 0;
        r.value40 = m_channelKind[channel];
        r.value44 = m_abilities[channel];
        pushToSubscribed(DODIV_DATA_CHANNEL_STATE, bytesOf(r));
    } else {
        DODivChannelStateSimple r;
        std::memset(&r, 0, sizeof r);
        r.channel = channel;
        r.state = online ? 2 : 0;
        r.value40 = m_channelKind[channel];
        r.value44 = m_abilities[channel];
        pushToSubscribed(DODIV_DATA_CHANNEL_STATE, bytesOf(r));
    }
    return true;
}

// Goes to all sessions, subscribed or not, unlike the alarm and status reports.
void SimDevice::pushNotice(quint32 code)
{
    for (DeviceSession *s : sessions())
        s->pushNotice(code);
}

// Queues the reply for one later use by remoteTest(); several for the same command are used in the
// order they were added.
void SimDevice::scriptReply(quint32 command, const ReplyScript &script)
{
    m_scripts[command].append(script);
}

// Changes the stored account directly, without the checks of setParam(). False means the password
// is too long or no such account exists, and then nothing was changed.
bool SimDevice::setPassword(const QString &user, const QString &password)
{
    ParamValue users = m_params.value(DODIV_PARAM_USERS);
    const QByteArray wanted = user.toUtf8();
    const QByteArray pw = password.toUtf8();
    const bool longForm = quint8(m_info[228]) & 0x08;
    // Counted in UTF-8 bytes, so an accented letter can take two. Longer ones are refused, since a
    // cut password would differ from the one the user types.
    if (pw.size() > (longForm ? 32 : 8))
        return false;
    for (QByteArray &e : users.elements) {
        DODivUserRecord r;
        std::memcpy(&r, e.constData(), sizeof r);
        if (QByteArray(r.user_name, int(strnlen(r.user_name, sizeof r.user_name))) != wanted)
            continue;
        // All four fields are cleared first, or the end of a longer old password would stay behind
        // a shorter new one.
        std::memset(r.password, 0, sizeof r.password);
        std::memset(r.confirm_password, 0, sizeof r.confirm_password);
        std::memset(r.long_password, 0, sizeof r.long_password);
        std::memset(r.long_confirm, 0, sizeof r.long_confirm);
        // Both forms are written: a password of ten bytes is kept whole in the long form and as
        // its first eight in the short one. passwordOf() picks the form in force.
        std::memcpy(r.password, pw.constData(), size_t(qMin(pw.size(), 8)));
        std::memcpy(r.confirm_password, r.password, sizeof r.password);
        std::memcpy(r.long_password, pw.constData(), size_t(qMin(pw.size(), 32)));
        std::memcpy(r.long_confirm, r.long_password, sizeof r.long_password);
        // An empty password turns the check off, and checkLogin() then accepts the account without
        // a proof.
        r.use_password = pw.isEmpty() ? 0 : 1;
        e = bytesOf(r);
        // The loop changed a copy of the value; this brings it back into the store.
        m_params.setValue(DODIV_PARAM_USERS, users);
        return true;
    }
    return false;
}

// Made anew for each call, so it names the ports in use now, also after netChange().
QByteArray SimDevice::searchRecord() const
{
    DODivSearchRecord r;
    std::memset(&r, 0, sizeof r);
    copyText(r.address, m_bind.toString());
    copyText(r.netmask, QStringLiteral("255.0.0.0"));
    copyText(r.gateway, m_bind.toString());
    r.media_port = m_port;
    r.web_port = m_webPort;
    r.address_mode = 2;
    copyText(r.second_name, m_config.name);
    copyText(r.version, m_config.firmware);
    copyText(r.device_type, m_profile.typeText);
    copyText(r.mac, m_config.mac);
    r.channel_count = m_profile.channels;
    copyText(r.p2p_id, m_config.serial);
    return bytesOf(r);
}

// One nonce is open at a time: a new challenge makes the one before it worthless.
QByteArray SimDevice::challenge()
{
    m_netNonce = QByteArray::fromStdString(auth::randomBytes(auth::NonceSize));
    m_netNonceTime = QDateTime::currentMSecsSinceEpoch();
    return m_netNonce;
}

// Checks the nonce, the size, the account, the proof and the address, in that order, and then
// restarts the device on the new ports. The restart closes its sessions. If the ports cannot be
// opened it goes back to the old ones and reports the failure.
quint32 SimDevice::netChange(const QByteArray &request, const QByteArray &nonce,
                             const QByteArray &proof)
{
    // A nonce serves one change within half a minute.
    const bool fresh = !m_netNonce.isEmpty() && nonce == m_netNonce &&
                       QDateTime::currentMSecsSinceEpoch() - m_netNonceTime < 30000;
    // Cleared before the checks, so a failed attempt uses the nonce up as well.
    m_netNonce.clear();
    if (!fresh || request.size() != int(sizeof(DODivNewDevInfo)))
        return wire::NotAllowed;
    DODivNewDevInfo r;
    std::memcpy(&r, request.constData(), sizeof r);
    const auto user = findUser(QString::fromUtf8(r.user, int(strnlen(r.user, sizeof r.user))));
    if (!user || !user->user_enable)
        return wire::NotAllowed;
    // The proof covers the nonce and the bytes of the whole request. It is asked for even from an
    // account that logs in without a password.
    const std::string expected = auth::netChangeProof(passwordOf(*user).toStdString(),
                                                      nonce.toStdString(), request.toStdString());
    if (!auth::equal(expected, proof.toStdString()))
        return wire::NotAllowed;
    // Only the ports can change here: the address stays the bound one.
    const quint32 bound = m_bind.toIPv4Address();
    const quint8 own[4] = {quint8(bound >> 24), quint8(bound >> 16), quint8(bound >> 8),
                           quint8(bound)};
    if (std::memcmp(r.address, own, 4) != 0)
        return wire::NotAllowed;
    // A port of 0 means "leave as it is". A request that changes neither port succeeds without a
    // restart.
    if ((r.media_port && r.media_port != m_port) || (r.web_port && r.web_port != m_webPort)) {
        const quint16 oldPort = m_port, oldWeb = m_webPort;
        stop();
        m_port = r.media_port ? r.media_port : m_port;
        m_webPort = r.web_port ? r.web_port : m_webPort;
        QString error;
        // start() may already have replaced m_port before the web port failed, so both are put
        // back before the second attempt.
        if (!start(&error)) {
            m_port = oldPort;
            m_webPort = oldWeb;
            start(&error);
            return wire::Failed;
        }
        // A restart with known ports does not reset the store, so the network record still holds
        // the old ones until this.
        refreshLiveParams();
    }
    return wire::Ok;
}

// Takes ownership and destroys the source before it. It must not be null, as searchRecords() uses
// it without a check.
void SimDevice::setMediaSource(std::unique_ptr<MediaSource> source)
{
    m_media = std::move(source);
}

int SimDevice::loginSessionCount() const
{
    int n = 0;
    for (const auto &s : m_sessions) {
        if (s && !s->isStream())
            ++n;
    }
    return n;
}

// A ticket lets a user open one stream of the given kind without logging in again; redeemTicket()
// exchanges it for the user's name.
QByteArray SimDevice::issueTicket(const QString &user, quint32 streamKind)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Tickets that were not redeemed are removed here and nowhere else, so without this sweep they
    // would pile up.
    for (auto it = m_tickets.begin(); it != m_tickets.end();) {
        if (it->expiresMs < now)
            it = m_tickets.erase(it);
        else
            ++it;
    }
    const QByteArray ticket = QByteArray::fromStdString(auth::randomBytes(32));
    m_tickets.insert(ticket, Ticket{user, streamKind, now + m_ticketLifeMs});
    return ticket;
}

std::optional<QString> SimDevice::redeemTicket(const QByteArray &ticket, quint32 streamKind)
{
    const auto it = m_tickets.constFind(ticket);
    if (it == m_tickets.constEnd())
        return std::nullopt;
    // Copied before the erase, which ends the iterator. The ticket goes before its kind and time
    // are checked, so it serves one attempt, a failed one included.
    const Ticket t = *it;
    m_tickets.erase(it);
    if (t.kind != streamKind)
        return std::nullopt;
    if (t.expiresMs <= QDateTime::currentMSecsSinceEpoch()) {
        ++m_ticketsRunOut;
        return std::nullopt;
    }
    return t.user;
}

// The condition's channel field has two meanings: a channel number in a day search, a bit mask in
// a month search. Entries are appended to the list, which is not cleared first.
quint32 SimDevice::searchRecords(quint32 kind, const QByteArray &condition, quint32 streamType,
                                 QList<QByteArray> *entries) const
{
    if (condition.size() != int(sizeof(DODivRecordCondition)))
        return wire::BadRequest;
    DODivRecordCondition c;
    std::memcpy(&c, condition.constData(), sizeof c);
    const StreamKind stream = streamType == 1 ? StreamKind::Sub : StreamKind::Main;
    const quint32 mask = quint32(c.type_mask);
    const QDate first(c.begin.year, c.begin.month, c.begin.day);
    const QDate last(c.end.year, c.end.month, c.end.day);
    const QTime firstTime(c.begin.hour, c.begin.minute, c.begin.second);
    const QTime lastTime(c.end.hour, c.end.minute, c.end.second);
    // Refuses dates and times that do not exist, such as 30 February, before they reach the media
    // source.
    if (!first.isValid() || !last.isValid() || !firstTime.isValid() || !lastTime.isValid())
        return wire::BadRequest;
    const int channels = m_media->channelCount();
    if (kind == DODIV_SEARCH_DAY) {
        const int channel = int(c.channel);
        if (c.channel >= quint32(channels))
            return wire::UnknownId;
        const qint64 fromUs = DeviceClock::toUs(QDateTime(first, firstTime));
        const qint64 toUs = DeviceClock::toUs(QDateTime(last, lastTime));
        for (const RecordEntry &e : m_media->recordsOfDay(channel, first, mask, stream)) {
            // Keeps what overlaps the span. From 10:00 to 11:00, a recording from 9:59 to 10:01
            // counts and one that ended at 10:00 does not, while one that starts at 11:00 still
            // does.
            if (e.endUs > fromUs && e.startUs <= toUs)
                entries->append(e.searchItem());
        }
        return wire::Ok;
    }
    if (kind != DODIV_SEARCH_MONTH)
        return wire::BadRequest;
    // Channels below 32 by the bits of the channel word, the others by the
    // extended words.
    QList<QDate> days;
    for (int ch = 0; ch < channels; ++ch) {
        // Channel 40 is bit 8 of extended word 0. The test against 10 keeps the index inside the
        // extended words.
        const bool chosen = ch < 32 ? (c.channel >> ch) & 1
                                    : ch / 32 - 1 < 10 && (c.channel_ex[ch / 32 - 1] >> (ch % 32)) & 1;
        if (chosen)
            days += m_media->recordDays(ch, first.year(), first.month(), mask);
    }
    // Several channels may have recorded on the same day. std::unique() drops equal neighbours and
    // so needs the sorted list.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    for (const QDate &d : days) {
        DODivRecordDay r;
        std::memset(&r, 0, sizeof r);
        r.year = quint16(d.year());
        r.month = quint8(d.month());
        r.day = quint8(d.day());
        entries->append(bytesOf(r));
    }
    return wire::Ok;
}

void SimDevice::appendLog(quint8 mainType, quint16 code, const QByteArray &detail)
{
    if (m_log.size() >= MaxLogEntries)
        m_log.removeFirst();
    // The detail is cut to the room a log record has after its 16 bytes of head, which is what
    // lets logReply() copy it without a check.
    m_log.append(LogEntry{clock(), mainType, code, detail.left(int(sizeof(DODivLogRecord) - 16))});
}

// A log time as the query compares it: later is larger.
static quint64 logTimeValue(const DODivLogTime &t)
{
    // Each field has bits of its own with the larger unit above: one minute is 65536, more than 59
    // seconds with 15104.
    return quint64(t.second) << 8 | quint64(t.minute) << 16 | quint64(t.hour) << 24 |
           quint64(t.day) << 32 | quint64(t.month) << 40 | quint64(t.year) << 48;
}

// Fractions of a second are dropped, so an entry at 12:00:00.9 still lies within a search that
// ends at 12:00:00.
static DODivLogTime logTimeOf(const QDateTime &time)
{
    DODivLogTime t;
    std::memset(&t, 0, sizeof t);
    t.second = quint8(time.time().second());
    t.minute = quint8(time.time().minute());
    t.hour = quint8(time.time().hour());
    t.day = quint8(time.date().day());
    t.month = quint8(time.date().month());
    t.year = quint16(time.date().year());
    return t;
}

// A condition of the wrong size gives an empty array. One that matches nothing gives a head with a
// count of 0, so the two can be told apart.
QByteArray SimDevice::logReply(const QByteArray &condition) const
{
    if (condition.size() != int(sizeof(DODivLogCondition)))
        return {};
    DODivLogCondition c;
    std::memcpy(&c, condition.constData(), sizeof c);
    QByteArray records;
    int count = 0;
    for (const LogEntry &e : m_log) {
        DODivLogRecord r;
        std::memset(&r, 0, sizeof r);
        r.time = logTimeOf(e.time);
        const quint64 t = logTimeValue(r.time);
        // Both ends belong to the span. For the types below, 255 matches any.
        if (t < logTimeValue(c.begin) || t > logTimeValue(c.end))
            continue;
        if ((c.main_type != 255 && c.main_type != e.mainType) ||
            (c.minor_type != 255 && c.minor_type != e.code))
            continue;
        r.main_type = e.mainType;
        r.type_code = e.code;
        std::memcpy(r.detail, e.detail.constData(), size_t(e.detail.size()));
        records += bytesOf(r);
        ++count;
    }
    DODivLogReply head{count, int32_t(sizeof(DODivLogRecord))};
    return bytesOf(head) + records;
}

QByteArray SimDevice::deviceLogList() const
{
    DODivDeviceLogList list;
    std::memset(&list, 0, sizeof list);
    list.size = sizeof list;
    const QByteArray stored = m_params.value(DODIV_PARAM_LOG_SEARCH).head;
    DODivDeviceLogSearch search;
    std::memset(&search, 0, sizeof search);
    // A shorter stored search is filled up with zeros. The size word then decides whether it
    // counts as a search.
    std::memcpy(&search, stored.constData(), size_t(qMin<qsizetype>(stored.size(), sizeof search)));
    // Until a search was written the whole log is listed.
    const bool filtered = search.size == int32_t(sizeof search);
    // The year counts from 1900 but the month from 1: 125, 3, 9 is 9 March 2025. Without a stored
    // search the zeros make an invalid date, which is not used then.
    const auto timeOf = [](const int32_t *f) {
        return QDateTime(QDate(1900 + f[0], f[1], f[2]), QTime(f[3], f[4], f[5]));
    };
    const QDateTime from = timeOf(search.start);
    const QDateTime to = timeOf(search.end);
    QList<const LogEntry *> chosen;
    for (const LogEntry &e : m_log) {
        if (filtered && (e.time < from || e.time > to || e.mainType != search.type))
            continue;
        chosen.append(&e);
    }
    // The newest entries, oldest first.
    if (chosen.size() > DODIV_DEVICE_LOG_ENTRIES)
        chosen = chosen.mid(chosen.size() - DODIV_DEVICE_LOG_ENTRIES);
    // Each entry: what happened, then when, as the log page heads its
    // columns ("Content", "Time").
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        // The entry's first text fills its field, without a NUL when it is full.
        const QByteArray &detail = chosen[i]->detail;
        // Takes the text up to its first NUL, at most 32 bytes: a login entry gives the five
        // letters of "Login" and not the name behind them.
        const void *nul = std::memchr(detail.constData(), 0, size_t(qMin<qsizetype>(detail.size(), 32)));
        const size_t n = nul ? size_t(static_cast<const char *>(nul) - detail.constData())
                             : size_t(qMin<qsizetype>(detail.size(), 32));
        std::memcpy(list.entries[i][0], detail.constData(), n);
        const QByteArray when = chosen[i]->time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
        std::memcpy(list.entries[i][1], when.constData(), size_t(when.size()));
    }
    return bytesOf(list);
}

// Each entry goes through appendLog(), so a count above the limit leaves just the last 4000 and
// pushes out what was there before. The text is cut or filled up to 112 bytes.
void SimDevice::addLogEntries(int count, quint8 mainType, quint16 code, const QByteArray &text)
{
    QByteArray detail(112, '\0');
    std::memcpy(detail.data(), text.constData(), size_t(qMin<qsizetype>(text.size(), 112)));
    for (int i = 0; i < count; ++i)
        appendLog(mainType, code, detail);
}

void SimDevice::logLogin(const QString &user)
{
    QByteArray detail(112, '\0');
    std::memcpy(detail.data(), "Login", 5);
    // 11 bytes at most, so the name that starts at byte 12 is followed by a NUL at byte 23.
    const QByteArray name = user.toUtf8().left(11);
    std::memcpy(detail.data() + 12, name.constData(), size_t(name.size()));
    appendLog(3, LogCodeLogin, detail);
}

void SimDevice::logDownload(int channel, qint64 bytes)
{
    QByteArray detail(112, '\0');
    std::memcpy(detail.data(), "Backup", 6);
    wire::writeU32(detail.data() + 12, quint32(channel));
    // Whole units of 2^20 bytes, rounded down: 5,000,000 bytes give 4. Larger amounts than two
    // bytes can hold stay at 65535 and do not wrap round.
    const quint16 mb = quint16(qMin<qint64>(bytes >> 20, 0xffff));
    std::memcpy(detail.data() + 30, &mb, 2);
    appendLog(4, LogCodePlayback, detail);
}

void SimDevice::logUpgrade(bool done)
{
    QByteArray detail(112, '\0');
    std::memcpy(detail.data(), done ? "Upgrade" : "Upgrade fail", done ? 7 : 12);
    appendLog(0, LogCodeUpgrade, detail);
}

// A flag with one holder: the first caller gets true and others false until it is switched off
// again, which succeeds even when it was off. The upgrade run by runUpgrade() does not use it.
bool SimDevice::setUpgrading(bool on)
{
    if (on && m_upgrading)
        return false;
    m_upgrading = on;
    return true;
}
