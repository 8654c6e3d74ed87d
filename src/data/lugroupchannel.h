#pragma once

#include "device/ludevice.h"
#include "device/lumodel_base.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

class LUDevice;
class LUGroupDevice;
class LULocalRecordStrategy;

// A channel node of the group tree: one TGroupChannel row, bound to the
// device that physically carries the channel.
class LUGroupChannel : public LUModel_Base
{
    Q_OBJECT
public:
    // Live-view and playback states of a channel.
    enum State { Offline = 0, Idle = 1, Open = 2, OfflineWaiting = 3 };
    static constexpr quint16 ZeroChannelNo = 200;

    explicit LUGroupChannel(QObject *parent);
    LUGroupChannel(const QString &name, quint16 no, qint64 groupDeviceId, quint16 order,
                   QObject *parent);
    // A channel of the local playback tree.
    LUGroupChannel(const QString &name, int id, LUGroupDevice *parent);
    ~LUGroupChannel() override;

    bool setChecked(char state) override;

    int previewState() const { return m_previewState; }
    int status() const { return m_previewState; }
    void setPreviewState(int state, bool refresh);
    int playbackState() const { return m_playbackState; }
    void setPlaybackState(int state, bool refresh);
    // Both states from a device login state (0 online, 1 offline, 2 connecting).
    void applyLoginState(int code);
    void emitLoginSuccess();

    // The group device the channel hangs under, null while it has none.
    LUGroupDevice *groupDevice() const;
    // The device whose channel this is in the tree: the virtual device for
    // a channel of a virtual device, else the real one.
    LUDevice *ownerDevice() const;

    qint64 ID = -1;
    QString Name;
    qint64 GroupDeviceID = -1;
    quint16 NO = 0;
    quint16 StreamType = 2;
    quint16 StreamContent = 1;
    quint16 StreamProtocol = 1;
    quint16 OrderNum = 0;
    LULocalRecordStrategy *recordStrategy = nullptr;
    qint64 alarmStrategyID = -1;
    // Whether the alarm strategy changed since the channel's last alarm:
    // 1 ticked onto a strategy (the alarm list reads its configurations
    // again), -1 unticked or its strategy removed, 0 unchanged.
    int alarmStrategyChanged = 0;
    // Not owned; null by itself once the device is deleted.
    QPointer<LUDevice> realDevice;
    QDateTime recordTime;
    bool onEmap = false;
    QPointer<LUDevice> virtualDevice;
    qint64 VirtualChID = 0;
    bool isVirtual = false;
    bool IsChecked = false;
    bool IsStart = false;
    bool analysis566 = false;
    bool analysis568 = false;

signals:
    void checkStateChange();
    void LoginSuccess(QList<LUGroupChannel *> channels);

private:
    void refreshRow();

    int m_previewState = Offline;
    int m_playbackState = Offline;
};
