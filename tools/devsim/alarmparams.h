#pragma once

// The alarm records of recorders: motion detection (516) and alarm inputs
// (518) per channel, the three events (517) and the alarm kit's sensors
// (595): factory values and what the device accepts of a write, by its own
// information block (zone grid, alarm outputs).

#include "paramstore.h"

namespace AlarmParams {

using Builder = void (*)(const DeviceFacts &, ParamValue *);
using CheckOn = bool (*)(const QByteArray &info, const ParamValue &);

// Null for other ids.
Builder builderOf(quint32 id);
// A motion record is refused for zone bits beyond the grid's rows x
// columns, output bytes beyond the device's outputs, or an area outside the
// 704 x 576 picture; alarm inputs and events for output bytes beyond the
// outputs; a sensor for a kind beyond 4. Null for other ids.
CheckOn checkOnOf(quint32 id);

// The zone grid of a device's motion records: rows and columns (200 x 200
// or 201 x 201: areas) and whether the mask is the short one at 20.
struct Grid
{
    int rows = 12;
    int columns = 15;
    bool shortMask = true;
};
Grid gridOf(const QByteArray &info, int recordRows, int recordColumns);

} // namespace AlarmParams
