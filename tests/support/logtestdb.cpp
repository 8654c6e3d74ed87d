/*
 * Clears dependent rows first: group channels before group devices, and those before groups and
 * devices.
 */
#include "support/logtestdb.h"

void clearLogTestTables()
{
    for (const char *table : {"TSystemLog", "TOperationLog", "TAlarmLog", "TGroupChannel",
                              "TGroupDevice", "TGroup", "TDevice", "TUser"})
        ClientDb::exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}
