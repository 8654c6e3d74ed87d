#pragma once

#include "device/lumodel_base.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QVector>

class LUInAnalysis;
class LUVirtualChannel;
class QLUFactory;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
struct PeaArea;
struct PeaLine;
struct OscArea;

// The connection object of one configured device (one TDevice row), or of a
// device found on the LAN. Holds the row's columns, logs the device in and
// out through the facade, and turns what the device library reports for
// that login (connection codes, alarms, status, play notices) into its own
// state and into the notices of DeviceEvents.
class LUDevice : public LUModel_Base
{
    Q_OBJECT
public:
    enum LoginState { Online = 0, Offline = 1, Connecting = 2 };
    enum RightKind { RightLiveView = 0, RightPlayback = 1, RightPtz = 2, RightFourth = 3 };

    static constexpr int AbilitySize = 40;
    // Per-channel connection records of recorders that report them.
    static constexpr int ChannelRecordSize = 48;
    static constexpr int ChannelRecordStateOffset = 28;
    static constexpr int ChannelRecordVideoLossOffset = 33;
    static constexpr int ChannelRecordCapabilityOffset = 44;
    // Bits of a channel record's capability word: the streams it has and
    // what it can be asked to do.
    enum ChannelCapability : quint32 {
        HasMainStream = 0x1,
        HasSubStream = 0x2,
        HasThirdStream = 0x4, // the mobile stream
        HasColour = 0x10,
        HasPtz = 0x400,
    };
    static constexpr quint8 ChannelConnected = 2;
    static constexpr int StatusRecordSize = 32;
    // Alarm bits are kept for channels 0 to 63 only.
    static constexpr int AlarmChannelCount = 64;
    static constexpr int DefaultMaxVirtualChannels = 64;
    static constexpr int MediaPortTimeoutMs = 5000;

    explicit LUDevice(QObject *parent = nullptr);
    LUDevice(const LUDevice &other);
    ~LUDevice() override;

    // Copies the connection parameters, the login state, the session, the
    // channel records, the capability block and (as separate objects) the
    // virtual channels. A copy shares the session without owning it: its
    // logout, login or deletion only lets go of it. The session belongs to
    // the object that logged in (the one its reports reach), which logs it
    // out when it is deleted; one it owned before the assignment is logged
    // out unless the other shares it. The information block, status
    // records, alarm masks and what the last login reported are not copied.
    LUDevice &operator=(const LUDevice &other);

    // TDevice columns.
    qint64 ID = -1;
    QString Name;
    QString Address;
    QString DeviceID; // cloud or P2P ID; empty when reached by address and port
    int IDType = 0;   // 1: a P2P ID logged in through a P2P server
    quint16 Port = 0;
    QString User;
    QString Password;
    quint32 ChannelNum = 0;
    bool IsVirtualDevice = false;
    int FactoryType = 0;

    QString secondAddress; // from a LAN search record
    QString p2pServer;     // chosen at the first P2P login, then kept
    bool talkSupport = false;
    // The device must get a new password: its channels open nowhere.
    bool askNewPassword = false;
    quint8 deviceType = 0; // 3 and 6: recorders reporting each channel's connection
    quint8 analogChannelNum = 0;
    quint8 zeroChannel = 0;    // non-zero: the last channel is the zero channel
    QByteArray channelRecords; // ChannelRecordSize bytes per channel number, or empty
    QByteArray statusRecords;  // StatusRecordSize bytes per channel number, or empty
    QByteArray devInfo;        // the information block of the last login, or empty
    bool infoFlagA = false;
    bool infoFlagB = false;
    bool extraStatus = false; // commands 612 and 613 go out after login
    bool ftpUpgrade = false;
    bool relayMode = false;
    QString lastError;
    int sdCardPage = -1;
    bool chineseUi = false;
    int maxVirtualChannels = DefaultMaxVirtualChannels;
    int mediaPortTimeoutMs = MediaPortTimeoutMs;
    int lastUpgradeProgress = -1;
    // The online upgrade page that last asked the device whether new
    // firmware is available: under edition flag 18 the upgrade state of
    // later status reports goes to its showUpgradeState(int).
    QPointer<QObject> upgradeChecker;
    QString editedName;
    // What the virtual-device dialog decided for a stored virtual device,
    // left for the step that applies the dialog: delete it, or rename it to
    // pendingName.
    bool deleteMark = false;
    bool renameMark = false;
    QString pendingName;
    // Channels from 32 up: per right kind 256 bits (word k / 32, bit k % 32).
    quint32 extendedRights[4][8] = {};

    bool hasChannelRecords() const { return !channelRecords.isEmpty(); }
    // The whole record of the channel was reported.
    bool hasChannelRecord(int channelNo) const
    {
        return channelNo >= 0 && qsizetype(channelNo + 1) * ChannelRecordSize <= channelRecords.size();
    }
    // Connection state byte of a channel's record, -1 when there is none.
    int channelConnectState(int channelNo) const;
    void setChannelConnectState(int channelNo, quint8 state);
    // Whether channel channelNo (32 and up) is set in the extended mask of kind.
    bool hasExtendedRight(int kind, int channelNo) const;
    // Video-loss flag of a channel's record; nothing without records.
    void setChannelVideoLoss(int channelNo, bool lost);
    // Whether a channel's record reports video loss; false without one.
    bool channelVideoLost(int channelNo) const;
    // The capability word (ChannelCapability bits) of a channel's record,
    // 0 when the record lies beyond what the device reported.
    quint32 channelCapability(int channelNo) const;

    // Cached alarm sound bits of one channel (bit 0 motion, 1 video loss,
    // 2 alarm input); channels outside 0..63 have none and are never written.
    // While the alarm notices of a report go out: when the library handed
    // the report over (ms since the epoch); 0 otherwise.
    qint64 reportArrivedMs() const { return m_reportArrivedMs; }
    int alarmBits(int channelNo) const;
    void setAlarmBits(int channelNo, int bits);

    void login();
    // rowKept: the device list keeps its row as it is (the caller refreshes it).
    void logout(bool rowKept = false);
    // Announces the deletion so that tree nodes let go of the device first.
    void requestDestroy();

    int getLoginState() const { return m_loginState; }
    // Logins this object has seen succeed: what was asked of one login
    // tells by it whether the device has logged in again since.
    quint32 loginCount() const { return m_loginCount; }
    // Language text of a login state; empty for an unknown state.
    static QString stateText(int state);
    void setLoginState(int state);
    // Lets go of the session (and the talk handle) without the notices of
    // logout(); one this object owns is logged out.
    void clearSession();
    // Applies editedName: the TDevice row and the group tree take it; Name
    // stays as it was when the row cannot be written.
    void commitName();
    // Has the channel count stored in the TDevice row (a moment later, with
    // others); only a stored row announces the count.
    void saveChannelNum();
    // The row holds the count: updataChannelNum(announcement).
    void channelNumStored(int announcement);
    QLUFactory *getSession() const { return m_session; }
    // The user value every report of the current login carries: its serial
    // number, 0 while there is none. A report that carries another is of a
    // session this object has let go of (and perhaps of one the library
    // freed and allocated again at the same address) and is dropped.
    qintptr sessionSerial() const { return m_sessionSerial; }
    void *talkHandle() const { return m_talkHandle; }
    void setTalkHandle(void *handle) { m_talkHandle = handle; }

    // The 40-byte capability block, never null.
    const unsigned char *getAbility() const { return m_ability; }
    unsigned char *ability() { return m_ability; }
    // Reads the device information into buffer (DevInfo::Size bytes) and
    // takes talk support and the capability block from it; 0 on success.
    int queryDevInfo(QLUFactory *session, QByteArray &buffer);
    int queryDevInfo(QLUFactory *session);
    // The identification text of the information block (never beyond its field).
    QByteArray idText() const;

    // Asks the device for status reports; first: right after the login.
    void subscribeStatusReport(bool first);
    // Asks for the network parameters without waiting; their answer names
    // the web port, which is then asked for the media-port page.
    void probeMediaPort();
    // The media-port page's answer; false when it is not well formed.
    bool applyMediaPortReply(const QByteArray &body);

    // Copies of the analytics overlay of a channel; false when the channel
    // has none. Safe from the players' drawing threads.
    bool getPeaRules(int channel, QVector<PeaLine> &lines, QVector<PeaArea> &areas) const;
    bool getOscRules(int channel, QVector<OscArea> &areas) const;

    // Refusals of addVirtualChannels; any other result is the number added.
    enum AddVirtualRefusal {
        NoRealDevice = -1, // or a channel number the real device does not have
        VirtualListFull = -2,
        AllChannelsPresent = -3,
        ChannelPresent = -4,
    };

    LUVirtualChannel *findVirtualChannel(qint64 virtualChannelId) const;
    LUVirtualChannel *virtualChannelAt(int index) const;
    void closeVirtualChannelViews(qint64 virtualChannelId, int reason = 0);
    void renumberVirtualChannels();
    // Takes ownership of the channels read for this virtual device; its
    // channel count becomes theirs.
    void setVirtualChannels(const QList<LUVirtualChannel *> &channels);
    QList<LUVirtualChannel *> virtualChannels() const { return m_virtualChannels; }
    // Takes ownership of the channel.
    void appendVirtualChannel(LUVirtualChannel *channel);
    // Replaces the list with the stored rows of this virtual device.
    void loadVirtualChannels();
    // Appends channel of real (-1: every channel of real not held yet, in
    // increasing number, until the list is full). Returns the number added
    // or an AddVirtualRefusal; the new entries are appended to *added.
    int addVirtualChannels(LUDevice *real, int channel,
                           QList<LUVirtualChannel *> *added = nullptr);
    // Both do nothing for an index out of range.
    void removeVirtualChannel(int index);
    void markVirtualChannel(int index, bool on);
    // Deletes the marked channels from the database, the group tree and
    // this list; a channel whose row stays keeps its entry, unmarked.
    void removeMarkedVirtualChannels();
    // Takes over the channel list of an edited copy of this device: new
    // entries are stored and move here at their positions (the copy lets
    // go of them), kept ones get their new position stored.
    void saveVirtualChannels(LUDevice *edited);

signals:
    // A new channel count was stored (-2 when it went up).
    void updataChannelNum(int count);
    // true on a successful login, false whenever the device goes to connecting.
    void loginSuccessful(bool online);
    void devVideolossState(int channel, bool lost);
    // The media-port probe ended; answered: a well-formed page came.
    void mediaPortProbed(bool answered);

public slots:
    void LoginTimeOut();
    void replyFinished(QNetworkReply *reply);

protected:
    void customEvent(QEvent *event) override;

private:
    friend class LUDeviceTestAccess;

    QLUFactory *createLoginSession();
    // Whether a library report reached this object from its current login.
    bool ofCurrentSession(const QEvent *event) const;
    // Ends the talk and logs the session out when this object owns it,
    // then forgets both.
    void releaseSession();
    // releaseSession, and forgets what the login reported.
    void closeSession();
    void applyDeviceInfo();
    void setConnecting();
    void toastFailure(const QString &text);

    void handleConnectCode(int code);
    void handleLoginSucceeded();
    // The session's connection was lost; the library reconnects it.
    void handleConnectionLost();
    // A session was lost right behind its login, before it held.
    void noteClosedBehindLogin();
    void handleLoginFailed(int textId, bool always);
    // The device turned this login down for a reason (its text follows the
    // device name): shown as the device's error, and kept as what the
    // library's giving up is told as.
    void noteRefusal(const QString &reason);
    void handleLoginGivenUp();
    void handleData(int type, const QByteArray &payload);
    void handleChannelState(const QByteArray &payload);
    void handleUpgradeProgress(const QByteArray &payload);
    void handleStatusBlock(const QByteArray &payload);
    void handleChannelRecords(const QByteArray &payload);
    void handleStatusRecords(const QByteArray &payload);
    void applyAnalysis(int channel, bool found, const QVector<PeaLine> *lines,
                       const QVector<PeaArea> *areas, const QVector<OscArea> *oscAreas);
    void parsePeaRules(const QByteArray &payload);
    void parseOscRules(const QByteArray &payload);
    void clearAnalysis();
    void clearVirtualChannels();
    // The answer to probeMediaPort's question (record empty when none came).
    void networkParamsAnswered(int paramId, const QByteArray &record);
    // Forgets the page asked for, which then reports nothing.
    void dropProbeReply();
    // Fetches the page now, or when one of the pages in flight is done.
    void queueProbe(const QNetworkRequest &get);
    void startProbe(const QNetworkRequest &get);
    static void startWaitingProbes();

    // Texts of the device's error while the library keeps trying.
    static constexpr int UnreachableText = 95070;
    static constexpr int ClosedBehindLoginText = 95071;
    // How long a session stays online before a device that closed sessions
    // right behind their login counts as behaving again (as the library's
    // reconnection pacing counts it).
    static constexpr int HeldMs = 5000;

    int m_loginState = Offline;
    quint32 m_loginCount = 0;
    QLUFactory *m_session = nullptr;
    // m_session was made by this object's login: only this object logs it
    // out. Copies share the pointer without it.
    bool m_ownsSession = false;
    qintptr m_sessionSerial = 0;
    void *m_talkHandle = nullptr;
    bool m_reportFailure = false;
    // Why the device turned down the current series of attempts, empty
    // while none reached it: a login given up then could not reach it.
    QString m_refusal;
    // The device closed a session right behind its login reply, and no
    // session has held since (stayed online HeldMs).
    bool m_closedBehindLogin = false;
    unsigned char m_ability[AbilitySize] = {};
    int m_alarmBits[AlarmChannelCount] = {};
    QList<LUVirtualChannel *> m_virtualChannels;
    QHash<int, LUInAnalysis *> m_analysis;
    mutable QMutex m_analysisMutex;
    QTimer *m_loginTimer = nullptr;
    // Runs while the device is online; once it has run out the session held,
    // and a later close right behind a login is news again.
    QTimer *m_heldTimer = nullptr;
    // The network parameters were asked for on the session in use.
    bool m_networkAsked = false;
    // While an alarm report is handled: when it came from the library.
    qint64 m_reportArrivedMs = 0;
    QPointer<QNetworkReply> m_probeReply;
};
