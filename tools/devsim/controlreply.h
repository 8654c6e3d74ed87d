#pragma once

// Answers of the control port: {"ok": true, ...} or {"ok": false, "error": ...}.

#include <QJsonObject>

inline QJsonObject controlFailure(const QString &error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

inline QJsonObject controlSuccess(QJsonObject extra = {})
{
    extra.insert(QStringLiteral("ok"), true);
    return extra;
}
