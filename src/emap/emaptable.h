#pragma once

#include "data/dbconnection.h"

#include <QList>

class LUEmap;

// TEmap on the calling thread's connection. Doubles are stored with six
// significant digits, as the views have always been kept.
class EmapTable
{
public:
    EmapTable() = default;

    // Sets the map's ID from the new row. The map stays the caller's either
    // way: a failure deletes nothing.
    bool insertMap(LUEmap *map);
    bool updateMap(const LUEmap *map);
    // Deletes the map with its own objects and the hot regions of other maps
    // that lead to it, all or nothing.
    bool deleteMap(const LUEmap *map);
    // New records without parent, in row order; empty on failure.
    QList<LUEmap *> allMaps();
    // The maps a new hot region on this map may lead to: all but itself and
    // those it already leads to.
    QList<LUEmap *> linkableMaps(qint64 mapId);

    // A double as it is stored: six significant digits.
    static double stored(double value);

private:
    QList<LUEmap *> readMaps();

    DbConnection m_db;
};
