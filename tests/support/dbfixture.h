#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

// Test helpers on a database file, each through a connection of its own.

// The client's database in the test home, copied from the shipped template
// when missing; sets the client's application values. Returns its path.
QString installClientDatabase();

// Runs the statements; returns the first error, or an empty string.
QString execAll(const QString &path, const QStringList &statements);
// The rows of one statement as "a|b;c|d", NULL shown as "NULL".
QString queryRows(const QString &path, const QString &sql);
// Schema and every row of every table: equal snapshots mean equal contents.
QString snapshot(const QString &path);

// The client's database seen through the calling thread's own connection,
// for tests that seed rows around the code under test and read them back.
namespace ClientDb {

// Once per process, before the first database handle: the client's
// application values and settings, the English texts and the database of
// installClientDatabase(), with no flush to the disk after every statement.
void setUp();

// One statement with bound values; any error ends the test program.
QSqlQuery run(const QString &sql, const QVariantList &values = {});
void exec(const QString &sql, const QVariantList &values = {});
// The ID of the row the statement inserted.
qint64 insert(const QString &sql, const QVariantList &values = {});
// Column 0 of the first row, or an invalid value.
QVariant value(const QString &sql, const QVariantList &values = {});
// The rows as queryRows() shows them.
QString rows(const QString &sql, const QVariantList &values = {});

} // namespace ClientDb
