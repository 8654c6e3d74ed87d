/*
 * Feeds the configured options to the device libraries and guards the file of pinned certificates
 * before a TLS login. Numbers and the search target are handed over together; the pin file's path
 * follows only when a login, a forget or a trust needs it, and only after a check that an existing
 * file can be opened. Those three paths share the path last handed over, under one mutex. A login
 * that fails the check is answered with refusal events on the connection's target.
 */
#include "deviceoptions.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "device/devicecustomevents.h"
#include "device/eventtarget.h"

#include "dodiv/dodiv.h"
#include "napi/napi.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <atomic>
#include <new>

namespace {

struct NumberOption
{
    const char *key;
    int option;
};

constexpr NumberOption NumberOptions[] = {
    {"device/reconnectMs", DODIV_OPT_RECONNECT_MS},
    {"device/reconnectTries", DODIV_OPT_RECONNECT_TRIES},
    {"device/loginRetries", DODIV_OPT_LOGIN_RETRIES},
    {"device/connectTimeoutMs", DODIV_OPT_CONNECT_TIMEOUT_MS},
    {"device/keepaliveMs", DODIV_OPT_KEEPALIVE_MS},
    {"device/requestTimeoutMs", DODIV_OPT_REQUEST_TIMEOUT_MS},
    {"device/replyTimeoutMs", DODIV_OPT_REPLY_TIMEOUT_MS},
    {"device/frameTimeoutMs", DODIV_OPT_FRAME_TIMEOUT_MS},
    {"device/searchMs", DODIV_OPT_SEARCH_MS},
};

const ConfigItem<QString> searchAddress{QStringLiteral("device/searchAddress"),
                                        QStringLiteral("127.0.0.1")};
const ConfigItem<int> searchPort{QStringLiteral("device/searchPort"), 23456};

constexpr int TrustActionText = 95061;

std::atomic<bool> g_encryption{false};

// What the library was last told about the pin file; logins run in the GUI
// thread, the lock keeps a stray caller from another thread safe.
QMutex g_pinMutex;
QString g_handedPinFile;

// The caller holds g_pinMutex, which covers both the comparison and the update. Remembering the
// path keeps repeated logins from setting the same option again.
void handPinFile(const QString &path)
{
    if (path == g_handedPinFile)
        return;
    DODivSetOptionText(DODIV_OPT_PIN_STORE, QFile::encodeName(path).constData());
    g_handedPinFile = path;
}

bool existsUnreadable(const QString &path)
{
    // A missing file counts as usable, so a first login can go ahead with nothing pinned yet.
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    return !file.open(QIODevice::ReadOnly);
}

} // namespace

void DeviceOptions::applyMakerOptions()
{
    for (const NumberOption &o : NumberOptions) {
        const QVariant value = configValue(QLatin1String(o.key), QVariant());
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!value.isValid())
            continue;
        // Absent keys were skipped above, so this reports only real entries: a text like abc fails
        // toInt, and a number the library turns down ends here too, before the second library
        // could receive it.
        if (!ok || !DODivSetOption(o.option, number))
            qCDebug(lcDevice, "setting %s ignored: not a value the library takes", o.key);
        // The second family's logins are paced alike.
        else if (o.option == DODIV_OPT_RECONNECT_MS)
            NAPI_SetOption(NAPI_OPT_RECONNECT_MS, number);
    }
    if (!DODivSetOptionText(DODIV_OPT_SEARCH_ADDRESS, searchAddress.value().toUtf8().constData()))
        qCDebug(lcDevice, "setting %s ignored", qPrintable(searchAddress.key()));
    if (!DODivSetOption(DODIV_OPT_SEARCH_PORT, searchPort.value()))
        qCDebug(lcDevice, "setting %s ignored", qPrintable(searchPort.key()));

    // The library is handed the pin file by the first login that may use it.
    const QString pins = pinFilePath();
    if (QFileInfo::exists(pins))
        QFile::setPermissions(pins, QFile::ReadOwner | QFile::WriteOwner);
}

QString DeviceOptions::pinFilePath()
{
    // Only the last suffix is dropped: client.user.ini gives client.user.pins in the same
    // directory.
    const QFileInfo settings(appSettingsFileName());
    return settings.absolutePath() + QLatin1Char('/') + settings.completeBaseName() +
           QStringLiteral(".pins");
}

void DeviceOptions::forgetPin(const QString &host, quint16 port)
{
    if (host.isEmpty())
        return;
    const QByteArray hostBytes = host.toUtf8();
    // This pin is dropped before the file check, so an unreadable pin file, which ends the
    // function early, does not keep it.
    NAPI_ForgetPin(hostBytes.constData(), port);
    const QString path = pinFilePath();
    QMutexLocker lock(&g_pinMutex);
    // The pin may sit in the file without any login of this run having
    // handed it over; an unreadable file is left alone.
    if (existsUnreadable(path))
        return;
    handPinFile(path);
    const QByteArray key = hostBytes + ':' + QByteArray::number(port);
    DODivSetOptionText(DODIV_OPT_FORGET_PIN, key.constData());
}

bool DeviceOptions::refusedCertificate(const QString &host, quint16 port, QString *pinned,
                                       QString *presented)
{
    const QByteArray key = host.toUtf8() + ':' + QByteArray::number(port);
    char was[128] = {}, shown[128] = {};
    // An empty host never reaches the library. The outputs are written only on success, so after
    // false the caller's strings are unchanged.
    if (host.isEmpty() ||
        !DODivRefusedCertificate(key.constData(), was, sizeof was, shown, sizeof shown))
        return false;
    *pinned = QString::fromLatin1(was);
    *presented = QString::fromLatin1(shown);
    return true;
}

bool DeviceOptions::trustCertificate(const QString &host, quint16 port, const QString &presented)
{
    if (host.isEmpty() || presented.isEmpty())
        return false;
    // Host cam, port 8000 and fingerprint ab12 give "cam:8000 ab12": the key that forgetPin
    // builds, then a space and the fingerprint.
    const QByteArray value =
        host.toUtf8() + ':' + QByteArray::number(port) + ' ' + presented.toLatin1();
    QMutexLocker lock(&g_pinMutex);
    // The pin goes to the file the logins read; an unreadable one stays
    // untouched, and the login stays refused.
    if (existsUnreadable(pinFilePath()))
        return false;
    handPinFile(pinFilePath());
    return DODivSetOptionText(DODIV_OPT_TRUST_PIN, value.constData()) == 1;
}

QString DeviceOptions::trustActionText()
{
    return languageText(TrustActionText);
}

void DeviceOptions::setEncryption(bool on)
{
    g_encryption = on;
}

bool DeviceOptions::encryption()
{
    return g_encryption;
}

bool makerPinsAllowLogin(EventTarget &connection)
{
    return pinsAllowLogin(connection, DeviceOptions::encryption());
}

bool pinsAllowLogin(EventTarget &connection, bool tls)
{
    if (!tls)
        return true;
    const QString path = DeviceOptions::pinFilePath();
    QMutexLocker lock(&g_pinMutex);
    // The check and the handover share one lock, so another thread cannot switch the path between
    // them.
    if (!existsUnreadable(path)) {
        handPinFile(path);
        return true;
    }
    // The empty path replaces one that an earlier login handed over. If there was none,
    // handPinFile sees no change and makes no call.
    handPinFile(QString());
    qCDebug(lcDevice, "the file of pinned device certificates cannot be read; login refused");
    postCertificateRefusal(connection);
    return false;
}

void postCertificateRefusal(EventTarget &connection)
{
    postLoginRefusal(connection, DODIV_STATUS_CERT_CHANGED);
}

void postLoginRefusal(EventTarget &connection, int refusal)
{
    // Qt delivers events of equal priority in posting order, so the receiver learns the reason
    // before the giving-up code. A target without a receiver gets neither.
    for (int code : {refusal, int(DODIV_STATUS_GIVEN_UP)}) {
        connection.post([code](QObject *, qintptr value) -> QEvent * {
            // A failed allocation gives null, which post takes as nothing to send.
            return new (std::nothrow) QConnectEvent(ConnectStatusEventType, code, value);
        });
    }
}
