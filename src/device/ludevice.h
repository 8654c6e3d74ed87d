#pragma once

#include "device/lumodel_base.h"

#include <QByteArray>
#include <QList>
#include <QString>

class LUVirtualChannel;

// The connection object of one configured device (one TDevice row), or of a
// device found on the LAN. Holds the row's columns, the login state and what
// the device reported about itself.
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
    static constexpr quint8 ChannelConnected = 2;
    // Alarm bits are kept for channels 0 to 63 only.
    static constexpr int AlarmChannelCount = 64;

    explicit LUDevice(QObject *parent = nullptr);
    ~LUDevice() override;

    // Copies the connection parameters, the login state, the connection
    // handle, the channel records, the capability block and (as separate
    // objects) the virtual channels. Neither the ID nor the password mark.
    LUDevice &operator=(const LUDevice &other);

    // TDevice columns.
    qint64 ID = -1;
    QString Name;
    QString Address;
    QString DeviceID; // cloud or P2P ID; empty when reached by address and port
    int IDType = 0;
    quint16 Port = 0;
    QString User;
    QString Password;
    quint32 ChannelNum = 0;
    bool IsVirtualDevice = false;
    int FactoryType = 0;

    QString secondAddress; // from a LAN search record
    bool askNewPassword = false;
    quint8 deviceType = 0; // 3 and 6: recorders reporting each channel's connection
    quint8 analogChannelNum = 0;
    quint8 zeroChannel = 0;    // non-zero: the last channel is the zero channel
    QByteArray channelRecords; // ChannelRecordSize bytes per channel number, or empty
    // Channels from 32 up: per right kind 256 bits (word k / 32, bit k % 32).
    quint32 extendedRights[4][8] = {};

    bool hasChannelRecords() const { return !channelRecords.isEmpty(); }
    // Connection state byte of a channel's record, -1 when there is none.
    int channelConnectState(int channelNo) const;
    void setChannelConnectState(int channelNo, quint8 state);
    // Whether channel channelNo (32 and up) is set in the extended mask of kind.
    bool hasExtendedRight(int kind, int channelNo) const;

    // Cached alarm bits of one channel (1, 2, 4 by alarm kind); channels
    // outside 0..63 have none and are never written.
    int alarmBits(int channelNo) const;
    void setAlarmBits(int channelNo, int bits);

    void login();
    // reason: 0 the device is changed, 1 it is deleted.
    void logout(int reason);
    // Announces the deletion so that tree nodes let go of the device first.
    void requestDestroy();

    int getLoginState() const { return m_loginState; }
    void setLoginState(int state);
    void clearSession();
    void *getSession() const { return m_session; }

    // The 40-byte capability block, never null.
    const unsigned char *getAbility() const { return m_ability; }
    unsigned char *ability() { return m_ability; }
    // Reads the device information; 0 on success.
    int queryDevInfo(void *session);

    LUVirtualChannel *findVirtualChannel(qint64 virtualChannelId) const;
    void closeVirtualChannelViews(qint64 virtualChannelId, int reason);
    void renumberVirtualChannels();
    // Takes ownership of the channels read for this virtual device; its
    // channel count becomes theirs.
    void setVirtualChannels(const QList<LUVirtualChannel *> &channels);
    QList<LUVirtualChannel *> virtualChannels() const { return m_virtualChannels; }
    // Takes ownership of the channel.
    void appendVirtualChannel(LUVirtualChannel *channel);

signals:
    // A new channel count was stored (-2 for one device kind).
    void updataChannelNum(int count);

private:
    void clearVirtualChannels();

    int m_loginState = Offline;
    void *m_session = nullptr;
    void *m_talkHandle = nullptr;
    unsigned char m_ability[AbilitySize] = {};
    int m_alarmBits[AlarmChannelCount] = {};
    QList<LUVirtualChannel *> m_virtualChannels;
};
