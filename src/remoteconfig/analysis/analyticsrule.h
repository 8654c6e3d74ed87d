#pragma once

// The per-channel rule record of the video-analytics functions, without
// any widget: where each function keeps its lists, masks and shapes, the
// empty point value, the mapping between the device's 704 x 576 picture
// and the preview's pixels, and the operations on a channel set (only one
// channel runs the function; a copy keeps each target's record channels).

#include "device/configrecords.h"

#include <QPoint>
#include <QSize>

#include <vector>

namespace AnalyticsRule {

inline constexpr int PictureWidth = 704;
inline constexpr int PictureHeight = 576;
inline constexpr int RecordSize = int(sizeof(AnalyticsRuleRecord));
inline constexpr int RuleCount = 4;

// The functions that keep their rules in the record.
enum class Function {
    PerimeterIntrusion, // 703: four areas with a crossing direction
    StationaryObject,   // 568: four areas with an event kind
    LineCrossing,       // 566: four lines with a direction
    PerimeterAndLine,   // 566: lines or eight-point perimeters
    SceneAreas,         // 568: rectangles by rule and area
};

// Where a function keeps what differs between functions.
struct Layout
{
    int paramId;
    int list4Byte;     // the "1" to "4" list, or -1
    int list5Byte;     // the two-item list, or -1
    int directionByte; // two bits per rule, or -1
    int shapeOffset;   // first point of rule 1
};
Layout layoutOf(Function f);

// A point not in use holds the empty value in both coordinates.
int emptyValue(Function f, int deviceType);
inline bool present(QPoint p, int empty)
{
    return p.x() > empty && p.y() > empty;
}

// Little-endian access to the record's bytes; offsets outside the record
// read 0 and write nothing.
quint8 byteAt(const AnalyticsRuleRecord &r, int offset);
void setByte(AnalyticsRuleRecord &r, int offset, quint8 value);
qint16 i16At(const AnalyticsRuleRecord &r, int offset);
void setI16(AnalyticsRuleRecord &r, int offset, qint16 value);
QPoint pointAt(const AnalyticsRuleRecord &r, int offset);
void setPoint(AnalyticsRuleRecord &r, int offset, QPoint p);

// Device picture to window, to the nearest pixel, and back: a window
// position stored and loaded again comes out where it was.
QPoint toWindow(QPoint device, QSize window);
QPoint toDevice(QPoint window, QSize window_size);
int xToWindow(int x, int width);
int yToWindow(int y, int height);
int xToDevice(int x, int width);
int yToDevice(int y, int height);

// Two bits per rule.
inline int twoBits(quint8 byte, int rule)
{
    return (byte >> (2 * rule)) & 3;
}
inline quint8 withTwoBits(quint8 byte, int rule, int value)
{
    const int shift = 2 * rule;
    return quint8((byte & ~(3 << shift)) | ((value & 3) << shift));
}

// The function runs on one channel: every other record is switched off.
void clearOthers(std::vector<AnalyticsRuleRecord> &records, int shown);
// Bytes 8 to the end of the source over the target; the target keeps its
// own record channels (bytes 16-19).
void copyOver(const AnalyticsRuleRecord &source, AnalyticsRuleRecord &target);

// Whether any record has the function switched on.
bool anyEnabled(const std::vector<AnalyticsRuleRecord> &records);

} // namespace AnalyticsRule
