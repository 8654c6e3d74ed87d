/*
 * Decodes the rule records of one channel into lines and areas with their coordinates. Both
 * parsers first bring the record to its fixed size, stop if the first byte is zero, and then use
 * bit masks to decide which fixed slots to read. Lines pass through line(), which adds the middle
 * and the arrow heads for drawing.
 */
#include "analysisrules.h"

#include "deviceblocks.h"

#include <cstring>

using namespace DeviceBlocks;

PeaLine AnalysisRules::line(qint16 x1, qint16 y1, qint16 x2, qint16 y2, bool twoWay)
{
    // The arrow heads stand an eighth of the line's length from its middle,
    // a quarter turn either way; the device's own drawing truncates the
    // same way, so the marks land on the same pixels.
    const int mx = int((x1 + x2) * 0.5);
    const int my = int((y1 + y2) * 0.5);
    // This point lies three eighths of the way along the line; turning its offset from the middle
    // by a quarter gives an arrow head. For a line from (0, 0) to (80, 0) the middle is (40, 0)
    // and this point (30, 0), so the heads are (40, -10) and, if two-way, (40, 10).
    const int qx = int(x1 * 0.625 + x2 * 0.375);
    const int qy = int(y1 * 0.625 + y2 * 0.375);
    PeaLine result{x1, y1, x2, y2, qint16(mx), qint16(my), qint16(mx + my - qy),
                   qint16(my + qx - mx), -1, -1};
    if (twoWay) {
        result.bx = qint16(mx + qy - my);
        result.by = qint16(mx + my - qx);
    }
    return result;
}

AnalysisRules::Pea AnalysisRules::parsePea(const QByteArray &source)
{
    const QByteArray record = fixedCopy(source, PeaRecordSize);
    Pea pea;
    if (u8(record, 0) == 0)
        return pea;
    const quint8 rules = u8(record, 1);
    const quint8 areaMask = u8(record, 2);
    const quint8 twoWay = u8(record, 3);
    for (int i = 0; i < 8; ++i) {
        if (!(rules & (1u << i)))
            continue;
        // Each rule has a slot of 32 bytes after the 8-byte head, and the last one ends at 8 + 32
        // * 8 = 264, the record size. With rules 0x05 and areaMask 0x04, rule 0 is a line at 8 and
        // rule 2 an area at 72.
        const int at = 8 + 32 * i;
        if (areaMask & (1u << i)) {
            PeaArea area;
            for (int v = 0; v < 16; ++v)
                area.values[v] = s16(record, at + 2 * v);
            pea.areas.append(area);
        } else {
            // A line uses only the first 8 bytes of its slot.
            pea.lines.append(line(s16(record, at), s16(record, at + 2), s16(record, at + 4),
                                  s16(record, at + 6), twoWay & (1u << i)));
        }
        pea.found = true;
    }
    return pea;
}

AnalysisRules::Osc AnalysisRules::parseOsc(const QByteArray &source)
{
    const QByteArray record = fixedCopy(source, OscRecordSize);
    Osc osc;
    if (u8(record, 0) == 0)
        return osc;
    const quint8 rules = u8(record, 1);
    for (int i = 0; i < 8; ++i) {
        if (!(rules & (1u << i)))
            continue;
        // The low four bits tell which of the rule's four areas are in use.
        const quint8 areas = u8(record, 8 + i) & 0x0F;
        for (int j = 0; j < 4; ++j) {
            if (!(areas & (1u << j)))
                continue;
            // An area takes 8 bytes, so rule 1, area 2 starts at 16 + 8 * 6 = 64. The last slot,
            // rule 7, area 3, starts at 264 and ends at 272.
            const int at = 16 + 8 * (4 * i + j);
            // Rules 4 to 7 would lie past the record; they read as absent.
            if (at + 8 > OscRecordSize)
                continue;
            OscArea area;
            for (int v = 0; v < 4; ++v)
                area.values[v] = s16(record, at + 2 * v);
            osc.areas.append(area);
            // Set per area, so a rule that is switched on without an area does not count as found.
            osc.found = true;
        }
    }
    return osc;
}
