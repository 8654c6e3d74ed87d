/*
 * Turns clock times into half-hour slots of a day, and masks of such slots into decimal text and
 * back, with bit i standing for slot i.
 */
#include "lulocalrecordstrategytime.h"

int halfHourSlot(int hour, int minute)
{
    // 14:29 gives slot 28, 14:30 gives 29.
    return hour * 2 + (minute > 29 ? 1 : 0);
}

QString slotsToNumberString(const QBitArray &mask)
{
    quint64 sum = 0;
    // A shorter mask is read to its end; a longer one is cut at SlotCount.
    for (int i = qMin(int(mask.size()), LULocalRecordStrategyTime::SlotCount) - 1; i >= 0; --i) {
        if (mask.testBit(i))
            sum |= quint64(1) << i;
    }
    return QString::number(sum);
}

QBitArray numberToSlots(const QVariant &stored, bool *ok)
{
    QBitArray mask(LULocalRecordStrategyTime::SlotCount);
    bool number = false;
    const quint64 value = stored.toString().trimmed().toULongLong(&number);
    if (ok)
        *ok = number;
    if (!number)
        return mask;
    for (int i = 0; i < LULocalRecordStrategyTime::SlotCount; ++i)
        mask.setBit(i, (value >> i) & 1);
    return mask;
}
