/*
 * Maps alarm kinds to sound bits and copies the settings of one alarm record into another.
 */
#include "lualarmconfig.h"

LUAlarmConfig::LUAlarmConfig(QObject *parent) : QObject(parent) {}

LUAlarmConfig::LUAlarmConfig(qint64 strategyId, QObject *parent)
    : QObject(parent), StrategyID(strategyId), SoundFilePath(QStringLiteral(""))
{
}

int LUAlarmConfig::soundBitOf(int alarmType)
{
    // The bits do not follow from the kind's number: IoInput is 1 but has bit 4.
    switch (alarmType) {
    case Motion:
        return 1;
    case IoInput:
        return 4;
    case VideoLoss:
        return 2;
    default:
        return 0;
    }
}

void LUAlarmConfig::copyValuesFrom(const LUAlarmConfig &other)
{
    // ID is left out so the target keeps its own row. A new stored field must be added here, or
    // saveConfigs leaves its old value in memory.
    StrategyID = other.StrategyID;
    AlarmType = other.AlarmType;
    TriggerCapture = other.TriggerCapture;
    CapturePicCount = other.CapturePicCount;
    TriggerRecord = other.TriggerRecord;
    TriggerRecordTime = other.TriggerRecordTime;
    TriggerPopup = other.TriggerPopup;
    TriggerPopupTime = other.TriggerPopupTime;
    TriggerSound = other.TriggerSound;
    SoundFilePath = other.SoundFilePath;
}
