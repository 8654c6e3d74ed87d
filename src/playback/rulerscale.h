#pragma once

// The scale of the playback time ruler without its widget: the twelve
// visible divisions of a 24-hour day at one of six zoom levels, moved by
// buttons or by dragging, and the pixel positions of times and of record
// bars. Positions are those of the ruler widget (the bars start at x 80).

#include "playback/playbacktypes.h"

#include <QList>
#include <QString>
#include <QTime>

class RulerScale
{
public:
    static constexpr int LabelWidth = 80;
    static constexpr int BandHeight = 30;
    static constexpr int RowHeight = 25;
    static constexpr int Divisions = 12;
    static constexpr int LevelCount = 6;

    // Width of the ruler widget; pixels per division follow from it.
    void setWidth(int width);
    int width() const { return m_width; }
    int pixelsPerDivision() const { return m_ppd; }
    int rightMargin() const { return m_rightMargin; }
    // x of the last pixel of the bars area.
    int barsRight() const { return LabelWidth + Divisions * m_ppd - 1; }

    int level() const { return m_level; }
    int minutesPerDivision() const;
    int divisionsPerDay() const { return 1440 / minutesPerDivision(); }
    int firstDivision() const { return m_first; }
    int endDivision() const { return m_end; }
    int offset() const { return m_offset; }
    // Start of the view at the left edge before the drag offset.
    QTime start() const { return m_start.isValid() ? m_start : QTime(0, 0); }

    // Finer (up to level 5) and coarser (down to 0); the view keeps its
    // start, aligned to the level, or shows the day's last divisions.
    void zoomOut();
    void zoomIn();
    void setLevel(int level);
    // One division earlier or later, within the day.
    void stepEarlier();
    void stepLater();
    // A drag in the band by dx pixels (positive: towards earlier times).
    // Returns true when the view is at the end of the day it moves towards.
    bool drag(int dx);

    // Seconds of day at the bars' left edge.
    int viewBaseSeconds() const;
    // Time under x; invalid outside the bars.
    QTime timeAt(int x) const;
    // Distance of a time from the bars' left edge.
    int xOfTime(int hour, int minute, int second) const;
    int xOfTime(const QTime &t) const { return xOfTime(t.hour(), t.minute(), t.second()); }

    // A tick of the band: its x and its label.
    struct Tick
    {
        int x;
        QString label;
    };
    QList<Tick> ticks() const;

private:
    void applyZoomLevel();
    void moveStart(int minutes);

    int m_width = 0;
    int m_ppd = 0;
    int m_rightMargin = 15;
    int m_level = 0;
    QTime m_start;
    int m_first = 0;
    int m_end = Divisions;
    int m_offset = 0;
};

// One bar of a ruler row in widget x coordinates.
struct RulerBar
{
    int x1;
    int x2;
    quint32 colour;
    int entry; // index in the row's list
};

// The bars of a row: overlapping entries are cut where the previous one
// ended, entries that end before what was drawn are skipped, and a bar of a
// less important type does not cut into the bar drawn just before it.
QList<RulerBar> layoutRowBars(const QList<RulerRecordEntry> &entries, const RulerScale &scale);
