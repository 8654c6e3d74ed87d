#include "settings.h"

#include "appglobals.h"

#include <QAtomicPointer>
#include <QDir>
#include <QSettings>

QSettings *appSettings()
{
    static QSettings *settings = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                               appCompanyName(), appSettingsName());
    return settings;
}

QString appSettingsFileName()
{
    return appSettings()->fileName();
}

void syncAppSettings()
{
    appSettings()->sync();
}

QString databaseFileNameFor(const QString &settingsPath)
{
    // Only the file's own suffix changes: a ".ini" in a folder name must not
    // move the database out of the settings folder.
    const QString suffix = QStringLiteral(".ini");
    if (!settingsPath.endsWith(suffix))
        return settingsPath + QStringLiteral(".db");
    return settingsPath.left(settingsPath.size() - suffix.size()) + QStringLiteral(".db");
}

QString appDatabaseFileName()
{
    return databaseFileNameFor(appSettingsFileName());
}

QVariant configValue(const QString &key, const QVariant &defaultValue)
{
    return appSettings()->value(key, defaultValue);
}

void setConfigValue(const QString &key, const QVariant &value)
{
    appSettings()->setValue(key, value);
}

namespace {

QString dataFolderPath()
{
    return QDir::homePath() + QLatin1Char('/') + appBaseName();
}

ConfigItem<QString> folderItem(const char *key, const QString &folder)
{
    return ConfigItem<QString>(QLatin1String(key), QDir(folder).absolutePath());
}

ConfigItem<QString> soundItem(const char *key)
{
    return ConfigItem<QString>(QLatin1String(key), appDirPath() + QStringLiteral("Alarm.WAV"));
}

} // namespace

Settings::Settings()
    : pictureFolder(folderItem("file/picture", dataFolderPath() + QStringLiteral("/picture"))),
      videoFolder(folderItem("file/video", dataFolderPath() + QStringLiteral("/video"))),
      reportFolder(folderItem("file/report", dataFolderPath() + QStringLiteral("/report"))),
      logFolder(folderItem("file/log", dataFolderPath() + QStringLiteral("/log"))),
      motionSound(soundItem("sound/motiondetection")),
      videoExceptionSound(soundItem("sound/videoexception")),
      alarmInputSound(soundItem("sound/alarminput")),
      deviceExceptionSound(soundItem("sound/deviceexception")), m_dataFolder(dataFolderPath())
{
    QDir home = QDir::home();
    home.mkdir(appBaseName());
    QDir data(m_dataFolder);
    // "report" is created by whoever writes the first report.
    for (const char *sub : {"picture", "video", "config", "log", "alarmConfig"})
        data.mkdir(QLatin1String(sub));
}

Settings *Settings::instance()
{
    static QAtomicPointer<Settings> s_instance;
    Settings *current = s_instance.loadAcquire();
    if (current)
        return current;
    Settings *created = new Settings;
    if (!s_instance.testAndSetOrdered(nullptr, created, current)) {
        delete created;
        return current;
    }
    return created;
}

void Settings::setEditionFlag(int n, bool on)
{
    if (n >= 1 && n <= EditionFlagCount)
        m_editionFlags[n] = on;
}

void Settings::clearEditionFlags()
{
    for (bool &f : m_editionFlags)
        f = false;
}

QVariant Settings::distValue(const QString &key, const QVariant &defaultValue)
{
    QSettings dist(appDirPath() + QStringLiteral("default.ini"), QSettings::IniFormat);
    return dist.value(key, defaultValue);
}

namespace Service {
Settings *getSettings()
{
    return Settings::instance();
}
} // namespace Service
