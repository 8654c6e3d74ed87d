/*
 * Converts between times of a day and pixels on a zoomable ruler, and lays out a row's records as
 * bars. The view is a start time, a range of divisions and a pixel offset from dragging; zooming,
 * stepping and dragging must move the start and the range together. viewBaseSeconds joins start
 * and offset into the time at the left edge, on which timeAt and xOfTime both rest. layoutRowBars
 * then places records through xOfTime.
 */
#include "playback/rulerscale.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int MinutesPerDivision[RulerScale::LevelCount] = {120, 60, 30, 15, 10, 5};
constexpr int SecondsPerDay = 86400;
} // namespace

void RulerScale::setWidth(int width)
{
    m_width = width;
    const int usable = std::max(0, width - 2 * LabelWidth);
    // Divisions get whole pixels and the remainder widens the right margin. A narrow widget gives
    // 0 here, which the later divisions have to guard against.
    m_ppd = usable / Divisions;
    m_rightMargin = LabelWidth + usable % Divisions;
}

int RulerScale::minutesPerDivision() const
{
    return MinutesPerDivision[m_level];
}

// A higher level means fewer minutes per division, so this shortens the span shown.
void RulerScale::zoomOut()
{
    setLevel(m_level + 1);
}

void RulerScale::zoomIn()
{
    setLevel(m_level - 1);
}

void RulerScale::setLevel(int level)
{
    m_level = std::clamp(level, 0, LevelCount - 1);
    applyZoomLevel();
}

void RulerScale::applyZoomLevel()
{
    const int s = minutesPerDivision();
    const int days = divisionsPerDay();
    const int m = start().hour() * 60 + start().minute();
    // If the view still fits into the day, the start is rounded down to a division: at 15 minutes,
    // 02:10 gives division 8 and 02:00. Otherwise the view is pushed back to end at midnight.
    if (m + Divisions * s <= 1440) {
        m_first = m / s;
        m_end = m_first + Divisions;
        m_start = QTime(m / 60, s * ((m % 60) / s));
    } else {
        m_end = days;
        m_first = days - Divisions;
        const int startMinutes = 1440 - Divisions * s;
        m_start = QTime(startMinutes / 60, startMinutes % 60);
    }
    m_offset = 0;
}

void RulerScale::moveStart(int minutes)
{
    const int m = start().hour() * 60 + start().minute() + minutes;
    // The clamp is needed because QTime wraps around at midnight.
    m_start = QTime(0, 0).addSecs(qint64(std::clamp(m, 0, 1439)) * 60);
}

void RulerScale::stepEarlier()
{
    if (m_first <= 0)
        return;
    moveStart(-minutesPerDivision());
    --m_first;
    --m_end;
    m_offset = m_ppd ? m_offset % m_ppd : 0;
}

void RulerScale::stepLater()
{
    if (m_end >= divisionsPerDay())
        return;
    moveStart(minutesPerDivision());
    ++m_first;
    ++m_end;
    m_offset = m_ppd ? m_offset % m_ppd : 0;
}

bool RulerScale::drag(int dx)
{
    if (m_level == 0 || m_ppd <= 0)
        return false;
    const int r = m_offset + dx;
    if (dx > 0) {
        // With 50 pixels per division and offset 30, a drag of 30 makes 60: the view moves one
        // division earlier and keeps offset 10.
        if (r > m_ppd && m_first > 0) {
            moveStart(-minutesPerDivision());
            --m_first;
            --m_end;
            m_offset = r % m_ppd;
        } else if (m_first == 0) {
            m_offset = 0;
        } else {
            m_offset = r;
        }
        // True reports that the view has reached the end of the day it was dragged towards.
        return m_first == 0 && m_offset == 0;
    }
    if (r >= 0) {
        m_offset = r;
    } else if (m_end < divisionsPerDay()) {
        moveStart(minutesPerDivision());
        ++m_first;
        ++m_end;
        // With 50 pixels and offset 10, a drag of -30 makes -20: the view moves one division later
        // and the offset becomes 30.
        m_offset = (m_ppd + r) % m_ppd;
    }
    return m_end >= divisionsPerDay() && m_offset <= 0;
}

int RulerScale::viewBaseSeconds() const
{
    const QTime s = start();
    const double startSeconds = s.hour() * 3600 + s.minute() * 60 + s.second();
    // A positive offset pushes the start to the right, so the left edge is earlier. Offset 25 of
    // 50 at 60 minutes takes 1800 seconds off: 10:00 becomes 09:30.
    const double shift = m_ppd ? double(m_offset) / m_ppd * minutesPerDivision() * 60 : 0.0;
    return int(std::floor(startSeconds - shift + 0.5));
}

QTime RulerScale::timeAt(int x) const
{
    if (m_ppd <= 0 || x < LabelWidth || x > barsRight())
        return {};
    // 720 / Divisions equals the 60 seconds of a minute only for 12 divisions, so the two numbers
    // must change together.
    const qint64 seconds = viewBaseSeconds()
                           + qint64(x - LabelWidth) * minutesPerDivision() * 720
                                 / (Divisions * m_ppd);
    // The base can be negative, and so can a C++ remainder; -600 becomes 85800, which is 23:50.
    const qint64 wrapped = ((seconds % SecondsPerDay) + SecondsPerDay) % SecondsPerDay;
    return QTime(0, 0).addSecs(wrapped);
}

int RulerScale::xOfTime(int hour, int minute, int second) const
{
    const int d = hour * 3600 + minute * 60 + second - viewBaseSeconds();
    const int t = minutesPerDivision() * 60;
    // The result counts from the left edge of the bars, without LabelWidth, and is negative for
    // times before the view.
    return int(std::trunc(double(m_ppd) * (d % t) / t + double(d / t) * m_ppd + 0.5));
}

QList<RulerScale::Tick> RulerScale::ticks() const
{
    QList<Tick> ticks;
    // Without an offset one more tick closes the right edge; with one it would fall beyond the
    // bars.
    const int count = m_offset <= 0 ? Divisions + 1 : Divisions;
    const QTime s = start();
    for (int i = 0; i < count; ++i) {
        const int minutes = s.hour() * 60 + s.minute() + i * minutesPerDivision();
        ticks.append({LabelWidth + m_offset + i * m_ppd,
                      QString::asprintf("%02d:%02d", (minutes / 60) % 24, minutes % 60)});
    }
    return ticks;
}

namespace {

// Dates compare by day, times by second; the daylight-saving byte is not
// part of the order.
qint64 orderOf(const DODivDateTime &t)
{
    // Each factor exceeds the largest value of the next field, so a later date-time always gives a
    // larger number.
    return ((((qint64(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60
           + t.second;
}

} // namespace

// Expects the records in time order and cut to one day, since only the time of day places a bar.
QList<RulerBar> layoutRowBars(const QList<RulerRecordEntry> &entries, const RulerScale &scale)
{
    QList<RulerBar> bars;
    if (entries.isEmpty() || scale.pixelsPerDivision() <= 0)
        return bars;
    const int left = RulerScale::LabelWidth;
    const int rightLimit = RulerScale::Divisions * scale.pixelsPerDivision();
    DODivDateTime keptEnd = entries.first().item.end;
    int lastEdge = 0;
    int lastPriority = 1;
    for (int i = 0; i < entries.size(); ++i) {
        const DODivRecordItem &item = entries.at(i).item;
        DODivDateTime begin = item.begin;
        if (i > 0) {
            // After 10:00 to 11:00, a record from 10:20 to 10:50 is skipped and one from 10:30 to
            // 11:30 starts at 11:00.
            if (orderOf(item.end) <= orderOf(keptEnd))
                continue;
            if (orderOf(begin) < orderOf(keptEnd))
                begin = keptEnd;
            keptEnd = item.end;
        }
        int x1 = left + scale.xOfTime(begin.hour, begin.minute, begin.second);
        int x2 = left + std::min(scale.xOfTime(item.end.hour, item.end.minute, item.end.second),
                                 rightLimit);
        // A record too short for the scale still gets one pixel.
        if (x1 == x2)
            ++x2;
        x1 = std::max(x1, left);
        const int priority = playback::recordTypePriority(item.record_type);
        // Rounding and the one-pixel minimum can still make bars overlap; a lower priority gives
        // way, an equal or higher one covers the previous bar.
        if (x1 < lastEdge && priority < lastPriority)
            x1 = lastEdge;
        if (x2 <= x1)
            continue;
        bars.append({x1, x2, entries.at(i).colour, i});
        lastEdge = x2;
        lastPriority = priority;
    }
    return bars;
}
