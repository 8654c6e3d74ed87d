#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>

class LUDevice;
class LUGroupChannel;

// Runs the scheduled local records. Its mutex is the schedule lock, which
// guards the operator's lists of channels; the group tree holds it while it
// takes channel nodes out.
class LULocalRecordOperator : public QObject
{
    Q_OBJECT
public:
    static LULocalRecordOperator *instance();

    // Stops the channel's record; keeps its IsChecked and IsStart.
    void stopRecording(LUGroupChannel *channel);
    // Stops the channel's record, clears IsChecked and IsStart and forgets
    // its status. The caller holds the operator's mutex.
    void removeChannel(LUGroupChannel *channel);
    // Emits the status of a channel (the group model passes 2 when it
    // assigns a channel to a strategy).
    void reportStatus(LUGroupChannel *channel, int code);
    void dropDeviceStreams(LUDevice *device);
    void stopDeviceRecords(LUDevice *device);
    void stopVirtualChannelRecords(qint64 virtualChannelId);

    // The last status reported for the channel, -1 when none.
    int status(LUGroupChannel *channel) const;

    // The schedule lock (LURecordScheModelManager::mutex), which the group
    // tree takes without knowing the operator.
    QRecursiveMutex &mutex;

signals:
    void recordStatusChanged(LUGroupChannel *channel, int code);

public slots:
    void StopRecordForMOdifyDev();

private:
    LULocalRecordOperator();

    mutable QMutex m_statusLock;
    QHash<LUGroupChannel *, int> m_status;
};
