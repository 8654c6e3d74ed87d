#pragma once

#include <QDateTime>
#include <QTime>

// Positions and times of the local playback time line. Times are seconds of
// the day; a scale shows twelve divisions of `step` seconds from `start`,
// each `pixels` wide, after a left margin.
namespace TimelineMath {
constexpr int DaySeconds = 24 * 3600;
constexpr int Divisions = 12;
constexpr int ScaleMargin = 18;
constexpr int RowMargin = 3;
constexpr int LevelCount = 6;

int stepOfLevel(int level);
// Time of day under x, wrapping at midnight; the start while the scale has
// no width yet.
int timeAt(int x, int margin, int start, int step, int pixels);
int xOfTime(int time, int margin, int start, int step, int pixels);
// The step whose twelve divisions show the hours from the first to the
// last recording.
int fitStep(const QTime &dayStart, const QTime &dayEnd);
// Seconds after the start of the first tick, which sits on a multiple of
// the step; and how many ticks are drawn from there (one more when the
// start itself is on a tick, so the twelfth division is closed).
int firstTickOffset(int start, int step);
int tickCount(int start, int step);
// The start after dragging the scale by dx pixels: towards earlier times it
// stops at 00:00:00, towards later times the view's right end stops at
// 24:00.
int dragStart(int start, int dx, int step, int pixels);
// The start after moving by whole divisions (negative: earlier), kept
// inside the day like a drag.
int moveStart(int start, int divisions, int step);
// The span of a file drawn on its day: a file that runs past midnight is
// drawn to 23:59:59.
int spanEnd(const QDateTime &start, const QDateTime &end);
int secondsOf(const QTime &time);
QTime timeOf(int seconds);
} // namespace TimelineMath
