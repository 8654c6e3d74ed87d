#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

// The user's settings file, one process-wide object created on first use.
// A change through setConfigValue is on disk within SettingsSyncDelayMs
// (changes in that time are written together) and at any normal end of the
// process; whoever writes through appSettings() directly calls
// noteSettingsChanged().
QSettings *appSettings();
QString appSettingsFileName();
constexpr int SettingsSyncDelayMs = 1000;
void syncAppSettings();
void noteSettingsChanged();
// The database file: the settings file with its ".ini" suffix made ".db".
QString databaseFileNameFor(const QString &settingsPath);
QString appDatabaseFileName();

QVariant configValue(const QString &key, const QVariant &defaultValue);
void setConfigValue(const QString &key, const QVariant &value);

// A value of the user's settings file: a key ("group/name") and a typed
// default. Every access goes to the settings object, nothing is cached.
template <typename T> class ConfigItem
{
public:
    ConfigItem(const QString &key, const T &defaultValue) : m_key(key), m_default(defaultValue) {}

    T value() const;
    void setValue(const T &v) const;

    const QString &key() const { return m_key; }
    const T &defaultValue() const { return m_default; }

private:
    QString m_key;
    T m_default;
};

// The settings record behind Service::getSettings(): the configuration items
// of the user's settings file and the values fixed at start-up (edition
// flags, company name, version).
class Settings
{
public:
    static constexpr int EditionFlagCount = 60;

    static Settings *instance();

    // Sets the edition flags from the company name; see editionflags.cpp.
    void setCompanyFlags(const QString &companyName, const QString &version, bool alarmSound);

    bool editionFlag(int n) const { return n >= 1 && n <= EditionFlagCount && m_editionFlags[n]; }
    void setEditionFlag(int n, bool on);
    void clearEditionFlags();

    // A value of "default.ini" beside the executable. Secrets that editions
    // pre-set (passwords, keys) are read from there, never from code.
    static QVariant distValue(const QString &key, const QVariant &defaultValue = QVariant());

    ConfigItem<bool> alarmSound{QStringLiteral("function-customize/AlarmSound"), false};
    // Whether alarm sounds can play at all: the edition sets the switch at
    // every start, and only editions 11 and 18 let the operator turn it on.
    bool alarmSoundAvailable() const
    {
        return editionFlag(11) || editionFlag(18) || alarmSound.value();
    }
    bool largeLayout = false;

private:
    bool m_editionFlags[EditionFlagCount + 1] = {};

public:
    bool deviceFeatureSeen = false;
    QString companyName;
    QString version;
    QString pendingInstallerUrl;
    int addressLabelKind = 15;

    ConfigItem<bool> twoLevelPermission{QStringLiteral("function-customize/two_level_permission"),
                                        false};
    ConfigItem<bool> autoCreateSuper{QStringLiteral("function-customize/auto_create_super"), false};
    ConfigItem<uint> languageMask{QStringLiteral("function-customize/LanguageMask"), 0u};
    ConfigItem<uint> languageCurrent{QStringLiteral("function-customize/LanguageCurrent"), 0u};
    ConfigItem<bool> fullScreen{QStringLiteral("mainwindow/fullscreen"), false};
    ConfigItem<QSize> windowSize{QStringLiteral("mainwindow/size"), QSize(1024, 768)};
    ConfigItem<int> logKeepingTime{QStringLiteral("gen/logkeepingtime"), 0};
    ConfigItem<bool> autoLogin{QStringLiteral("gen/autologin"), false};
    ConfigItem<QString> autoLoginUserName{QStringLiteral("autoLogin/username"), QString()};
    ConfigItem<bool> multipleSounds{QStringLiteral("gen/enablemultisound"), false};
    ConfigItem<bool> autoOpenSound{QStringLiteral("gen/autoopensound"), false};
    ConfigItem<bool> liveViewStatus{QStringLiteral("gen/liveviewstatus"), true};
    ConfigItem<bool> autoLive{QStringLiteral("gen/autolive"), false};
    ConfigItem<QString> pictureFolder;
    ConfigItem<QString> videoFolder;
    ConfigItem<QString> reportFolder;
    ConfigItem<int> diskFree{QStringLiteral("file/DiskFree"), 600};
    ConfigItem<int> recordType{QStringLiteral("file/RecordType"), 0};
    ConfigItem<bool> diskFreeCheck{QStringLiteral("file/IsSetDiskFree"), true};
    ConfigItem<QString> logFolder;
    ConfigItem<QString> motionSound;
    ConfigItem<QString> videoExceptionSound;
    ConfigItem<QString> alarmInputSound;
    ConfigItem<QString> deviceExceptionSound;
    ConfigItem<int> switchInterval{QStringLiteral("screenAutoSwitch/interval"), 1};
    ConfigItem<bool> switchForceSync{QStringLiteral("screenAutoSwitch/forceSync"), false};
    ConfigItem<bool> switchOn{QStringLiteral("screenAutoSwitch/isOn"), false};
    ConfigItem<bool> localRecordCover{QStringLiteral("localRecord/saveIsCover"), true};
    ConfigItem<bool> localRecordAutoCover{QStringLiteral("localRecord/autoCover"), true};
    ConfigItem<int> localRecordDays{QStringLiteral("localRecord/durationDays"), 30};
    ConfigItem<QStringList> alarmSubscribedDevices{QStringLiteral("alarmSubscribedDevice/values"),
                                                   QStringList()};

    // home/<base name>, the parent of the data folders.
    QString dataFolder() const { return m_dataFolder; }

private:
    Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    QString m_dataFolder;
};

namespace Service {
Settings *getSettings();
}

// ConfigItem reads through the settings object; the conversions are those
// of QVariant, so a text that does not convert reads as 0, false or empty.
template <typename T> T ConfigItem<T>::value() const
{
    return configValue(m_key, QVariant::fromValue(m_default)).template value<T>();
}

template <typename T> void ConfigItem<T>::setValue(const T &v) const
{
    setConfigValue(m_key, QVariant::fromValue(v));
}
