/*
 * Emulates one device behind a TCP server: it accepts connections as RmSession objects, checks
 * their logins and answers the commands that need no stream. A session hands each command to
 * answer first and keeps for itself those that come back empty. Channel count, port, certificate,
 * clock and media source are settled in the constructor, and start must succeed before clients can
 * connect. Sessions are children of the device and are tracked through QPointers, so one that
 * deletes itself turns null in the list. The clock is shared with the media source, so that
 * recordings, alarms and device time agree.
 */
#include "rmdevice.h"

#include "listenports.h"
#include "mediasource.h"
#include "rmsession.h"
#include "testmediasource.h"

#include "dodiv/auth.h"
#include "napi/napiclock.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTimer>

namespace {

const QString TimeFormat = QStringLiteral("yyyyMMddHHmmss");

// Hands the raw socket descriptor to a session instead of queuing a QTcpSocket, since the session
// sets up its own QSslSocket.
class RmServer : public QTcpServer
{
public:
    explicit RmServer(RmDevice *device) : QTcpServer(device), m_device(device) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The parent is the device, not this server, so that deleting the server in stop leaves
        // the sessions alive to close in their own time.
        m_device->addSession(new RmSession(m_device, descriptor, m_device));
    }

private:
    RmDevice *m_device;
};

// PTZ codes the family's devices know.
bool knownPtz(int code)
{
    return (code >= 1 && code <= 11) || (code >= 14 && code <= 17) || (code >= 22 && code <= 25);
}

// Without a response the reply is just {"STATUS": 0}; the RESPONSE key is left out, not sent
// empty.
QJsonObject ok(const QJsonObject &response = {})
{
    QJsonObject o{{QStringLiteral("STATUS"), 0}};
    if (!response.isEmpty())
        o.insert(QStringLiteral("RESPONSE"), response);
    return o;
}

QJsonObject failed()
{
    return QJsonObject{{QStringLiteral("STATUS"), 1}};
}

// Strings, missing values and fractions such as 2.5 give the fallback. With the default of -1 the
// callers' range checks refuse them without a separate test.
int intOf(const QJsonValue &v, int fallback = -1)
{
    return v.isDouble() ? v.toInt(fallback) : fallback;
}

} // namespace

// Microseconds since 1970 with the digits taken as they stand, or -1 for text that does not parse.
// "19700101000001" gives 1000000.
qint64 rmUsOfText(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, TimeFormat);
    if (!t.isValid())
        return -1;
    // Relabels the parsed time as UTC without moving its digits; otherwise the result would depend
    // on the time zone of the host.
    t.setTimeSpec(Qt::UTC);
    return t.toMSecsSinceEpoch() * 1000;
}

// Parts of a second are dropped: 1999999 gives "19700101000001".
QString rmTextOfUs(qint64 us)
{
    return QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC).toString(TimeFormat);
}

RmDevice::RmDevice(const DeviceConfig &config, const QHostAddress &bind, QObject *parent)
    : QObject(parent), m_config(config), m_bind(bind)
{
    // A fixed port in the fleet file is kept, so that a restarted fleet
    // comes back where its clients look for it.
    m_port = m_config.port;
    // Zero or less keeps DefaultChannels, and more than 16 is cut to 16. The count must be final
    // before the per-channel lists are sized and the media source is made, as both rely on it.
    if (m_config.channels > 0)
        m_channels = qMin(m_config.channels, 16);
    m_colours.resize(m_channels);
    m_lastPtz.fill(0, m_channels);
    m_certificate = DeviceCertificate::kept(m_config.stateDir, m_config.name, m_config.name);
    m_media = makeTestMediaSource(mediaConfigOf(m_config, m_channels, m_clock));
}

// Defined here, where MediaSource is a complete type, because the unique_ptr in the header sees
// only its forward declaration.
RmDevice::~RmDevice() = default;

bool RmDevice::start(QString *error)
{
    // Starting twice is harmless, which also covers a start that comes before the timer of a
    // reboot fires.
    if (m_server)
        return true;
    auto *server = new RmServer(this);
    if (!devsim::listenOnStablePort(m_port, [&](quint16 port) {
            return server->listen(m_bind, port);
        })) {
        *error = QStringLiteral("%1: cannot listen on port %2").arg(m_config.name).arg(m_port);
        delete server;
        return false;
    }
    m_server = server;
    // Keeps the port actually taken, so that a start after stop or reboot asks for the same one
    // even if none was configured.
    m_port = server->serverPort();
    return true;
}

void RmDevice::rekey()
{
    // Sessions take the certificate when they are constructed, so open connections keep the old
    // one and later ones get the new.
    m_certificate = DeviceCertificate::renewed(m_config.stateDir, m_config.name, m_config.name);
}

void RmDevice::reboot(int downMs)
{
    stop();
    // The timer is tied to this object, so it does not fire on a deleted device. A negative delay
    // counts as 0.
    QTimer::singleShot(qMax(0, downMs), this, [this] {
        QString error;
        if (!start(&error))
            qDebug("devsim: %s: not back after its reboot: %s", qPrintable(m_config.name),
                   qPrintable(error));
    });
}

void RmDevice::stop()
{
    // The listener goes first, so that no new session can arrive while the old ones are being
    // closed.
    delete m_server;
    m_server = nullptr;
    dropSessions();
}

void RmDevice::dropSessions()
{
    // Closing a session deletes it later, from the event loop, so the list does not change under
    // this loop.
    for (const QPointer<RmSession> &s : m_sessions) {
        if (s)
            s->close();
    }
}

void RmDevice::addSession(RmSession *session)
{
    // Drops the entries of sessions that have been deleted, which keeps the list from growing with
    // every connection ever made.
    m_sessions.removeAll(nullptr);
    m_sessions.append(session);
}

quint32 RmDevice::checkLogin(const QString &user, const QByteArray &serverNonce,
                             const QByteArray &clientNonce, const QByteArray &proof) const
{
    for (const UserConfig &u : m_config.users) {
        // A disabled account is passed over like a wrong name, so its login ends in 110 and not in
        // 103.
        if (u.name != user || !u.enabled)
            continue;
        // The proof is computed anew from the stored password, both nonces and the name. The
        // nonces are raw bytes here; the session has already undone their hex form.
        const std::string expected = dodiv::auth::loginProof(
            u.password.toStdString(), serverNonce.toStdString(), clientNonce.toStdString(),
            user.toStdString());
        return dodiv::auth::equal(expected, proof.toStdString()) ? 0 : 103;
    }
    return 110;
}

bool RmDevice::setPassword(const QString &user, const QString &password)
{
    for (UserConfig &u : m_config.users) {
        if (u.name == user) {
            u.password = password;
            return true;
        }
    }
    return false;
}

QJsonObject RmDevice::answer(const QString &key, const QJsonObject &param)
{
    if (key == QLatin1String("GETCHANNELINFO"))
        return ok(QJsonObject{{QStringLiteral("COUNT"), m_channels}});
    if (key == QLatin1String("GETVIDEOPARAM"))
        return ok(videoParams());
    if (key == QLatin1String("SETVIDEOPARAM"))
        return setVideoParams(param) ? ok() : failed();
    if (key == QLatin1String("CONTROLPTZ")) {
        const int channel = intOf(param.value(QStringLiteral("CHANNEL")));
        const int code = intOf(param.value(QStringLiteral("PTZCMD")));
        // Missing or non-numeric values arrive as -1 and are refused too. Codes in the gaps, 12,
        // 13 and 18 to 21, fail and leave the last code of the channel unchanged.
        if (channel < 0 || channel >= m_channels || !knownPtz(code))
            return failed();
        m_lastPtz[channel] = code;
        return ok();
    }
    if (key == QLatin1String("SEARCHMONTH"))
        return searchMonth(param);
    if (key == QLatin1String("SEARCHDAY"))
        return searchDay(param);
    if (key == QLatin1String("GETDEVTIME")) {
        // The shift applies to this reply only; the device clock itself is not moved.
        const QDateTime shifted = m_clock->now().addSecs(napi::DeviceTimeShiftSeconds);
        return QJsonObject{{QStringLiteral("STATUS"), 0},
                           {QStringLiteral("TEXT"), shifted.toString(TimeFormat)}};
    }
    // Each answer above carries STATUS, so an empty object can only mean that the key is not
    // handled here, and RmSession::handleCommand goes on to streamCommand.
    return {};
}

QJsonObject RmDevice::videoParams() const
{
    QJsonArray chroma, bright, contrast, satura;
    // Element i of each array belongs to channel i. The keys, CHORMA included, are the same ones
    // that setVideoParams reads.
    for (const Colour &c : m_colours) {
        chroma.append(c.chroma);
        bright.append(c.bright);
        contrast.append(c.contrast);
        satura.append(c.satura);
    }
    return QJsonObject{{QStringLiteral("COUNT"), m_channels},
                       {QStringLiteral("CHORMA"), chroma},
                       {QStringLiteral("BRIGHT"), bright},
                       {QStringLiteral("CONTRAST"), contrast},
                       {QStringLiteral("SATURA"), satura}};
}

// Changes the channels whose bit is set in CHANNEL. A missing or oversized mask fails before
// anything changes, and bits beyond the channel count are ignored.
bool RmDevice::setVideoParams(const QJsonObject &param)
{
    const qint64 mask = qint64(param.value(QStringLiteral("CHANNEL")).toDouble(-1));
    if (mask < 0 || mask > 0xffffffffLL)
        return false;
    const QJsonArray bright = param.value(QStringLiteral("BRIGHT")).toArray();
    const QJsonArray chroma = param.value(QStringLiteral("CHORMA")).toArray();
    const QJsonArray contrast = param.value(QStringLiteral("CONTRAST")).toArray();
    const QJsonArray satura = param.value(QStringLiteral("SATURA")).toArray();
    // A missing, non-numeric or out-of-range element keeps the old value, so a request may carry
    // only some of the four arrays.
    auto byte = [](const QJsonArray &a, int i, int old) {
        const int v = i < a.size() ? intOf(a.at(i)) : -1;
        return v >= 0 && v <= 255 ? v : old;
    };
    for (int i = 0; i < m_channels; ++i) {
        // The arrays are indexed by channel number, not by position among the chosen channels:
        // with mask 4 only channel 2 changes, and it reads element 2.
        if (!(mask & (qint64(1) << i)))
            continue;
        Colour &c = m_colours[i];
        c.bright = byte(bright, i, c.bright);
        c.chroma = byte(chroma, i, c.chroma);
        c.contrast = byte(contrast, i, c.contrast);
        c.satura = byte(satura, i, c.satura);
    }
    return true;
}

QJsonObject RmDevice::searchMonth(const QJsonObject &param) const
{
    const int year = intOf(param.value(QStringLiteral("YEAR")));
    const int month = intOf(param.value(QStringLiteral("MONTH")));
    const int channel = intOf(param.value(QStringLiteral("CHANNEL")));
    if (channel < 0 || channel >= m_channels || month < 1 || month > 12 || year < 1970 ||
        year > 9999)
        return failed();
    // A month without recordings is a success with COUNT 0, not a failure.
    QJsonArray days;
    for (const QDate &d : m_media->recordDays(channel, year, month))
        days.append(d.toString(QStringLiteral("yyyyMMdd")));
    return ok(QJsonObject{{QStringLiteral("COUNT"), int(days.size())},
                          {QStringLiteral("CALENDER"), days}});
}

QJsonObject RmDevice::searchDay(const QJsonObject &param) const
{
    const qint64 from = rmUsOfText(param.value(QStringLiteral("STARTTIME")).toString());
    const qint64 to = rmUsOfText(param.value(QStringLiteral("ENDTIME")).toString());
    const qint64 mask = qint64(param.value(QStringLiteral("CHANNEL")).toDouble(-1));
    // Unparsable times are -1 and fail here, as does a mask of 0, which would choose no channel.
    // An ENDTIME equal to STARTTIME is allowed and covers that one second.
    if (from < 0 || to < from || mask <= 0 || mask > 0xffffffffLL)
        return failed();
    // Parallel arrays: the same index in all four describes one recording. Recordings of several
    // channels follow each other in channel order.
    QJsonArray starts, ends, types, files;
    for (int channel = 0; channel < m_channels; ++channel) {
        if (!(mask & (qint64(1) << channel)))
            continue;
        // The end second is inclusive in the family's texts.
        for (const RecordEntry &r : m_media->recordsBetween(channel, from, to + 1000000)) {
            starts.append(rmTextOfUs(r.startUs));
            ends.append(rmTextOfUs(r.endUs));
            types.append(r.type == 1 ? 0 : 1);
            files.append(r.fileName);
        }
    }
    return ok(QJsonObject{{QStringLiteral("COUNT"), int(starts.size())},
                          {QStringLiteral("STARTTIME"), starts},
                          {QStringLiteral("ENDTIME"), ends},
                          {QStringLiteral("TYPE"), types},
                          {QStringLiteral("FILENAME"), files}});
}

void RmDevice::pushAlarm(int type, quint32 channels, quint32 alarmed, int compareType)
{
    // The alarm time is whole seconds of the device clock, moved back by a shift of its own, which
    // is separate from the one in GETDEVTIME.
    const qint64 seconds = m_clock->nowUs() / 1000000 - napi::AlarmTimeShiftSeconds;
    // Stream 0 ties the notice to no stream, as streamCommand refuses that id. The masks go out as
    // doubles, which hold every 32-bit value exactly.
    const QJsonObject notice{
        {QStringLiteral("STREAM"), 0},
        {QStringLiteral("TYPE"), 2},
        {QStringLiteral("KEY"), QStringLiteral("ALARMINFO")},
        {QStringLiteral("PARAM"),
         QJsonObject{{QStringLiteral("ALARMTYPE"), type},
                     {QStringLiteral("CMPTYPE"), compareType},
                     {QStringLiteral("CHANNEL"), double(channels)},
                     {QStringLiteral("CHANNELMASK"), double(alarmed)},
                     {QStringLiteral("CURRENTTIME"), double(seconds)}}}};
    for (const QPointer<RmSession> &s : m_sessions) {
        if (s && s->isLoggedIn())
            s->pushNotice(notice);
    }
}

void RmDevice::sendMalformed(bool brokenHeader)
{
    for (const QPointer<RmSession> &s : m_sessions) {
        if (s)
            s->sendMalformed(brokenHeader);
    }
}

QJsonObject RmDevice::state() const
{
    QJsonArray ptz, colours;
    for (int i = 0; i < m_channels; ++i) {
        ptz.append(m_lastPtz[i]);
        const Colour &c = m_colours[i];
        // The four values are told apart by position only, so their order is part of what the
        // control client reads.
        colours.append(QJsonArray{c.bright, c.chroma, c.contrast, c.satura});
    }
    int sessions = 0;
    // Connections still in the handshake or waiting for a login are not counted.
    for (const QPointer<RmSession> &s : m_sessions)
        sessions += s && s->isLoggedIn() ? 1 : 0;
    return QJsonObject{{QStringLiteral("ptz"), ptz},
                       {QStringLiteral("colours"), colours},
                       {QStringLiteral("talkEchoes"), m_talkEchoes},
                       {QStringLiteral("sessions"), sessions}};
}

QJsonObject RmDevice::discoveryAnswer() const
{
    // A configured LAN address takes the place of the bind address in ADDRESS, but GATEWAY reports
    // the bind address either way.
    const QString address =
        m_config.lanAddress.isEmpty() ? m_bind.toString() : m_config.lanAddress;
    return QJsonObject{
        {QStringLiteral("RESPONSE"),
         QJsonObject{{QStringLiteral("ETHERNET"),
                      QJsonObject{{QStringLiteral("ADDRESS"), address},
                                  {QStringLiteral("NETMASK"), QStringLiteral("255.0.0.0")},
                                  {QStringLiteral("MAC"), m_config.mac},
                                  {QStringLiteral("GATEWAY"), m_bind.toString()}}},
                     {QStringLiteral("VIDEOCHANEL"), m_channels},
                     {QStringLiteral("MEDIAPORT"), m_port},
                     {QStringLiteral("WEBPORT"), 0}}}};
}
