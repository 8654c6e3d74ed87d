/*
 * Maps one control-port command, given by name with its JSON request, onto calls of an RmDevice
 * and wraps the outcome with controlSuccess or controlFailure. The names are compared one after
 * another and a match returns at once, so a name that matches none reaches the failure at the end.
 * Alarm masks, the clock text and the reboot delay are checked before the device is touched.
 */
#include "rmcommands.h"

#include "controlreply.h"
#include "rmdevice.h"

#include <QDateTime>

QJsonObject secondFamilyCommand(RmDevice *device, const QString &cmd, const QJsonObject &request)
{
    if (cmd == QLatin1String("alarm")) {
        // "channels" and "alarmed" are bit masks, as the family sends them.
        const int type = request.value(QStringLiteral("type")).toInt(0);
        // Read as doubles because a full 32-bit mask such as 4294967295 does not fit an int. A
        // missing mask becomes -1 and fails the check below.
        const double channels = request.value(QStringLiteral("channels")).toDouble(-1);
        const double alarmed = request.value(QStringLiteral("alarmed")).toDouble(-1);
        if (type < 0 || channels < 0 || channels > 4294967295.0 || alarmed < 0 ||
            alarmed > 4294967295.0)
            return controlFailure(QStringLiteral("bad alarm"));
        device->pushAlarm(type, quint32(channels), quint32(alarmed),
                          request.value(QStringLiteral("cmp")).toInt(0));
        return controlSuccess();
    }
    if (cmd == QLatin1String("mediaMalformed")) {
        device->sendMalformed(request.value(QStringLiteral("header")).toBool());
        return controlSuccess();
    }
    if (cmd == QLatin1String("state"))
        return controlSuccess(device->state());
    if (cmd == QLatin1String("clock")) {
        const QDateTime t =
            QDateTime::fromString(request.value(QStringLiteral("time")).toString(), Qt::ISODate);
        // A missing "time" gives an invalid date as well, so it is refused here and the clock
        // stays as it was.
        if (!t.isValid())
            return controlFailure(QStringLiteral("time must be ISO 8601"));
        device->clock().set(t);
        return controlSuccess();
    }
    if (cmd == QLatin1String("stop")) {
        device->stop();
        return controlSuccess();
    }
    if (cmd == QLatin1String("drop")) {
        device->dropSessions();
        return controlSuccess();
    }
    if (cmd == QLatin1String("closeAfterLogin")) {
        // Without "on" the setting is left alone, so a client can poll the login count without
        // changing it.
        if (request.contains(QStringLiteral("on")))
            device->setCloseAfterLogin(request.value(QStringLiteral("on")).toBool());
        return controlSuccess({{QStringLiteral("logins"), double(device->loginsAccepted())}});
    }
    if (cmd == QLatin1String("password")) {
        return device->setPassword(request.value(QStringLiteral("user")).toString(),
                                   request.value(QStringLiteral("password")).toString())
                   ? controlSuccess()
                   : controlFailure(QStringLiteral("no such user"));
    }
    if (cmd == QLatin1String("recertify")) {
        device->rekey();
        return controlSuccess();
    }
    if (cmd == QLatin1String("reboot")) {
        // A negative value marks a refused request, while 0 is a valid delay.
        const int downMs = rebootDownMs(request);
        if (downMs < 0)
            return controlFailure(QStringLiteral("seconds must be 0 to 3600"));
        device->reboot(downMs);
        return controlSuccess();
    }
    if (cmd == QLatin1String("start")) {
        QString error;
        // A device that already listens counts as a success.
        return device->start(&error) ? controlSuccess() : controlFailure(error);
    }
    return controlFailure(QStringLiteral("unknown command for a second-family device"));
}
