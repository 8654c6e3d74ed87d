#pragma once

#include "device/luinanalysis.h"

#include <QByteArray>
#include <QVector>

// The analytics rules of one channel as reports 205 (perimeter and line
// rules) and 206 (object-detection areas) carry them.
namespace AnalysisRules {

inline constexpr int PeaRecordSize = 264;
inline constexpr int OscRecordSize = 272;

struct Pea
{
    bool found = false;
    QVector<PeaLine> lines;
    QVector<PeaArea> areas;
};

struct Osc
{
    bool found = false;
    QVector<OscArea> areas;
};

// A line with its middle and the two arrow heads of its crossing
// directions; bx, by are -1 for a one-way line.
PeaLine line(qint16 x1, qint16 y1, qint16 x2, qint16 y2, bool twoWay);

// One channel's record; a short record reads as zero-filled.
Pea parsePea(const QByteArray &record);
Osc parseOsc(const QByteArray &record);

} // namespace AnalysisRules
