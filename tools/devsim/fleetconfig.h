#pragma once

// The fleet file of the device emulator: which devices to play, with their
// profiles, users, ports and timers (see README.md).

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct UserConfig
{
    QString name;
    QString password; // never printed
    bool enabled = true;
    bool usePassword = true;
};

struct DeviceConfig
{
    QString name;
    // Where the device keeps its key and certificate across runs (the
    // command line's --state-dir); empty: a new identity every run.
    QString stateDir;
    QString profile = QStringLiteral("dvr"); // dvr, hybrid, nvr, mobile, camera
    int channels = 0;                        // 0: the profile's default
    int analogChannels = -1;                 // hybrid recorders; -1: the profile's rule
    int alarmInputs = -1;
    quint16 port = 0; // 0: a free port
    quint16 webPort = 0;
    QList<UserConfig> users;
    bool tlsRequired = false;
    QString mac;
    QString serial;
    QString model;
    QString firmware = QStringLiteral("V2.1.0 build 240101");
    // Cameras as a recorder's search finds them: free of the recorder's POE
    // ports, or on one of them (its channel; -1: on none).
    bool poeFree = false;
    int poeChannel = -1;
    int alarmPeriodMs = 0; // motion alarms on a timer; 0 off
    std::optional<bool> extendedReports;
    bool longPasswords = false;
    bool shortSystemRecord = false;
    bool upgradeAvailable = false;
    int disks = 0; // parameter 503: 1-4 disks; 0: the profile's count
    bool diskNumberByRow = false;
    QMap<int, int> infoBytes; // offset (4 up: the family word too) -> byte, applied last
    QList<int> offlineChannels;
    int maxSessions = 16;
    int replyDelayMs = 0;
    int rebootMs = 2000;
    QString sdCardPage = QStringLiteral("1");
    QString languages = QStringLiteral("ENU");
    // The web port's media-port page: "" answers, "malformed" sends a torn
    // page, "silent" takes connections and never answers.
    QString webFault;
    // Recordings: the same seed gives the same records (0: from the name);
    // they end on recordEnd (invalid: the day before the device started).
    quint64 mediaSeed = 0;
    QDate recordEnd;
    // The second device family (its own JSON protocol and discovery).
    bool secondFamily = false;
    // The address text its discovery answers give (default: the bind).
    QString lanAddress;
};

struct FleetConfig
{
    QString bind = QStringLiteral("127.0.0.1");
    quint16 controlPort = 0;
    quint16 searchPort = 0;
    quint16 discoveryPort = 0; // the second family's discovery responder
    QList<DeviceConfig> devices;
};

// Parses and checks a fleet file; an entry with "count" n becomes n devices
// named name-1 ... name-n.
bool parseFleet(const QByteArray &json, FleetConfig *out, QString *error);
// Profile names and their defaults.
bool isKnownProfile(const QString &profile);
