#pragma once

#include <QObject>
#include <QString>

// What the client does for one alarm kind on the channels of one strategy:
// one TAlarmConfig row.
class LUAlarmConfig : public QObject
{
    Q_OBJECT
public:
    // The alarm kinds, as the alarm list and the AlarmType column number them.
    enum Kind { Motion = 0, IoInput = 1, VideoLoss = 2 };
    static constexpr int KindCount = 3;

    explicit LUAlarmConfig(QObject *parent = nullptr);
    explicit LUAlarmConfig(qint64 strategyId, QObject *parent = nullptr);

    // The bit of a kind in a channel's alarm sound mask (1, 4, 2 in kind
    // order), 0 for any other value.
    static int soundBitOf(int alarmType);
    // Every stored value but the row's ID: what Save hands to the records.
    void copyValuesFrom(const LUAlarmConfig &other);

    qint64 ID = -1;
    qint64 StrategyID = 0;
    int AlarmType = Motion;
    bool TriggerCapture = false;
    // Carried unchanged: nothing in the client depends on it.
    int CapturePicCount = 0;
    bool TriggerRecord = false;
    int TriggerRecordTime = 1;
    bool TriggerPopup = false;
    int TriggerPopupTime = 1;
    bool TriggerSound = false;
    // Carried unchanged: the sound that plays comes from the settings.
    QString SoundFilePath;
};
