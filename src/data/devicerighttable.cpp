/*
 * Loads and saves a user's device rights by turning LUDeviceRight rows into RightsWriter entries
 * and back. The SQL work is left to RightsWriter, which is told the table and columns through
 * Layout.
 */
#include "devicerighttable.h"

#include "lucuruserright.h"
#include "ludeviceright.h"
#include "luuser.h"
#include "rightswriter.h"

namespace {
const RightsWriter::Layout Layout{QStringLiteral("TDeviceRight"),
                                  QStringLiteral("DeviceID"),
                                  {QStringLiteral("DeviceConfig"), QStringLiteral("Dualtalk")}};
} // namespace

QList<LUDeviceRight *> DeviceRightTable::rightsOfUser(const LUUser &user)
{
    QList<LUDeviceRight *> rows;
    for (const RightsWriter::Entry &entry : RightsWriter::readRows(m_db, Layout, user.ID)) {
        // The table keeps no pointer to these rows, so the caller has to delete them.
        auto *row = new LUDeviceRight;
        row->UserID = user.ID;
        row->DeviceID = entry.key;
        row->setFlags(entry.flags);
        rows << row;
    }
    return rows;
}

bool DeviceRightTable::saveRights(const LUUser &user, const QList<LUDeviceRight *> &rights)
{
    // The result of writeRights is handed to inTransaction, so a refused or failed write is
    // reported to it as false.
    return RightsWriter::inTransaction(m_db, [&] { return writeRights(user, rights); });
}

bool DeviceRightTable::writeRights(const LUUser &user, const QList<LUDeviceRight *> &rights)
{
    QList<RightsWriter::Entry> entries;
    for (const LUDeviceRight *row : rights)
        entries << RightsWriter::Entry{row->DeviceID, row->flags()};
    // The callback supplies the logged-in user's own flags for a device, the ceiling for what may
    // be granted.
    return RightsWriter::writeRows(
        m_db, Layout, user, entries,
        [](const LUCurUserRight &granter, qint64 key) { return granter.deviceFlags(key); });
}
