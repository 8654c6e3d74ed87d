/*
 * Carries a backup's settings and database over into a new settings file and database.
 * mergeIniFile adds the keys the new settings lack; mergeDatabase opens both SQLite files on
 * connections of their own and has copyTables move the rows inside one transaction, with copyTable
 * doing one table at a time. A failed step is logged and passed up as false, which rolls the
 * database transaction back and keeps the backup file. The backup is deleted only after success
 * and only when the caller asks for it.
 */
#include "migration.h"

#include "core/logcategories.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

const QString languageCurrentKey = QStringLiteral("function-customize/LanguageCurrent");
const QString languageMaskKey = QStringLiteral("function-customize/LanguageMask");

// Table and column names cannot be bound as parameters, so they go into the SQL text quoted, with
// inner quotes doubled: a"b becomes "a""b".
QString quotedIdentifier(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

struct Column
{
    QString name;
    QString type;
    bool notNull = false;
};

bool tableColumns(QSqlQuery &query, const QString &table, QList<Column> &columns)
{
    query.prepare(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?)"));
    query.addBindValue(table);
    if (!query.exec()) {
        qCWarning(lcStartup) << "merge: cannot read the columns of" << table
                             << query.lastError().text();
        return false;
    }
    columns.clear();
    while (query.next())
        columns.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toInt() != 0});
    query.finish();
    return true;
}

// The longest value a column of the new database takes from a backup, by
// its declared type (docs/formats.md, "Merging a backup"): far above what
// the client writes, far below what makes the merge and every later start
// carry hundreds of megabytes. Text counts characters, a blob bytes.
qint64 valueLimit(const QString &declaredType)
{
    // The first match decides, and it is a substring match: "bigint" gives 64, while "varchar(20)"
    // matches nothing and gets 65536, as does a column declared without a type.
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) ||
        type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB")) ||
        type.contains(QLatin1String("NUM")))
        return 64;
    if (type.contains(QLatin1String("BLOB")))
        return 16 * 1024 * 1024;
    return 64 * 1024;
}

bool run(QSqlQuery &query, const QString &sql)
{
    if (query.exec(sql))
        return true;
    qCWarning(lcStartup) << "merge:" << sql.left(80) << "failed:" << query.lastError().text();
    return false;
}

// An empty list is a valid answer; ok alone tells a failed read from a database without tables.
QStringList tableNames(QSqlQuery &query, bool &ok)
{
    QStringList names;
    ok = run(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "ORDER BY rowid"));
    while (ok && query.next())
        names << query.value(0).toString();
    query.finish();
    return names;
}

// The copy runs on the destination's own connection inside one transaction;
// the caller rolls it back when this returns false.
bool copyTables(QSqlDatabase &backup, QSqlDatabase &target)
{
    QSqlQuery source(backup);
    QSqlQuery destination(target);
    source.setForwardOnly(true);

    // Reading the schema is also what tells a file that is not a database.
    bool ok = false;
    QStringList tables = tableNames(source, ok);
    if (!ok)
        return false;
    const QStringList targetTables = tableNames(destination, ok);
    if (!ok)
        return false;
    // SQLite keeps these two tables itself. Inserting rows with their ids already raises the
    // counters in sqlite_sequence where needed.
    tables.removeAll(QStringLiteral("sqlite_sequence"));
    tables.removeAll(QStringLiteral("sqlite_stat1"));
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [](const QString &t) {
                                    // Any name that holds these letters is left out, whatever the
                                    // case: "users_old", but also "threshold". Keep this in mind
                                    // when naming a table whose rows should be taken over.
                                    return t.contains(QLatin1String("old"), Qt::CaseInsensitive);
                                }),
                 tables.end());

    // The backup already holds the rows that triggers made when its data was
    // entered; firing them again would add a second, full set of rights next
    // to the ones the user kept. The triggers are put back before the commit.
    QStringList triggers;
    if (!run(destination, QStringLiteral("SELECT name, sql FROM sqlite_master "
                                         "WHERE type = 'trigger' AND sql IS NOT NULL")))
        return false;
    QStringList triggerNames;
    // Both lists are complete before the first DROP, because dropping a trigger deletes its row
    // from the table being read here. The stored CREATE TRIGGER text is what restores it later.
    while (destination.next()) {
        triggerNames << destination.value(0).toString();
        triggers << destination.value(1).toString();
    }
    destination.finish();
    // SQLite treats schema changes as part of the transaction, so when a later step fails the
    // caller's rollback also brings the dropped triggers back.
    for (const QString &name : std::as_const(triggerNames)) {
        if (!run(destination, QStringLiteral("DROP TRIGGER %1").arg(quotedIdentifier(name))))
            return false;
    }

    for (const QString &table : std::as_const(tables)) {
        // A table that the new database no longer has is skipped without failing the merge, unlike
        // a missing column, which copyTable refuses.
        if (!targetTables.contains(table))
            continue;
        if (!copyTable(source, destination, table)) {
            qCWarning(lcStartup) << "merge: table" << table << "could not be copied";
            return false;
        }
    }

    for (const QString &sql : std::as_const(triggers)) {
        if (!run(destination, sql))
            return false;
    }
    return true;
}

// Connection names are shared by the whole process, and adding one already in use would replace
// that connection. The counter runs across roles: the first merge gets sqlite_connection_back-0
// and sqlite_connection-1.
QString uniqueConnectionName(const char *role)
{
    static QAtomicInt counter;
    return QStringLiteral("%1-%2").arg(QLatin1String(role)).arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

bool mergeIniFile(const QString &newPath, const QString &backupPath, bool removeBackup)
{
    // Without a backup there is nothing to merge, which counts as success.
    if (!QFileInfo::exists(backupPath))
        return true;
    {
        QSettings newIni(newPath, QSettings::IniFormat);
        const QSettings backupIni(backupPath, QSettings::IniFormat);
        if (backupIni.status() != QSettings::NoError) {
            qCWarning(lcStartup) << "merge: cannot read the backup settings" << backupPath;
            return false;
        }
        const QStringList newKeys = newIni.allKeys();
        const QStringList backupKeys = backupIni.allKeys();

        // The user's language survives when the new edition still offers it.
        if (backupKeys.contains(languageCurrentKey)) {
            // Languages are bits. With mask 5 a current value of 4 passes, as 4 & 5 is 4; a value
            // of 2 gives 0 and is not written here. A missing entry reads as 1 on either side.
            const uint mask = newIni.value(languageMaskKey, 1u).toUInt();
            const uint current = backupIni.value(languageCurrentKey, 1u).toUInt();
            if (current & mask)
                newIni.setValue(languageCurrentKey, current);
        }
        // Values the new file already had stay as they are; the language above is the one
        // exception.
        for (const QString &key : backupKeys) {
            if (!newKeys.contains(key))
                newIni.setValue(key, backupIni.value(key));
        }
        // setValue only changes memory, so the write is forced here. Without it status() could not
        // report a write error before the backup is removed.
        newIni.sync();
        if (newIni.status() != QSettings::NoError) {
            qCWarning(lcStartup) << "merge: cannot write the settings" << newPath;
            return false;
        }
    }
    if (removeBackup)
        QFile::remove(backupPath);
    return true;
}

bool mergeDatabase(const QString &newPath, const QString &backupPath, bool removeBackup)
{
    if (!QFileInfo::exists(backupPath))
        return true;
    const QString backupName = uniqueConnectionName("sqlite_connection_back");
    const QString targetName = uniqueConnectionName("sqlite_connection");
    bool merged = false;
    {
        QSqlDatabase backup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), backupName);
        backup.setDatabaseName(backupPath);
        // The backup is only read; it stays as it is whatever happens here.
        backup.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), targetName);
        target.setDatabaseName(newPath);
        if (!backup.open() || !target.open()) {
            qCWarning(lcStartup) << "merge: cannot open" << backupPath << "or" << newPath << ":"
                                 << backup.lastError().text() << target.lastError().text();
        } else {
            // Foreign keys stay off on this connection: tables are copied in the
            // backup's order, so a row may arrive before the row it refers to.
            QSqlQuery control(target);
            // IMMEDIATE takes the write lock at once, so another writer makes the merge fail here
            // and not halfway through the copy.
            if (run(control, QStringLiteral("BEGIN IMMEDIATE"))) {
                // COMMIT runs only when the copy succeeded, and a failed COMMIT leads to the
                // rollback as well. The queries of copyTables are local to it and gone by now, so
                // none is still reading.
                merged = copyTables(backup, target) && run(control, QStringLiteral("COMMIT"));
                if (!merged)
                    run(control, QStringLiteral("ROLLBACK"));
            }
        }
        backup.close();
        target.close();
    }
    // Qt wants no database handle or query left on a connection when it is removed, which is why
    // they all live in the block that ends above.
    QSqlDatabase::removeDatabase(backupName);
    QSqlDatabase::removeDatabase(targetName);
    if (!merged) {
        qCWarning(lcStartup) << "merge: the backup database" << backupPath << "was not taken over";
        return false;
    }
    if (removeBackup)
        QFile::remove(backupPath);
    return true;
}

// Columns are matched by name, so their order may differ between the two databases. Columns found
// only in the new table are left to their defaults; a column found only in the backup fails the
// merge.
bool copyTable(QSqlQuery &source, QSqlQuery &destination, const QString &table)
{
    QList<Column> sourceColumns;
    QList<Column> targetColumns;
    if (!tableColumns(source, table, sourceColumns) ||
        !tableColumns(destination, table, targetColumns))
        return false;
    if (sourceColumns.isEmpty())
        return false;

    QStringList names;
    QStringList placeholders;
    QList<bool> notNull;
    for (const Column &column : std::as_const(sourceColumns)) {
        const auto match = std::find_if(targetColumns.cbegin(), targetColumns.cend(),
                                        [&](const Column &c) { return c.name == column.name; });
        if (match == targetColumns.cend()) {
            qCWarning(lcStartup) << "merge: the new table" << table << "has no column"
                                 << column.name;
            return false;
        }
        names << quotedIdentifier(column.name);
        placeholders << QStringLiteral("?");
        // The new table's rule counts, since that is the table that may refuse a NULL.
        notNull << match->notNull;
    }
    const QString columnList = names.join(QStringLiteral(", "));
    const QString quotedTable = quotedIdentifier(table);
    // length() of a blob reads its size only, never its bytes: an
    // oversized row is refused without being loaded.
    QStringList fits;
    for (int i = 0; i < sourceColumns.size(); ++i) {
        const auto match =
            std::find_if(targetColumns.cbegin(), targetColumns.cend(),
                         [&](const Column &c) { return c.name == sourceColumns.at(i).name; });
        // A varchar column "name" gives coalesce(length("name"), 0) <= 65536. Without coalesce a
        // NULL would make the test NULL, and the row would be neither counted as refused nor
        // copied.
        fits << QStringLiteral("coalesce(length(%1), 0) <= %2")
                    .arg(names.at(i))
                    .arg(valueLimit(match->type));
    }
    const QString rowFits = fits.join(QStringLiteral(" AND "));

    source.setForwardOnly(true);
    // Oversized rows do not fail the merge. They are counted first so that the log can tell how
    // many were left out.
    if (!run(source,
             QStringLiteral("SELECT count(*) FROM %1 WHERE NOT (%2)").arg(quotedTable, rowFits)))
        return false;
    const qint64 refused = source.next() ? source.value(0).toLongLong() : 0;
    source.finish();
    if (refused > 0)
        qCWarning(lcStartup).noquote()
            << QStringLiteral("merge: %1 rows of table %2 refused: a value longer than its "
                              "column takes")
                   .arg(refused)
                   .arg(table);
    if (!run(source,
             QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columnList, quotedTable, rowFits)))
        return false;
    // Prepared once and run again for each row. Placeholder i belongs to column i of the SELECT,
    // as both lists come from the same loop.
    if (!destination.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quotedTable, columnList, placeholders.join(QStringLiteral(", "))))) {
        qCWarning(lcStartup) << "merge: cannot prepare the insert into" << table
                             << destination.lastError().text();
        return false;
    }
    while (source.next()) {
        for (int i = 0; i < sourceColumns.size(); ++i) {
            // Left invalid, it is bound as NULL. For a NOT NULL target the backup's declared type
            // decides: exactly INTEGER gives 0, any other spelling an empty string.
            QVariant value;
            if (!source.isNull(i))
                value = source.value(i);
            else if (notNull.at(i)) // a NULL stays NULL unless the new column refuses it
                value = sourceColumns.at(i).type == QLatin1String("INTEGER")
                            ? QVariant(qint64(0))
                            : QVariant(QStringLiteral(""));
            destination.bindValue(i, value);
        }
        // Rows already in the new table are not cleared or replaced, so a clash on a unique key
        // fails this insert and with it the whole merge.
        if (!destination.exec()) {
            qCWarning(lcStartup) << "merge: insert into" << table
                                 << "failed:" << destination.lastError().text();
            source.finish();
            return false;
        }
    }
    source.finish();
    destination.finish();
    return true;
}
