/*
 * Keeps the channel list of a virtual device in the database, one row per channel with its place
 * in RowNo. insertChannels numbers and stores a whole list, and load brings it back in that order.
 * The ID that insert puts into the channel, or that load reads, is what updateRowNo and removeById
 * later use to find the row.
 */
#include "virtualchanneltable.h"

#include "data/sqlstatement.h"
#include "device/ludevice.h"
#include "device/luvirtualchannel.h"

bool VirtualChannelTable::insert(LUVirtualChannel *channel)
{
    if (!execBound(
            m_db.query,
            QStringLiteral("INSERT INTO TVirtualChannel(VirtualDeviceID, RealDeviceID, "
                           "ChannelNo, RowNo) VALUES(?, ?, ?, ?)"),
            {channel->VirtualDeviceID, channel->RealDeviceID, channel->ChannelNo, channel->RowNo}))
        return false;
    // Has to be read before the shared query runs another statement.
    channel->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool VirtualChannelTable::updateRowNo(LUVirtualChannel *channel)
{
    // Success means that the statement ran; an ID that matches no row also returns true.
    return execBound(m_db.query,
                     QStringLiteral("UPDATE TVirtualChannel SET RowNo = ? WHERE ID = ?"),
                     {channel->RowNo, channel->ID});
}

bool VirtualChannelTable::removeById(LUVirtualChannel *channel)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TVirtualChannel WHERE ID = ?"),
                     {channel->ID});
}

bool VirtualChannelTable::removeByVirtualDevice(LUDevice *device)
{
    // Removes what this device borrows; rows in which it is the real device lending a channel
    // stay.
    return execBound(m_db.query,
                     QStringLiteral("DELETE FROM TVirtualChannel WHERE VirtualDeviceID = ?"),
                     {device->ID});
}

bool VirtualChannelTable::insertChannels(LUDevice *device)
{
    bool all = true;
    const QList<LUVirtualChannel *> channels = device->virtualChannels();
    for (int i = 0; i < channels.size(); ++i) {
        // Only RowNo is set here, and before the insert that stores it. VirtualDeviceID,
        // RealDeviceID and ChannelNo must already be filled in.
        channels[i]->RowNo = i;
        // The call stands before "&& all" so that it still runs after a failure; the other way
        // round, the first false would skip the remaining inserts.
        all = insert(channels[i]) && all;
    }
    return all;
}

QList<LUVirtualChannel *> VirtualChannelTable::load(LUDevice *device)
{
    QList<LUVirtualChannel *> channels;
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ID, VirtualDeviceID, RealDeviceID, ChannelNo, RowNo "
                                  "FROM TVirtualChannel WHERE VirtualDeviceID = ? ORDER BY RowNo"),
                   {device->ID}))
        return channels;
    // The loop reads from the shared query itself, so no other statement may run on it until the
    // last row is read.
    while (m_db.query.next()) {
        auto *channel = new LUVirtualChannel;
        channel->ID = m_db.query.value(0).toLongLong();
        channel->VirtualDeviceID = m_db.query.value(1).toLongLong();
        channel->RealDeviceID = m_db.query.value(2).toLongLong();
        channel->ChannelNo = m_db.query.value(3).toInt();
        channel->RowNo = m_db.query.value(4).toInt();
        channels.append(channel);
    }
    // A failed read and a device without channels both give an empty list.
    return channels;
}
