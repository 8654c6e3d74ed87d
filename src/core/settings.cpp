#include "settings.h"

#include "appglobals.h"

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <cstdlib>

namespace {

// Set by a change not yet on disk, cleared by the write.
QAtomicInt s_unsaved;
// Set while a coalesced write is scheduled.
QAtomicInt s_syncScheduled;

void syncIfUnsaved()
{
    if (s_unsaved.loadAcquire())
        syncAppSettings();
}

// The client can end by many paths (a signal, a session ending, exit() of a
// broken display connection) and a crash ends it without any: the file is
// written a moment after each change, and once more whenever the process
// ends normally, with or without an application object.
void scheduleSync()
{
    s_unsaved.storeRelease(1);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        syncAppSettings();
        return;
    }
    if (!s_syncScheduled.testAndSetOrdered(0, 1))
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            QTimer::singleShot(SettingsSyncDelayMs, QCoreApplication::instance(), [] {
                s_syncScheduled.storeRelease(0);
                syncIfUnsaved();
            });
        },
        Qt::QueuedConnection);
}

} // namespace

QSettings *appSettings()
{
    static QSettings *settings = [] {
        auto *created = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                      appCompanyName(), appSettingsName());
        // Lives on the main thread whichever thread asked first: its own
        // queued writes need an event loop that runs as long as the client.
        if (QCoreApplication *app = QCoreApplication::instance();
            app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        qAddPostRoutine(syncIfUnsaved);
        std::atexit(syncIfUnsaved);
        return created;
    }();
    return settings;
}

QString appSettingsFileName()
{
    return appSettings()->fileName();
}

void noteSettingsChanged()
{
    scheduleSync();
}

void syncAppSettings()
{
    s_unsaved.storeRelease(0);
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
    scheduleSync();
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
