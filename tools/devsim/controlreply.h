#pragma once

// Answers of the control port: {"ok": true, ...} or {"ok": false, "error": ...}.

#include <QJsonObject>

inline QJsonObject controlFailure(const QString &error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// How long a "reboot" keeps the device away: "seconds" (default 3, at most
// an hour); -1 for a value out of range.
inline int rebootDownMs(const QJsonObject &request)
{
    const double seconds = request.value(QStringLiteral("seconds")).toDouble(3);
    return seconds >= 0 && seconds <= 3600 ? int(seconds * 1000) : -1;
}

inline QJsonObject controlSuccess(QJsonObject extra = {})
{
    extra.insert(QStringLiteral("ok"), true);
    return extra;
}
