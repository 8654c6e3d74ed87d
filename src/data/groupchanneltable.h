#pragma once

#include "data/dbconnection.h"

#include <QHash>
#include <QList>

class LUGroupChannel;
class LUGroupDevice;

// TGroupChannel rows on the calling thread's connection.
class GroupChannelTable
{
public:
    GroupChannelTable() = default;

    // Sets the channel's ID on success.
    bool insertChannel(LUGroupChannel *channel);
    // Writes Name, the stream fields, OrderNum and VirtualChID; NO and
    // GroupDeviceID stay as they are.
    bool updateChannel(LUGroupChannel *channel);
    // Writes the channel's row with another name and order; the node stays.
    bool updateChannelAs(const LUGroupChannel *channel, const QString &name, quint16 order);
    bool deleteChannel(LUGroupChannel *channel);
    // New parentless channels of the group device in OrderNum order.
    QList<LUGroupChannel *> loadChannels(LUGroupDevice *node);
    // The same for every group device at once, keyed by GroupDeviceID.
    QHash<qint64, QList<LUGroupChannel *>> loadAllChannels();

private:
    DbConnection m_db;
};
