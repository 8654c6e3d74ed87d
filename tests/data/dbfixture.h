#pragma once

#include <QString>
#include <QStringList>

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
