/*
 * Holds the application's shared names and channel limit in function-local statics, handed out by
 * reference so that initApplicationValues can fill them; the strings are empty until then.
 */
#include "appglobals.h"

#include <QCoreApplication>
#include <QDir>

QString &appCompanyName()
{
    static QString value;
    return value;
}

QString &appBaseName()
{
    static QString value;
    return value;
}

QString &appSettingsName()
{
    static QString value;
    return value;
}

QString &appStatusSettingsName()
{
    static QString value;
    return value;
}

QString &appWindowIconPath()
{
    static QString value;
    return value;
}

int &appMaxPlaybackChannels()
{
    static int value = 4;
    return value;
}

QString appDirPath()
{
    // Cutting just after the last slash keeps it: "/opt/app/run" gives "/opt/app/".
    const QString path = QCoreApplication::applicationFilePath();
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString productNameOf(const QString &baseName)
{
    if (baseName.isEmpty())
        return baseName;
    return baseName.left(1).toUpper() + baseName.mid(1);
}

void initApplicationValues(const QString &baseName)
{
    appMaxPlaybackChannels() = 4;
    appBaseName().append(baseName);
    // Reads appBaseName, so it must follow the append above. "Client" gives "Client/client" here
    // and "Client/statusConfig" below.
    appSettingsName().append(appBaseName() + QLatin1Char('/') + appBaseName().toLower());
    appStatusSettingsName().append(appBaseName() + QStringLiteral("/statusConfig"));
    appWindowIconPath().append(QDir(appDirPath()).absoluteFilePath(QStringLiteral("window.png")));
}
