#pragma once

#include "device/ludevice.h"
#include "device/lumodel_base.h"

#include <QList>
#include <QPointer>
#include <QString>

class LUDevice;
class LUGroup;
class LUGroupChannel;

// A device placed in a group: one TGroupDevice row. Points to the LUDevice
// it stands for (the virtual device for a virtual one) without owning it;
// owns its channel nodes.
class LUGroupDevice : public LUModel_Base
{
    Q_OBJECT
public:
    enum ConflictKind { ChannelSameNo = 2, ChannelSameName = 3, ChannelSameVirtualChannel = 4 };

    explicit LUGroupDevice(QObject *parent);
    // A new node for a device placed in a group; the group is its parent.
    LUGroupDevice(LUDevice *device, quint16 order, LUGroup *group);
    // A node of the local playback tree.
    LUGroupDevice(const QString &name, int id, LUGroup *group);
    ~LUGroupDevice() override;

    bool setChecked(char state) override;

    QList<LUGroupChannel *> &channels() { return m_channels; }
    const QList<LUGroupChannel *> &channels() const { return m_channels; }
    LUDevice *device() const { return m_device.data(); }
    void setDevice(LUDevice *device);
    // Announced when it changes, so the subscriptions can be kept.
    void setAlarmEnabled(bool enabled);
    void *session() const;
    // 0 online, 1 offline, 2 connecting; 2 without a device.
    int loginState() const;
    bool hasDeviceChannelRight(int kind, const LUGroupChannel *channel) const;
    // One alarm report of the channel numbered channelNo: kind 0 motion, 1
    // input, 2 video loss; status 1 starts it, 0 ends it.
    void reportAlarm(int channelNo, int kind, int status);
    // Only the alarm log's entry of such a report, at its arrival time (ms
    // since the epoch): a repeat that the alarm list merged into one that
    // waits is still logged.
    void logAlarm(int channelNo, int kind, int status, qint64 arrivedMs) const;

    // Rebuilds the channels from the database.
    void loadChannels();
    // Takes the loaded channels as this node's own and binds them to their
    // devices.
    void adoptChannels(const QList<LUGroupChannel *> &loaded);
    // Appends or inserts a new channel and wires its check state upward.
    void insertChannel(int row, LUGroupChannel *channel);
    // 1 same NO, 2 same name, 3 same virtual channel (by kind); 0 none. The
    // candidate's own entry is skipped.
    int findChannelConflict(const LUGroupChannel *candidate, int kind) const;
    // Lets go of every channel (see LUGroupsModel::releaseChannel) and
    // deletes them; the rows go with the group device's row. Returns the
    // channels' IDs.
    QList<int> removeAllChannels();
    int indexOfVirtualChannel(qint64 virtualChannelId) const;
    bool containsChannel(const LUDevice *device) const;
    LUGroupDevice *previousSibling() const;
    LUGroup *group() const;

    int setAnalysisSupport(quint16 code);
    void setChannelAnalysis(const LUDevice *device, quint16 code);

    void updateChannelStates();
    // bitmap: channel k online when bit k % 32 of word k / 32 is set.
    void updateChannelOnline(const quint32 *bitmap, int words);
    void updateChannelState(int position, int report);
    void updateFromDevice(LUDevice *device);
    void updateChannelsOfDevice(LUDevice *device, int channelNo, int online);

    qint64 ID = -1;
    QString Name;
    qint64 DeviceID = -1;
    qint64 GroupID = -1;
    quint16 OrderNum = 0;
    int recordCheckState = 0;
    LUGroup *ownerGroup = nullptr;
    bool alarmEnabled = false;
    bool isVirtual = false;

signals:
    void checkStateChange();

public slots:
    void channelcheckStateChangeresponse();
    void destoryResponse();

private slots:
    // A device that carries channels of this node is being deleted.
    void deviceGoing(QObject *device);

private:
    void watchDevice(LUDevice *device);
    void refreshInModel();

    QPointer<LUDevice> m_device;
    QList<LUGroupChannel *> m_channels;
};
