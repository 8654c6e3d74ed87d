/*
 * Gives the rule pages one record type for several functions whose bytes lie at different offsets.
 * layoutOf supplies the parameter and offsets, and the byte, 16-bit and point accessors build on
 * each other to read and write there with bounds checks. Further helpers scale points between
 * device picture and window, and copy or disable whole records.
 */
#include "analyticsrule.h"

#include <cmath>
#include <cstring>

namespace AnalyticsRule {

Layout layoutOf(Function f)
{
    // Some functions share a parameter but not a layout, so the offsets must come from the
    // function and not from the parameter. An offset of -1 is harmless to byteAt, which reads 0,
    // and to setByte, which writes nothing.
    switch (f) {
    case Function::PerimeterIntrusion:
        return {DODIV_PARAM_INTRUSION_RULES, 28, 27, 29, 32};
    case Function::StationaryObject:
        return {DODIV_PARAM_AREA_RULES, 27, 26, 28, 40};
    case Function::LineCrossing:
        return {DODIV_PARAM_LINE_RULES, 28, 27, 29, 32};
    case Function::PerimeterAndLine:
        return {DODIV_PARAM_LINE_RULES, -1, -1, -1, 32};
    case Function::SceneAreas:
        return {DODIV_PARAM_AREA_RULES, 27, 26, -1, 40};
    }
    return {0, -1, -1, -1, 32};
}

int emptyValue(Function f, int deviceType)
{
    switch (f) {
    case Function::PerimeterIntrusion:
    case Function::StationaryObject:
        // Area functions mark an empty coordinate with 0 on device type 4 and with -1 otherwise;
        // line crossing uses 0 on every type.
        return deviceType == 4 ? 0 : -1;
    case Function::LineCrossing:
        return 0;
    case Function::PerimeterAndLine:
    case Function::SceneAreas:
        return -1;
    }
    return -1;
}

quint8 byteAt(const AnalyticsRuleRecord &r, int offset)
{
    if (offset < 0 || offset >= RecordSize)
        return 0;
    return reinterpret_cast<const quint8 *>(&r)[offset];
}

void setByte(AnalyticsRuleRecord &r, int offset, quint8 value)
{
    if (offset >= 0 && offset < RecordSize)
        reinterpret_cast<quint8 *>(&r)[offset] = value;
}

qint16 i16At(const AnalyticsRuleRecord &r, int offset)
{
    // Low byte first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives -1 through the cast to a
    // signed type.
    return qint16(quint16(byteAt(r, offset) | byteAt(r, offset + 1) << 8));
}

void setI16(AnalyticsRuleRecord &r, int offset, qint16 value)
{
    // Both bytes must fit, so a value at the record's end is dropped whole instead of being half
    // written.
    if (offset < 0 || offset + 2 > RecordSize)
        return;
    setByte(r, offset, quint8(quint16(value)));
    setByte(r, offset + 1, quint8(quint16(value) >> 8));
}

QPoint pointAt(const AnalyticsRuleRecord &r, int offset)
{
    return {i16At(r, offset), i16At(r, offset + 2)};
}

void setPoint(AnalyticsRuleRecord &r, int offset, QPoint p)
{
    setI16(r, offset, qint16(p.x()));
    setI16(r, offset + 2, qint16(p.y()));
}

namespace {

int mapped(int value, int to, int from)
{
    // Adding 0.5 before truncating rounds halves up for positive values: 5 scaled from 2 to 3 is
    // 7.5 and becomes 8. With equal sizes -1 becomes 0, so an empty marker of -1 is lost by
    // scaling. A window without size maps to 0 instead of dividing by zero.
    return from > 0 ? int(std::trunc(double(value) * to / from + 0.5)) : 0;
}

} // namespace

int xToWindow(int x, int width)
{
    return mapped(x, width, PictureWidth);
}
int yToWindow(int y, int height)
{
    return mapped(y, height, PictureHeight);
}
int xToDevice(int x, int width)
{
    return mapped(x, PictureWidth, width);
}
int yToDevice(int y, int height)
{
    return mapped(y, PictureHeight, height);
}

QPoint toWindow(QPoint device, QSize window)
{
    return {xToWindow(device.x(), window.width()), yToWindow(device.y(), window.height())};
}

QPoint toDevice(QPoint window, QSize window_size)
{
    return {xToDevice(window.x(), window_size.width()), yToDevice(window.y(), window_size.height())};
}

void clearOthers(std::vector<AnalyticsRuleRecord> &records, int shown)
{
    for (size_t i = 0; i < records.size(); ++i) {
        // Only the enabled field is cleared, so the shapes stay. A shown of -1 matches no index
        // and disables every record.
        if (int(i) != shown)
            records[i].enabled = 0;
    }
}

void copyOver(const AnalyticsRuleRecord &source, AnalyticsRuleRecord &target)
{
    // The target keeps its first 8 bytes and its record_channels; the mask lies in the copied
    // range, so it is saved before the copy and put back after.
    const quint32 own = target.record_channels;
    std::memcpy(reinterpret_cast<char *>(&target) + 8, reinterpret_cast<const char *>(&source) + 8,
                sizeof target - 8);
    target.record_channels = own;
}

bool anyEnabled(const std::vector<AnalyticsRuleRecord> &records)
{
    for (const AnalyticsRuleRecord &r : records) {
        if (r.enabled)
            return true;
    }
    return false;
}

} // namespace AnalyticsRule
