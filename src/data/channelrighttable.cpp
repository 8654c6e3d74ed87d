/*
 * Passes channel rights to and from RightsWriter as entries of a channel key and its flags.
 * saveRights runs writeRights inside a transaction, while writeRights alone suits a caller that
 * already holds one.
 */
#include "channelrighttable.h"

#include "luchannelright.h"
#include "lucuruserright.h"
#include "luuser.h"
#include "rightswriter.h"

namespace {
// Flags travel without column names, so this order has to agree with LUChannelRight's flags and
// setFlags and with the granter's channelFlags.
const RightsWriter::Layout Layout{
    QStringLiteral("TChannelRight"),
    QStringLiteral("GroupChannelID"),
    {QStringLiteral("LiveView"), QStringLiteral("PTZControl"), QStringLiteral("Capture"),
     QStringLiteral("Record"), QStringLiteral("Playback"), QStringLiteral("DownloadRecord"),
     QStringLiteral("RemoteRecord"), QStringLiteral("LocalPlayBack")}};
} // namespace

QList<LUChannelRight *> ChannelRightTable::rightsOfUser(const LUUser &user)
{
    QList<LUChannelRight *> rows;
    for (const RightsWriter::Entry &entry : RightsWriter::readRows(m_db, Layout, user.ID)) {
        // Created without a parent and handed over to the caller.
        auto *row = new LUChannelRight;
        row->UserID = user.ID;
        row->GroupChannelID = entry.key;
        row->setFlags(entry.flags);
        rows << row;
    }
    return rows;
}

bool ChannelRightTable::saveRights(const LUUser &user, const QList<LUChannelRight *> &rights)
{
    return RightsWriter::inTransaction(m_db, [&] { return writeRights(user, rights); });
}

bool ChannelRightTable::writeRights(const LUUser &user, const QList<LUChannelRight *> &rights)
{
    QList<RightsWriter::Entry> entries;
    for (const LUChannelRight *row : rights)
        entries << RightsWriter::Entry{row->GroupChannelID, row->flags()};
    // The lambda looks up the granter's own flags for the same channel key.
    return RightsWriter::writeRows(
        m_db, Layout, user, entries,
        [](const LUCurUserRight &granter, qint64 key) { return granter.channelFlags(key); });
}
