/*
 * Maps TGroupChannel rows to LUGroupChannel objects and back. Both loaders build their SELECT from
 * selectColumns and turn each row into an object with channelFromRow, so column list and indexes
 * have to change together. Writes bind the object's fields and find the row by its ID, which
 * insertChannel sets. A failed load returns an empty result, which cannot be told from having no
 * channels.
 */
#include "groupchanneltable.h"

#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/sqlstatement.h"

namespace {
// The trailing space lets the loaders append their WHERE or ORDER BY directly.
const QString selectColumns = QStringLiteral(
    "SELECT ID, Name, GroupDeviceID, NO, StreamType, StreamContent, StreamProtocol, OrderNum, "
    "VirtualChID FROM TGroupChannel ");

// Numbers of the file are kept in 16 bits, as the node holds them.
quint16 short16(const QVariant &value)
{
    // Only the low 16 bits survive: 65537 becomes 1 and -1 becomes 65535. NULL becomes 0.
    return quint16(value.toLongLong());
}

LUGroupChannel *channelFromRow(const QSqlQuery &query)
{
    // Without a parent nothing deletes the channel, so whoever receives the list has to.
    auto *channel = new LUGroupChannel(nullptr);
    channel->ID = query.value(0).toLongLong();
    channel->Name = query.value(1).toString();
    channel->GroupDeviceID = query.value(2).toLongLong();
    channel->NO = short16(query.value(3));
    channel->StreamType = short16(query.value(4));
    channel->StreamContent = short16(query.value(5));
    channel->StreamProtocol = short16(query.value(6));
    channel->OrderNum = short16(query.value(7));
    channel->VirtualChID = query.value(8).toLongLong();
    return channel;
}
} // namespace

bool GroupChannelTable::insertChannel(LUGroupChannel *channel)
{
    if (!execBound(m_db.query,
                   QStringLiteral("INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, StreamType, "
                                  "StreamContent, StreamProtocol, OrderNum, VirtualChID) "
                                  "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
                   {channel->Name, channel->GroupDeviceID, int(channel->NO),
                    int(channel->StreamType), int(channel->StreamContent),
                    int(channel->StreamProtocol), int(channel->OrderNum), channel->VirtualChID}))
        return false;
    // Set only after a successful insert, so a failure leaves the object's ID as it was.
    channel->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool GroupChannelTable::updateChannel(LUGroupChannel *channel)
{
    return updateChannelAs(channel, channel->Name, channel->OrderNum);
}

bool GroupChannelTable::updateChannelAs(const LUGroupChannel *channel, const QString &name,
                                        quint16 order)
{
    // Name and order come from the arguments and the rest from the channel, which is not changed.
    // A caller can thus write the row first and change the object only when that worked.
    return execBound(m_db.query,
                     QStringLiteral("UPDATE TGroupChannel SET Name = ?, StreamType = ?, "
                                    "StreamContent = ?, StreamProtocol = ?, OrderNum = ?, "
                                    "VirtualChID = ? WHERE ID = ?"),
                     {name, int(channel->StreamType), int(channel->StreamContent),
                      int(channel->StreamProtocol), int(order), channel->VirtualChID, channel->ID});
}

bool GroupChannelTable::deleteChannel(LUGroupChannel *channel)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TGroupChannel WHERE ID = ?"),
                     {channel->ID});
}

QList<LUGroupChannel *> GroupChannelTable::loadChannels(LUGroupDevice *node)
{
    QList<LUGroupChannel *> channels;
    if (!execBound(m_db.query,
                   selectColumns + QStringLiteral("WHERE GroupDeviceID = ? ORDER BY OrderNum"),
                   {node->ID}))
        return channels;
    while (m_db.query.next())
        channels.append(channelFromRow(m_db.query));
    return channels;
}

QHash<qint64, QList<LUGroupChannel *>> GroupChannelTable::loadAllChannels()
{
    QHash<qint64, QList<LUGroupChannel *>> byNode;
    // Qt applies this when the statement is executed, so it has to come first. It spares caching
    // rows, and the loop below only moves forward.
    m_db.query.setForwardOnly(true);
    // Sorting by OrderNum within each node lets the loop simply append and still get ordered
    // lists.
    if (!execBound(m_db.query, selectColumns + QStringLiteral("ORDER BY GroupDeviceID, OrderNum")))
        return byNode;
    while (m_db.query.next()) {
        LUGroupChannel *channel = channelFromRow(m_db.query);
        // The list is made when a node's first channel arrives, so a node without channels has no
        // entry in the hash.
        byNode[channel->GroupDeviceID].append(channel);
    }
    return byNode;
}
