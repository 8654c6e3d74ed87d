#pragma once

#include "core/serviceslot.h"
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVector>

class LUDevice;
class LUGroupChannel;
class LUGroupDevice;
class QStandardItem;
class QStandardItemModel;

// One alarm report of one channel, as listed in the status bar.
class Model_Alarm : public QObject
{
    Q_OBJECT
public:
    enum Kind { Motion = 0, AlarmInput = 1, VideoLoss = 2 };

    Model_Alarm(LUGroupDevice *groupDevice, int channelNo, int kind, int status,
                QObject *parent = nullptr);

    QString typeText() const;
    // The eight new items of the alarm's row in the alarm table.
    QList<QStandardItem *> tableRow();

    quint64 sequence = 0;
    QString groupName;
    QString deviceName;
    QString channelName;
    QDateTime time;
    int kind = 0;
    QString stateText;
    bool valid = false;
    int state = 0;
    QString capturePath;
    QString recordPath;
    LUGroupChannel *channel = nullptr;
};

// The alarm list: the alarms of this run, newest on top of the table the
// status bar shows. Alarm linkage (records, captures, popups, map) is
// started per channel from here once the alarm configuration exists.
class Model_Alarms : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxAlarms = 500;
    static constexpr int ColumnCount = 8;
    static constexpr int CaptureColumn = 6;
    static constexpr int RecordColumn = 7;
    // Item data role of column 0 that carries the row's Model_Alarm.
    static constexpr int AlarmRole = Qt::UserRole + 1;

    explicit Model_Alarms(QObject *parent = nullptr);

    // An alarm of a group device's channel (its number in the channel
    // nodes); status 1 starts an alarm, 0 ends it.
    void addAlarm(LUGroupDevice *groupDevice, int channelNo, int kind, int status = 1);
    const QList<Model_Alarm *> &alarms() const { return m_alarms; }
    QStandardItemModel *table() const { return m_table; }

    // The kinds that get a row; the table is rebuilt from the list.
    void setShownAlarmTypes(const QVector<int> &kinds);
    QVector<int> shownAlarmTypes() const { return m_shown; }
    void rebuildTable();
    void clearAll();

    // Ends the linkage (record timer, popup) of every channel; the client
    // calls it as it closes.
    void stopAllAlarmProcesses();
    void stopChannelAlarmProcess(LUGroupChannel *channel);
    void stopDeviceAlarmProcesses(LUDevice *device);
    void stopVirtualChannelAlarmProcesses(qint64 virtualChannelId);

signals:
    void sendAlarmInfoForEmap(Model_Alarm *alarm, LUGroupChannel *channel);
    void clearAllAlarmForEmap();

private:
    QList<Model_Alarm *> m_alarms; // oldest first
    QStandardItemModel *m_table = nullptr;
    QVector<int> m_shown{Model_Alarm::Motion, Model_Alarm::AlarmInput, Model_Alarm::VideoLoss};
};

namespace Service {
inline Model_Alarms *getAlarmsModel()
{
    return ServiceSlot<Model_Alarms>::instance;
}
} // namespace Service
