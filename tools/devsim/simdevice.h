#pragma once

// One emulated device of the maker's family: its information block, users,
// parameters, PTZ state, alarms, clock, sessions, device port and web port.

#include "devicecertificate.h"
#include "deviceclock.h"
#include "deviceprofile.h"
#include "fleetconfig.h"
#include "paramstore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class DeviceSession;
class MediaSource;
struct TestMediaConfig;
class QHttpServer;
class QTcpServer;
class QTimer;
struct DODivUserRecord;

class SimDevice : public QObject
{
    Q_OBJECT

public:
    enum AlarmKind { Motion = 0, AlarmInput = 1, VideoLoss = 2 };

    // What the next remote command of an id answers (control "scriptReply").
    struct ReplyScript
    {
        qint32 code = 0;
        QString text = QStringLiteral("OK");
        std::optional<qint32> result;
        int delayMs = -1; // -1: the device's default
        bool refuse = false;
        bool silent = false; // acknowledge but never answer
    };

    struct PtzState
    {
        int moving = 0; // last direction or lens code in motion, 0 none
        int speed = 0;
        int zoom = 0, focus = 0, iris = 0;
        bool autoScan = false;
        bool cruising = false;
        int pattern = -1; // the number of the last pattern command, -1 none
        int lastPreset = 0;
        QList<int> presets;
    };

    SimDevice(const DeviceConfig &config, const QHostAddress &bind, QObject *parent = nullptr);
    ~SimDevice() override;

    bool start(QString *error);
    void stop();
    bool isRunning() const { return m_running; }

    const DeviceConfig &config() const { return m_config; }
    const DeviceProfile &profile() const { return m_profile; }
    QString name() const { return m_config.name; }
    quint16 port() const { return m_port; }
    quint16 webPort() const { return m_webPort; }
    const DeviceCertificate &certificate() const { return m_certificate; }
    bool tlsRequired() const { return m_config.tlsRequired; }
    void rekey();
    // Closes every session and refuses connections for downMs, then
    // listens again on the same ports with the same identity.
    void reboot(int downMs);

    // Login: 0 or the refusal code (103, 104, 110).
    quint32 checkLogin(const QString &user, const QByteArray &serverNonce,
                       const QByteArray &clientNonce, const QByteArray &proof) const;
    QByteArray infoFor(const QString &user) const;
    std::string paramTableBytes() const;

    ParamStore::Reply queryParam(quint32 id, quint32 form, const QByteArray &condition,
                                 quint32 headSize, quint32 elementSize, quint32 elementCount,
                                 std::optional<quint32> input);
    quint32 setParam(quint32 id, const QByteArray &condition, const QByteArray &head,
                     quint32 elementSize, quint32 elementCount, const QByteArray &elements);
    // The IP filter list as sent; an 802.1X write's install or delete request.
    quint32 setIpFilter(const QByteArray &head, quint32 elementSize, quint32 elementCount,
                        const QByteArray &elements);
    void applyCertificateRequest(const QByteArray &presenceBefore);
    // Status of a simple command and the reports it pushes afterwards.
    quint32 simpleCommand(const quint32 words[4], QList<QPair<quint32, QByteArray>> *pushes);
    quint32 remoteTest(DeviceSession *session, quint32 seq, quint32 command,
                       const QByteArray &data);
    // The remote commands received (command, data), oldest first.
    QList<QPair<quint32, QByteArray>> remoteLog() const { return m_remoteLog; }
    static constexpr int RemoteLogSize = 64;
    quint32 ptz(quint32 code, const QByteArray &words);
    quint32 capture(int channel, QByteArray *png) const;

    void addSession(DeviceSession *session);
    int sessionCount() const { return int(m_sessions.size()); }
    // Sessions that are not stream connections (these count for maxSessions).
    int loginSessionCount() const;

    // One-time tickets that open stream connections for a logged-in user.
    QByteArray issueTicket(const QString &user, quint32 streamKind);
    // The user of a valid ticket of that kind, which is then used up.
    std::optional<QString> redeemTicket(const QByteArray &ticket, quint32 streamKind);

    // Record search (101 a day's records, 102 a month's days) and the device
    // log, answered from the media source and the device's own events.
    quint32 searchRecords(quint32 kind, const QByteArray &condition, quint32 streamType,
                          QList<QByteArray> *entries) const;
    QByteArray logReply(const QByteArray &condition) const;
    void logLogin(const QString &user);
    void logDownload(int channel, qint64 bytes);
    void logUpgrade(bool done);
    // One firmware upgrade at a time; false when one runs already.
    bool setUpgrading(bool on);
    QList<DeviceSession *> sessions() const;

    // Control interface.
    void setAlarm(AlarmKind kind, int channel, bool on);
    void setAlarmPeriod(int ms);
    // Alarm reports pushed to subscribed sessions so far, one per session.
    quint64 alarmReportsSent() const { return m_alarmReportsSent; }
    void dropSessions();
    QDateTime clock() const;
    void setClock(const QDateTime &time);
    void scriptReply(quint32 command, const ReplyScript &script);
    bool setPassword(const QString &user, const QString &password);
    // kind (bytes 40-43 of the state) and abilities (44-47, default 0xfff);
    // a negative value keeps the channel's own.
    bool setChannelState(int channel, bool online, bool videoLoss, qint64 kind = -1,
                         qint64 abilities = -1);
    void pushNotice(quint32 code);
    // How long a stream ticket stays valid (10 s; 0: none is valid when it
    // comes back), and how many came back too late so far.
    void setTicketLifeMs(qint64 ms) { m_ticketLifeMs = ms; }
    quint64 ticketsRunOut() const { return m_ticketsRunOut; }
    // A frozen device keeps its connections but answers nothing.
    void setFrozen(bool frozen) { m_frozen = frozen; }
    bool isFrozen() const { return m_frozen; }
    // While on, each session is closed right behind its login reply (a peer
    // that takes logins and drops them at once); the logins accepted so far
    // count either way.
    void setCloseAfterLogin(bool on) { m_closeAfterLogin = on; }
    bool closesAfterLogin() const { return m_closeAfterLogin; }
    void countLogin() { ++m_loginsAccepted; }
    quint64 loginsAccepted() const { return m_loginsAccepted; }
    PtzState ptzState(int channel) const { return m_ptz.value(channel); }
    ParamValue paramValue(quint32 id) const { return m_params.value(id); }
    // A value as given, past the parameter's checks (hostile records).
    void plantParamValue(quint32 id, const ParamValue &value) { m_params.setValue(id, value); }
    void refuseParamWrites(quint32 id, bool refused) { m_params.refuseWrites(id, refused); }
    // The last firmware image the device took whole, and the channels it
    // went to (0 for the device's own firmware).
    void setLastFirmware(const QByteArray &image, quint32 channelMask)
    {
        m_lastFirmware = image;
        m_lastFirmwareMask = channelMask;
    }
    const QByteArray &lastFirmware() const { return m_lastFirmware; }
    quint32 lastFirmwareMask() const { return m_lastFirmwareMask; }
    // Log entries at the device clock, as if the device had logged them.
    void addLogEntries(int count, quint8 mainType, quint16 code, const QByteArray &text);

    // LAN search and network change.
    QByteArray searchRecord() const;
    QByteArray challenge();
    quint32 netChange(const QByteArray &request, const QByteArray &nonce, const QByteArray &proof);

    QByteArray statusBlock() const;
    // The upgrade state the status blocks report (byte 332); -1: 1 when an
    // upgrade is configured as available, else 0.
    void setUpgradeState(int state) { m_upgradeState = state; }
    // Sends a status block to every subscribed session.
    void pushStatus();

    // Cameras of the fleet that a recorder reports as found on its network
    // (temporary parameter 310).
    struct Neighbour
    {
        QString name, model, mac, firmware;
        quint16 port = 0;
        bool poeFree = false;
        int poeChannel = -1; // the recorder's POE port it sits on; -1: none
    };
    void setNeighbours(const QList<Neighbour> &cameras) { m_neighbours = cameras; }

    // Live streams, recordings and media faults of the device (never null).
    MediaSource *mediaSource() const { return m_media.get(); }
    void setMediaSource(std::unique_ptr<MediaSource> source);

private:
    struct Ticket
    {
        QString user;
        quint32 kind = 0;
        qint64 expiresMs = 0;
    };
    struct LogEntry
    {
        QDateTime time;
        quint8 mainType = 0;
        quint16 code = 0;
        QByteArray detail; // from byte 16 of the record
    };
    void appendLog(quint8 mainType, quint16 code, const QByteArray &detail);

    TestMediaConfig mediaConfig() const;
    std::optional<DODivUserRecord> findUser(const QString &name) const;
    QString passwordOf(const DODivUserRecord &record) const;
    DeviceFacts facts() const;
    // The number of sessions it went to.
    int pushToSubscribed(quint32 type, const QByteArray &data);
    QByteArray alarmRecord(int channel, bool on) const;
    QByteArray channelStateRecords() const;
    QByteArray channelStatusRecords() const;
    QByteArray analyticsRules(quint32 type) const;
    QByteArray foundCameras() const;
    void refreshLiveParams();
    // The IP channels' state bytes follow the channels' states; a write of
    // them binds or frees channels.
    void syncIpChannelStates();
    void followIpChannelWrite(const QByteArray &elements);
    // A channel holds an analog input switched on or a camera, never both.
    bool bindsSwitchedOnAnalog(const QByteArray &elements) const;
    bool switchesOnBoundAnalog(const QByteArray &elements) const;
    // The channel and record reports follow the channels' states and names.
    void syncChannelStatusParams();
    // Parameter 324: the log as the condition last written as 580 selects it.
    QByteArray deviceLogList() const;
    bool startWeb();
    bool startSilentWeb();
    void alarmTick();
    void alarmTimeout();
    void startAlarmTimer();
    void reboot();
    void runUpgrade();

    DeviceConfig m_config;
    DeviceProfile m_profile;
    QHostAddress m_bind;
    QByteArray m_info;
    DeviceCertificate m_certificate;
    ParamStore m_params;
    quint16 m_port = 0;
    quint16 m_webPort = 0;
    bool m_running = false;
    bool m_frozen = false;
    bool m_closeAfterLogin = false;
    quint64 m_loginsAccepted = 0;
    QTcpServer *m_server = nullptr;
    QHttpServer *m_web = nullptr;
    QTcpServer *m_silentWeb = nullptr;
    QList<QPointer<DeviceSession>> m_sessions;
    std::shared_ptr<DeviceClock> m_clock = std::make_shared<DeviceClock>();
    QHash<quint32, QList<ReplyScript>> m_scripts;
    QList<QPair<quint32, QByteArray>> m_remoteLog; // newest last, at most RemoteLogSize
    QHash<int, PtzState> m_ptz;
    QList<bool> m_alarms[3]; // per kind and channel
    QList<bool> m_online;
    QList<bool> m_videoLoss;
    QList<quint32> m_channelKind;
    QList<quint32> m_abilities;
    QTimer *m_alarmTimer = nullptr;
    int m_alarmChannel = -1;
    // Ticks made since the period was set, against the clock of that period.
    QElapsedTimer m_alarmClock;
    qint64 m_alarmTicks = 0;
    quint64 m_alarmReportsSent = 0;
    QByteArray m_netNonce;
    qint64 m_netNonceTime = 0;
    int m_upgradePercent = -1;
    int m_upgradeState = -1;
    QList<Neighbour> m_neighbours;
    std::unique_ptr<MediaSource> m_media;
    QHash<QByteArray, Ticket> m_tickets;
    qint64 m_ticketLifeMs = 10000;
    quint64 m_ticketsRunOut = 0;
    QList<LogEntry> m_log;
    QByteArray m_lastFirmware;
    quint32 m_lastFirmwareMask = 0;
    bool m_upgrading = false;
};
