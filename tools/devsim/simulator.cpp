/*
 * Runs a fleet of emulated devices in one process and lets a control connection steer them. The
 * constructor sorts the configured devices into two families and creates the LAN search, discovery
 * and control listeners; start() then brings up the devices first and the listeners after them.
 * Control requests arrive at command() as JSON objects, which picks the device by name, turns the
 * fields into calls on it and returns a JSON success or failure. Port numbers are read back from
 * the running objects, so boundPorts() tells what was really bound once start() has succeeded.
 */
#include "simulator.h"

#include "deviceclock.h"

#include "controlreply.h"
#include "controlserver.h"
#include "devicesession.h"
#include "mediacommands.h"
#include "rmcommands.h"
#include "rmdevice.h"
#include "rmdiscovery.h"
#include "searchresponder.h"
#include "simdevice.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace {

// QJsonArray has no constructor from a QList of int, so the values are appended one by one; an
// empty list gives an empty array, not null.
QJsonArray intList(const QList<int> &values)
{
    QJsonArray out;
    for (int v : values)
        out.append(v);
    return out;
}

} // namespace

Simulator::Simulator(const FleetConfig &fleet, QObject *parent)
    : QObject(parent), m_fleet(fleet), m_bind(fleet.bind)
{
    // Each configured device lands in exactly one of the two lists, in configuration order.
    // Lookups and port reports walk the lists in that order.
    for (const DeviceConfig &d : m_fleet.devices) {
        if (d.secondFamily)
            m_second.append(new RmDevice(d, m_bind, this));
        else
            m_devices.append(new SimDevice(d, m_bind, this));
    }
    // The two responders are handed the device lists, so they are created after the loop that
    // fills them. No port is opened here; that waits for start().
    m_search = new SearchResponder(m_devices, this);
    m_discovery = new RmDiscovery(m_second, this);
    m_control = new ControlServer(this, this);
}

// Stops at the first failure and returns false with the reason in error, which must not be null.
// Devices started before the failure are not stopped here.
bool Simulator::start(QString *error)
{
    for (SimDevice *d : m_devices) {
        if (!d->start(error))
            return false;
    }
    // Found cameras carry the ports their devices really listen on.
    QList<SimDevice::Neighbour> cameras;
    // This needs a loop of its own after the first one: a device's port is 0 until it has started.
    // The braces fill Neighbour in the order its fields are declared, so a field inserted there
    // must be inserted here too.
    for (SimDevice *d : m_devices) {
        if (d->profile().type == 4)
            cameras.append({d->name(), d->config().model, d->config().mac, d->config().firmware,
                            d->port(), d->config().poeFree, d->config().poeChannel});
    }
    // Each device of the first family gets the same list, cameras included. It is a snapshot: a
    // later "stop" or "start" command does not build it again.
    for (SimDevice *d : m_devices)
        d->setNeighbours(cameras);
    for (RmDevice *d : m_second) {
        if (!d->start(error))
            return false;
    }
    if (!m_discovery->listen(m_bind, m_fleet.discoveryPort)) {
        *error = QStringLiteral("cannot listen on discovery port %1").arg(m_fleet.discoveryPort);
        return false;
    }
    if (!m_search->listen(m_bind, m_fleet.searchPort)) {
        *error = QStringLiteral("cannot listen on search port %1").arg(m_fleet.searchPort);
        return false;
    }
    // The control port opens last, so by the time a client can connect the devices run and "list"
    // can report the search and discovery ports.
    if (!m_control->listen(m_bind, m_fleet.controlPort)) {
        *error = QStringLiteral("cannot listen on control port %1").arg(m_fleet.controlPort);
        return false;
    }
    return true;
}

// Also the answer to the "list" command.
QJsonObject Simulator::boundPorts() const
{
    QJsonArray devices;
    for (SimDevice *d : m_devices) {
        devices.append(QJsonObject{{QStringLiteral("name"), d->name()},
                                   {QStringLiteral("profile"), d->config().profile},
                                   {QStringLiteral("port"), d->port()},
                                   {QStringLiteral("webPort"), d->webPort()},
                                   {QStringLiteral("channels"), d->profile().channels},
                                   {QStringLiteral("mac"), d->config().mac}});
    }
    // Second-family entries carry "family" and have no "profile" or "webPort", which is how a
    // reader tells them from the entries above.
    for (RmDevice *d : m_second) {
        devices.append(QJsonObject{{QStringLiteral("name"), d->name()},
                                   {QStringLiteral("family"), QStringLiteral("second")},
                                   {QStringLiteral("port"), d->port()},
                                   {QStringLiteral("channels"), d->channels()},
                                   {QStringLiteral("mac"), d->config().mac}});
    }
    return QJsonObject{{QStringLiteral("bind"), m_bind.toString()},
                       {QStringLiteral("control"), m_control->serverPort()},
                       {QStringLiteral("search"), m_search->port()},
                       {QStringLiteral("discovery"), m_discovery->port()},
                       {QStringLiteral("devices"), devices}};
}

// Exact, case-sensitive match; the first of several equal names wins, and an unknown name gives
// null.
RmDevice *Simulator::secondDevice(const QString &name) const
{
    for (RmDevice *d : m_second) {
        if (d->name() == name)
            return d;
    }
    return nullptr;
}

SimDevice *Simulator::device(const QString &name) const
{
    for (SimDevice *d : m_devices) {
        if (d->name() == name)
            return d;
    }
    return nullptr;
}

// A chain of tests on "cmd" in which the first match answers. A missing field takes the default
// given at its read, so the defaults below are part of the control protocol.
QJsonObject Simulator::command(const QJsonObject &request)
{
    const QString cmd = request.value(QStringLiteral("cmd")).toString();
    if (cmd == QLatin1String("list"))
        return controlSuccess(boundPorts());
    // Handled before the device lookup, like "list", so neither needs a "device" field. The signal
    // goes out before the reply is returned, so a directly connected slot runs first.
    if (cmd == QLatin1String("quit")) {
        emit quitRequested();
        return controlSuccess();
    }
    // The second family is asked first: if both families hold a device of the same name, commands
    // reach the second-family one.
    if (RmDevice *second = secondDevice(request.value(QStringLiteral("device")).toString()))
        return secondFamilyCommand(second, cmd, request);
    SimDevice *d = device(request.value(QStringLiteral("device")).toString());
    if (!d)
        return controlFailure(QStringLiteral("no such device"));
    // Channels count from 0 and a missing one means 0: with 4 channels, 0 to 3 are valid. The flag
    // is only computed here; a handler that depends on the channel has to test it or leave the
    // check to the device.
    const int channel = request.value(QStringLiteral("channel")).toInt(0);
    const bool validChannel = channel >= 0 && channel < d->profile().channels;

    if (cmd == QLatin1String("alarm")) {
        // The order must match SimDevice::AlarmKind, because the index is cast to it: "videoloss"
        // is found at 2, which is VideoLoss. An unknown kind gives -1 and is refused before the
        // cast.
        static const QStringList kinds = {QStringLiteral("motion"), QStringLiteral("input"),
                                          QStringLiteral("videoloss")};
        const int kind = int(kinds.indexOf(request.value(QStringLiteral("kind")).toString()));
        if (kind < 0 || !validChannel)
            return controlFailure(QStringLiteral("bad alarm kind or channel"));
        d->setAlarm(SimDevice::AlarmKind(kind), channel,
                    request.value(QStringLiteral("on")).toBool(true));
        return controlSuccess();
    }
    if (cmd == QLatin1String("alarmPeriod")) {
        d->setAlarmPeriod(request.value(QStringLiteral("ms")).toInt(0));
        return controlSuccess();
    }
    if (cmd == QLatin1String("alarmReports")) {
        // QJsonValue takes no quint64, hence the cast here and the casts to double for other
        // counters.
        return controlSuccess(
            QJsonObject{{QStringLiteral("sent"), qint64(d->alarmReportsSent())}});
    }
    if (cmd == QLatin1String("drop")) {
        d->dropSessions();
        return controlSuccess();
    }
    if (cmd == QLatin1String("stop")) {
        d->stop();
        return controlSuccess();
    }
    if (cmd == QLatin1String("start")) {
        QString error;
        return d->start(&error) ? controlSuccess() : controlFailure(error);
    }
    if (cmd == QLatin1String("clock")) {
        const QDateTime t =
            QDateTime::fromString(request.value(QStringLiteral("time")).toString(), Qt::ISODate);
        if (!t.isValid())
            return controlFailure(QStringLiteral("time must be ISO 8601"));
        d->setClock(t);
        return controlSuccess();
    }
    if (cmd == QLatin1String("clockUs")) {
        // A media time far outside what a date text holds (1970, or 2^62 us
        // either way), as a decimal string: a JSON number loses digits.
        bool ok = false;
        // toString() gives an empty text for a JSON number, so "5" is accepted while a bare 5 is
        // refused, as is text beyond the range of qint64.
        const qint64 us = request.value(QStringLiteral("us")).toString().toLongLong(&ok);
        if (!ok)
            return controlFailure(QStringLiteral("us must be a decimal string"));
        d->setClock(DeviceClock::fromUs(us));
        return controlSuccess();
    }
    if (cmd == QLatin1String("scriptReply")) {
        // The id must fit 16 bits: 65535 passes, 65536 does not. A missing or non-numeric id
        // becomes -1 and is refused too.
        const int command = request.value(QStringLiteral("command")).toInt(-1);
        if (command < 0 || command > 0xffff)
            return controlFailure(QStringLiteral("bad command id"));
        SimDevice::ReplyScript s;
        s.code = request.value(QStringLiteral("code")).toInt(0);
        // Falls back to the script's own default, so a request without "text" answers "OK".
        s.text = request.value(QStringLiteral("text")).toString(s.text);
        // Set only when the field is present, which keeps "no result" apart from a result of 0.
        if (request.contains(QStringLiteral("result")))
            s.result = request.value(QStringLiteral("result")).toInt();
        s.delayMs = request.value(QStringLiteral("delayMs")).toInt(-1);
        s.refuse = request.value(QStringLiteral("refuse")).toBool(false);
        s.silent = request.value(QStringLiteral("silent")).toBool(false);
        d->scriptReply(quint32(command), s);
        return controlSuccess();
    }
    if (cmd == QLatin1String("password")) {
        return d->setPassword(request.value(QStringLiteral("user")).toString(),
                              request.value(QStringLiteral("password")).toString())
                   ? controlSuccess()
                   : controlFailure(QStringLiteral("no such user or password too long"));
    }
    if (cmd == QLatin1String("ticketLife")) {
        // Without "ms" this only reads the counter. A non-numeric "ms" also becomes -1, but the
        // contains() test tells it apart and refuses it. 0 is a valid life.
        const int ms = request.value(QStringLiteral("ms")).toInt(-1);
        if (request.contains(QStringLiteral("ms")) && (ms < 0 || ms > 3600000))
            return controlFailure(QStringLiteral("ms must be 0 to 3600000"));
        if (ms >= 0)
            d->setTicketLifeMs(ms);
        return controlSuccess({{QStringLiteral("runOut"), double(d->ticketsRunOut())}});
    }
    if (cmd == QLatin1String("closeAfterLogin")) {
        // Without "on" the setting stays as it is and the request just reads the login count.
        if (request.contains(QStringLiteral("on")))
            d->setCloseAfterLogin(request.value(QStringLiteral("on")).toBool());
        return controlSuccess({{QStringLiteral("logins"), double(d->loginsAccepted())}});
    }
    if (cmd == QLatin1String("freeze")) {
        d->setFrozen(request.value(QStringLiteral("on")).toBool(true));
        return controlSuccess();
    }
    if (cmd == QLatin1String("rekey") || cmd == QLatin1String("recertify")) {
        d->rekey();
        return controlSuccess();
    }
    if (cmd == QLatin1String("reboot")) {
        // A negative value marks a duration out of range; 0 is allowed.
        const int downMs = rebootDownMs(request);
        if (downMs < 0)
            return controlFailure(QStringLiteral("seconds must be 0 to 3600"));
        d->reboot(downMs);
        return controlSuccess();
    }
    if (cmd == QLatin1String("notice")) {
        d->pushNotice(quint32(request.value(QStringLiteral("code")).toInt()));
        return controlSuccess();
    }
    if (cmd == QLatin1String("channelState")) {
        // Read as doubles because toInt() falls back to its default above 2147483647: 4294967295
        // would turn into -1, which means keep the channel's own value. "online" and "videoLoss"
        // have no such keep value, so leaving them out sets the channel online and without video
        // loss.
        return d->setChannelState(channel, request.value(QStringLiteral("online")).toBool(true),
                                  request.value(QStringLiteral("videoLoss")).toBool(false),
                                  qint64(request.value(QStringLiteral("kind")).toDouble(-1)),
                                  qint64(request.value(QStringLiteral("abilities")).toDouble(-1)))
                   ? controlSuccess()
                   : controlFailure(QStringLiteral("bad channel"));
    }
    if (cmd == QLatin1String("ptz")) {
        if (!validChannel)
            return controlFailure(QStringLiteral("bad channel"));
        // A channel that has had no PTZ state stored yet reports the defaults, such as pattern -1
        // and no presets.
        const SimDevice::PtzState s = d->ptzState(channel);
        return controlSuccess(QJsonObject{{QStringLiteral("moving"), s.moving},
                                   {QStringLiteral("speed"), s.speed},
                                   {QStringLiteral("zoom"), s.zoom},
                                   {QStringLiteral("focus"), s.focus},
                                   {QStringLiteral("iris"), s.iris},
                                   {QStringLiteral("autoScan"), s.autoScan},
                                   {QStringLiteral("cruising"), s.cruising},
                                   {QStringLiteral("pattern"), s.pattern},
                                   {QStringLiteral("lastPreset"), s.lastPreset},
                                   {QStringLiteral("presets"), intList(s.presets)}});
    }
    if (cmd == QLatin1String("param")) {
        const quint32 id = quint32(request.value(QStringLiteral("id")).toInt());
        // Either field makes this a write; with neither it is a read. A write replaces the whole
        // value, so sending only "elements" plants an empty head.
        if (request.contains(QStringLiteral("head")) || request.contains(QStringLiteral("elements"))) {
            if (!findParam(id))
                return controlFailure(QStringLiteral("no such parameter"));
            ParamValue planted;
            planted.head =
                QByteArray::fromBase64(request.value(QStringLiteral("head")).toString().toLatin1());
            for (const QJsonValue &e : request.value(QStringLiteral("elements")).toArray())
                planted.elements.append(QByteArray::fromBase64(e.toString().toLatin1()));
            d->plantParamValue(id, planted);
            return controlSuccess();
        }
        const ParamValue v = d->paramValue(id);
        QJsonArray elements;
        for (const QByteArray &e : v.elements)
            elements.append(QString::fromLatin1(e.toBase64()));
        // Same Base64 form as the write takes, so a value read here can be changed and sent back.
        return controlSuccess(QJsonObject{{QStringLiteral("head"), QString::fromLatin1(v.head.toBase64())},
                                   {QStringLiteral("elements"), elements}});
    }
    if (cmd == QLatin1String("firmware")) {
        // Before an upgrade has been taken the image is empty: size 0 with the hash of no data.
        // The hash lets a client compare images without transferring them.
        const QByteArray &image = d->lastFirmware();
        return controlSuccess(QJsonObject{
            {QStringLiteral("size"), double(image.size())},
            {QStringLiteral("channelMask"), double(d->lastFirmwareMask())},
            {QStringLiteral("sha256"),
             QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex())}});
    }
    if (cmd == QLatin1String("logAppend")) {
        const int count = request.value(QStringLiteral("count")).toInt(1);
        if (count < 0 || count > 4000)
            return controlFailure(QStringLiteral("count 0-4000"));
        // The casts keep the low bits only: a mainType of 256 is logged as 0.
        d->addLogEntries(count, quint8(request.value(QStringLiteral("mainType")).toInt()),
                         quint16(request.value(QStringLiteral("code")).toInt()),
                         request.value(QStringLiteral("text")).toString().toUtf8());
        return controlSuccess();
    }
    if (cmd == QLatin1String("upgradeState")) {
        // The state ends up in one status byte, hence the limit of 255. A request without "state"
        // returns to the configured one. Subscribed sessions hear of it at once unless "push" is
        // false.
        const int state = request.value(QStringLiteral("state")).toInt(-1);
        if (state < -1 || state > 255)
            return controlFailure(QStringLiteral("state 0-255, or -1 for the configured one"));
        d->setUpgradeState(state);
        if (request.value(QStringLiteral("push")).toBool(true))
            d->pushStatus();
        return controlSuccess();
    }
    if (cmd == QLatin1String("refuseWrites")) {
        d->refuseParamWrites(quint32(request.value(QStringLiteral("id")).toInt()),
                             request.value(QStringLiteral("on")).toBool(true));
        return controlSuccess();
    }
    if (cmd == QLatin1String("remoteLog")) {
        QJsonArray list;
        for (const auto &[command, data] : d->remoteLog())
            list.append(QJsonObject{{QStringLiteral("command"), int(command)},
                                    {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}});
        return controlSuccess(QJsonObject{{QStringLiteral("commands"), list}});
    }
    if (cmd == QLatin1String("sessions")) {
        QJsonArray list;
        for (DeviceSession *s : d->sessions()) {
            list.append(QJsonObject{{QStringLiteral("user"), s->userName()},
                                    {QStringLiteral("loggedIn"), s->isLoggedIn()},
                                    {QStringLiteral("subscribed"), s->isSubscribed()},
                                    {QStringLiteral("tls"), s->isEncrypted()}});
        }
        return controlSuccess(QJsonObject{{QStringLiteral("sessions"), list}});
    }
    // Asked last, so a name handled above never reaches the media commands. An empty return means
    // the name is not one of theirs.
    if (auto reply = mediaCommand(d, cmd, request))
        return *reply;
    return controlFailure(QStringLiteral("unknown command"));
}
