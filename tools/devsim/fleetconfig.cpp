/*
 * Turns the JSON text of a fleet file into a FleetConfig, or into one error text for the first
 * fault met. parseFleet reads the fleet-wide settings, expands each device entry by its count, and
 * passes every resulting JSON object to parseDevice, which fills and checks one DeviceConfig.
 * Optional keys that are missing fall back to a default, often the one the struct already holds,
 * so both work on freshly constructed structs. The order of reading matters in places: the MAC
 * needs the name, the serial needs the MAC, and the password limit needs longPasswords.
 */
#include "fleetconfig.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

// The match is exact and case-sensitive: "nvr" is known, "NVR" is not.
bool isKnownProfile(const QString &profile)
{
    static const QStringList known = {QStringLiteral("dvr"), QStringLiteral("hybrid"),
                                      QStringLiteral("nvr"), QStringLiteral("mobile"),
                                      QStringLiteral("camera")};
    return known.contains(profile);
}

// Formats the first five hash bytes after the fixed 02, so a hash starting 0a 1b 2c 3d 4e gives
// 02:0A:1B:2C:3D:4E. The same name gives the same address in every run.
static QString derivedMac(const QString &name)
{
    // Locally administered, stable per device name.
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("02:%1:%2:%3:%4:%5")
        .arg(quint8(h[0]), 2, 16, QLatin1Char('0'))
        .arg(quint8(h[1]), 2, 16, QLatin1Char('0'))
        .arg(quint8(h[2]), 2, 16, QLatin1Char('0'))
        .arg(quint8(h[3]), 2, 16, QLatin1Char('0'))
        .arg(quint8(h[4]), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Reads as int first so that 65536 or -1 is refused instead of wrapping in the cast to quint16. A
// missing key, or a value that is not a whole number, reads as 0. On failure *port keeps its old
// value and the error names only the key; a caller that knows the device adds its name.
static bool readPort(const QJsonObject &o, const char *key, quint16 *port, QString *error)
{
    const int v = o.value(QLatin1String(key)).toInt(0);
    if (v < 0 || v > 65535) {
        *error = QStringLiteral("%1 out of range").arg(QLatin1String(key));
        return false;
    }
    *port = quint16(v);
    return true;
}

// Fills *d step by step and stops at the first fault, so after a false return *d is half filled
// and must be dropped. It expects a default-constructed *d, because several keys use the current
// field value as their fallback and the lists are appended to.
static bool parseDevice(const QJsonObject &o, DeviceConfig *d, QString *error)
{
    d->name = o.value(QStringLiteral("name")).toString();
    if (d->name.isEmpty()) {
        *error = QStringLiteral("a device has no name");
        return false;
    }
    const QString where = QStringLiteral("device %1: ").arg(d->name);
    d->profile = o.value(QStringLiteral("profile")).toString(d->profile);
    if (!isKnownProfile(d->profile)) {
        *error = where + QStringLiteral("unknown profile ") + d->profile;
        return false;
    }
    // 0 passes the check because it stands for the profile's default count; the range in the error
    // text is for counts given explicitly.
    d->channels = o.value(QStringLiteral("channels")).toInt(0);
    if (d->channels < 0 || d->channels > 128) {
        *error = where + QStringLiteral("channels must be 1 to 128");
        return false;
    }
    d->analogChannels = o.value(QStringLiteral("analogChannels")).toInt(-1);
    d->alarmInputs = o.value(QStringLiteral("alarmInputs")).toInt(-1);
    // The second port is not read when the first fails, so *error holds exactly one message when
    // the device name is put in front of it.
    if (!readPort(o, "port", &d->port, error) || !readPort(o, "webPort", &d->webPort, error)) {
        *error = where + *error;
        return false;
    }
    for (const QJsonValue &v : o.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = v.toObject();
        UserConfig user;
        user.name = u.value(QStringLiteral("name")).toString();
        user.password = u.value(QStringLiteral("password")).toString();
        user.enabled = u.value(QStringLiteral("enabled")).toBool(true);
        user.usePassword = u.value(QStringLiteral("usePassword")).toBool(true);
        // The limit counts UTF-8 bytes, not characters: a name of five two-byte letters has 10
        // bytes and is refused.
        if (user.name.isEmpty() || user.name.toUtf8().size() > 8) {
            *error = where + QStringLiteral("user names have 1 to 8 bytes");
            return false;
        }
        d->users.append(user);
    }
    // A missing "users" key reads as an empty array and fails here, so every accepted device has
    // at least one user. Disabled users count towards the 16 as well.
    if (d->users.isEmpty() || d->users.size() > 16) {
        *error = where + QStringLiteral("needs 1 to 16 users");
        return false;
    }
    d->tlsRequired = o.value(QStringLiteral("tlsRequired")).toBool(false);
    d->mac = o.value(QStringLiteral("mac")).toString(derivedMac(d->name));
    // The default serial is SIM plus the last three bytes of the MAC: 02:0A:1B:2C:3D:4E gives
    // SIM2C3D4E. The MAC must therefore be set first, and a MAC given in the file changes the
    // default serial too.
    d->serial = o.value(QStringLiteral("serial"))
                    .toString(QStringLiteral("SIM") + d->mac.mid(9).remove(QLatin1Char(':')));
    d->model =
        o.value(QStringLiteral("model")).toString(d->profile.toUpper() + QStringLiteral("-SIM"));
    d->firmware = o.value(QStringLiteral("firmware")).toString(d->firmware);
    d->poeFree = o.value(QStringLiteral("poeFree")).toBool(false);
    d->poeChannel = o.value(QStringLiteral("poeChannel")).toInt(-1);
    if (d->poeChannel < -1 || d->poeChannel > 255) {
        *error = where + QStringLiteral("poeChannel must be 0 to 255");
        return false;
    }
    d->alarmPeriodMs = o.value(QStringLiteral("alarmPeriodMs")).toInt(0);
    // Left unset when the key is missing, so that "not given" stays distinct from an explicit
    // false.
    if (o.contains(QStringLiteral("extendedReports")))
        d->extendedReports = o.value(QStringLiteral("extendedReports")).toBool();
    d->longPasswords = o.value(QStringLiteral("longPasswords")).toBool(false);
    d->shortSystemRecord = o.value(QStringLiteral("shortSystemRecord")).toBool(false);
    d->upgradeAvailable = o.value(QStringLiteral("upgradeAvailable")).toBool(false);
    d->disks = o.value(QStringLiteral("disks")).toInt(0);
    if (d->disks < 0 || d->disks > 4) {
        *error = where + QStringLiteral("disks must be 1 to 4");
        return false;
    }
    d->diskNumberByRow = o.value(QStringLiteral("diskNumberByRow")).toBool(false);
    // Passwords are checked here and not in the user loop because the limit depends on
    // longPasswords, which is read after the users.
    const int pwLimit = d->longPasswords ? 32 : 8;
    for (const UserConfig &u : d->users) {
        if (u.password.toUtf8().size() > pwLimit) {
            *error = where + QStringLiteral("passwords have at most %1 bytes").arg(pwLimit);
            return false;
        }
    }
    const QJsonObject info = o.value(QStringLiteral("infoBytes")).toObject();
    for (auto it = info.begin(); it != info.end(); ++it) {
        bool ok = false;
        const int offset = it.key().toInt(&ok);
        const int value = it.value().toInt(-1);
        // The -1 fallback makes a value that is not a whole number fail the same test as one
        // outside 0 to 255. Keys are decimal offsets from 4 to 1231, so "4": 255 is accepted and
        // "1232": 0 is not.
        if (!ok || offset < 4 || offset >= 1232 || value < 0 || value > 255) {
            *error = where + QStringLiteral("bad infoBytes entry ") + it.key();
            return false;
        }
        d->infoBytes.insert(offset, value);
    }
    for (const QJsonValue &v : o.value(QStringLiteral("offlineChannels")).toArray())
        d->offlineChannels.append(v.toInt());
    d->maxSessions = o.value(QStringLiteral("maxSessions")).toInt(d->maxSessions);
    d->replyDelayMs = o.value(QStringLiteral("replyDelayMs")).toInt(0);
    d->rebootMs = o.value(QStringLiteral("rebootMs")).toInt(d->rebootMs);
    // Going through QVariant accepts the page as a number or as a string: 2 and "2" give the same
    // text.
    d->sdCardPage = o.value(QStringLiteral("sdCardPage")).toVariant().toString();
    if (d->sdCardPage.isEmpty())
        d->sdCardPage = QStringLiteral("1");
    d->languages = o.value(QStringLiteral("languages")).toString(d->languages);
    d->webFault = o.value(QStringLiteral("webFault")).toString();
    d->secondFamily = o.value(QStringLiteral("family")).toString() == QLatin1String("second");
    d->lanAddress = o.value(QStringLiteral("lanAddress")).toString();
    d->mediaSeed = quint64(o.value(QStringLiteral("mediaSeed")).toInteger(0));
    if (o.contains(QStringLiteral("recordEnd"))) {
        d->recordEnd =
            QDate::fromString(o.value(QStringLiteral("recordEnd")).toString(), Qt::ISODate);
        // An unreadable date is refused, because an invalid recordEnd already has a meaning of its
        // own: the default end of the recordings.
        if (!d->recordEnd.isValid()) {
            *error = where + QStringLiteral("recordEnd must be a date (yyyy-MM-dd)");
            return false;
        }
    }
    return true;
}

// Builds the result in a local FleetConfig and assigns *out only at the end, so on failure *out is
// untouched and only *error is set.
bool parseFleet(const QByteArray &json, FleetConfig *out, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (!doc.isObject()) {
        *error = QStringLiteral("fleet file: ") + pe.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    FleetConfig fleet;
    fleet.bind = root.value(QStringLiteral("bind")).toString(fleet.bind);
    // QHostAddress parses address text and does not resolve names, so a host name gives a null
    // address and is refused like a non-loopback one.
    const QHostAddress bind(fleet.bind);
    // The emulator is for tests and demos on this machine only.
    if (bind.isNull() || !bind.isLoopback()) {
        *error = QStringLiteral("bind must be a loopback address");
        return false;
    }
    if (!readPort(root, "controlPort", &fleet.controlPort, error) ||
        !readPort(root, "searchPort", &fleet.searchPort, error) ||
        !readPort(root, "discoveryPort", &fleet.discoveryPort, error))
        return false;
    QSet<QString> names;
    for (const QJsonValue &v : root.value(QStringLiteral("devices")).toArray()) {
        const QJsonObject o = v.toObject();
        const int count = o.value(QStringLiteral("count")).toInt(1);
        if (count < 1 || count > 1024) {
            *error = QStringLiteral("count must be 1 to 1024");
            return false;
        }
        // Each copy is parsed from its own changed JSON object, so it passes the same checks as an
        // entry written out by hand. With a count of 1 the name gets no suffix.
        for (int i = 0; i < count; ++i) {
            QJsonObject one = o;
            if (count > 1) {
                one.insert(QStringLiteral("name"), o.value(QStringLiteral("name")).toString() +
                                                       QStringLiteral("-%1").arg(i + 1));
                // Fixed ports of a replicated entry count up.
                for (const char *key : {"port", "webPort"}) {
                    // Port 9000 with count 3 gives 9000, 9001 and 9002. Port 0 stays 0, so each
                    // copy asks for a free port. A sum above 65535 is caught by readPort.
                    const int p = o.value(QLatin1String(key)).toInt(0);
                    if (p)
                        one.insert(QLatin1String(key), p + i);
                }
                // Without these keys each copy derives its own MAC and serial from its suffixed
                // name; kept, they would be the same on all copies.
                one.remove(QStringLiteral("mac"));
                one.remove(QStringLiteral("serial"));
            }
            DeviceConfig d;
            if (!parseDevice(one, &d, error))
                return false;
            // Compares names after expansion, so an entry "cam" with count 2 also clashes with a
            // separate entry named "cam-1".
            if (names.contains(d.name)) {
                *error = QStringLiteral("device name used twice: ") + d.name;
                return false;
            }
            names.insert(d.name);
            fleet.devices.append(d);
        }
    }
    *out = fleet;
    return true;
}
