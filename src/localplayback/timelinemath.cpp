#include "localplayback/timelinemath.h"

#include <algorithm>
#include <cmath>

namespace TimelineMath {

namespace {

int wrapDay(int seconds)
{
    const int s = seconds % DaySeconds;
    return s < 0 ? s + DaySeconds : s;
}

// The latest start whose twelfth division still ends by midnight.
int latestStart(int step)
{
    return std::max(0, DaySeconds - Divisions * step);
}

} // namespace

int secondsOf(const QTime &time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
}

QTime timeOf(int seconds)
{
    return QTime(0, 0).addSecs(wrapDay(seconds));
}

int stepOfLevel(int level)
{
    static const int steps[LevelCount] = {7200, 3600, 1800, 900, 600, 300};
    return steps[std::clamp(level, 0, LevelCount - 1)];
}

int timeAt(int x, int margin, int start, int step, int pixels)
{
    if (pixels <= 0)
        return wrapDay(start);
    const int a = x - margin;
    const double within = double(a % pixels) / pixels * step;
    const double whole = double(a / pixels) * step;
    return wrapDay(start + int(std::lround(within + whole)));
}

int xOfTime(int time, int margin, int start, int step, int pixels)
{
    const int d = time - start;
    const double within = double(d % step) / step * pixels;
    const double whole = double(d / step) * pixels;
    return int(std::lround(within + whole + margin));
}

int fitStep(const QTime &dayStart, const QTime &dayEnd)
{
    // Twelve divisions must cover the hours from the first recording to the
    // last, or the day's later files fall off the right edge.
    const int h = dayEnd.hour() - dayStart.hour() + 1;
    if (h > 10)
        return 7200;
    if (h > 6)
        return 3600;
    if (h > 3)
        return 1800;
    if (h > 2)
        return 900;
    if (h > 1)
        return 600;
    return 300;
}

int firstTickOffset(int start, int step)
{
    return (step - start % step) % step;
}

int tickCount(int start, int step)
{
    return start % step == 0 ? Divisions + 2 : Divisions + 1;
}

int dragStart(int start, int dx, int step, int pixels)
{
    if (pixels <= 0)
        return start;
    const int e = int(std::lround(-double(dx) / pixels * step));
    if (dx < 0)
        return std::max(start, std::min(start + e, latestStart(step)));
    return std::max(0, start + e);
}

int moveStart(int start, int divisions, int step)
{
    const int moved = start + divisions * step;
    if (divisions < 0)
        return std::max(0, moved);
    return std::max(start, std::min(moved, latestStart(step)));
}

int spanEnd(const QDateTime &start, const QDateTime &end)
{
    const int s = secondsOf(start.time());
    const int e = secondsOf(end.time());
    if (end.date() > start.date())
        return DaySeconds - 1;
    // Spans known only as times of day: an end just after midnight belongs
    // to the next day.
    if (s > 63 && e < 60)
        return DaySeconds - 1;
    return e;
}

} // namespace TimelineMath
