#pragma once

#include <QBitArray>
#include <QString>
#include <QVariant>

// The half hours of one weekday that a strategy records: slot i covers the
// minutes 30 i to 30 i + 29 of the day.
struct LULocalRecordStrategyTime
{
    static constexpr int SlotCount = 48;

    qint64 ID = -1;
    // 0 every day, 1 Monday ... 7 Sunday (QDate::dayOfWeek).
    int weekDay = 0;
    QBitArray NomalRecord{SlotCount};
    // Kept and written back as loaded; nothing evaluates them.
    QBitArray MotionRecord{SlotCount};
    QBitArray AlarmRecord{SlotCount};
    qint64 StrategyID = -1;
};

// The slot of a clock time.
int halfHourSlot(int hour, int minute);
// The stored form of a mask: the unsigned decimal sum of 2^i over set slots.
QString slotsToNumberString(const QBitArray &mask);
// A stored mask back; bits above slot 47 are ignored, a value that is not
// a number gives no slot and *ok false.
QBitArray numberToSlots(const QVariant &stored, bool *ok = nullptr);
