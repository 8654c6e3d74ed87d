#pragma once

// The recordings of an emulated device: for each channel and each day of a
// span, the records it holds, generated from a seed. Days are generated on
// demand and depend only on (seed, channel, date), so the index needs no
// memory and another process with the same seed sees the same records.

#include <QDate>
#include <QList>

class RecordIndex
{
public:
    // A record on the day, in device time: it never crosses midnight and
    // lasts whole seconds.
    struct Span
    {
        int startSecond = 0; // of the day
        int seconds = 0;
        quint32 type = 1;
        bool operator==(const Span &) const = default;
    };

    RecordIndex(quint64 seed, int channels, QDate lastDay, int days);

    QDate firstDay() const { return m_lastDay.addDays(1 - m_days); }
    QDate lastDay() const { return m_lastDay; }
    int channels() const { return m_channels; }

    // Records of the channel on the day, in time order, none overlapping;
    // empty outside the span or for a channel the device does not have.
    QList<Span> day(int channel, QDate date) const;

private:
    quint64 m_seed;
    int m_channels;
    QDate m_lastDay;
    int m_days;
};
