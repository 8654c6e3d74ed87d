#pragma once

#include "data/dbconnection.h"

#include <QList>

class LUEmapObject;

// TEmapObject on the calling thread's connection.
class EmapObjectTable
{
public:
    EmapObjectTable() = default;

    // Type 0 writes ChannelID, Type 1 LinkMapID; another Type writes nothing
    // and fails. Sets the object's ID from the new row.
    bool insertObject(LUEmapObject *object);
    bool updateObject(const LUEmapObject *object);
    bool deleteObject(const LUEmapObject *object);
    // New records without parent, in row order; empty on failure.
    QList<LUEmapObject *> objectsOfMap(qint64 mapId);
    // Every hot spot of every map.
    QList<LUEmapObject *> channelObjects();
    // One map ID per hot spot of the channel, in row order.
    QList<int> mapIdsOfChannel(int channelId);
    // One channel ID per row; a hot region reads as 0.
    QList<int> allChannelIds();

private:
    QList<LUEmapObject *> readObjects();

    DbConnection m_db;
};
