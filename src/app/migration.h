#pragma once

#include <QString>

class QSqlQuery;

// Taking over the user's data from the copies that the shutdown put in the
// backup folder before an update was installed. Both merges run right after
// the new file was made from its shipped template. A missing backup is a
// success; the backup file is deleted (when asked) only after a merge that
// succeeded, so a failed one leaves the older data where it was.

// Keys that only the backup has are added to the new file; keys of both keep
// the new value. The backup's language is kept when the new language mask
// still offers it. False when the backup cannot be read or the new file
// cannot be written.
bool mergeIniFile(const QString &newPath, const QString &backupPath, bool removeBackup);

// Copies the rows of every backup table that the new database also has,
// except SQLite's own tables and tables with "old" in their name, in one
// transaction: on false the new database is as it was before the call.
bool mergeDatabase(const QString &newPath, const QString &backupPath, bool removeBackup);

// Copies all rows of one table from the source connection to the destination
// connection (the two queries give the connections). Every column of the
// source must exist in the destination; columns only the destination has take
// their default. Values keep their stored type.
bool copyTable(QSqlQuery &source, QSqlQuery &destination, const QString &table);
