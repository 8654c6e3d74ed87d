#pragma once

#include "dbconnection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class LUCurUserRight;
class LUUser;

// What the rights writers share. The table and column names come from the
// code only; values are always bound.
namespace RightsWriter {

// A rights table keyed by (UserID, key column).
struct Layout
{
    QString table;
    QString keyColumn;
    QStringList flagColumns;
};

// One row of a user: its key and its flags in column order.
struct Entry
{
    qint64 key = -1;
    QList<bool> flags;
};

// The user's rows, in table order; empty when the read fails.
QList<Entry> readRows(DbConnection &db, const Layout &layout, qint64 userId);

// What the logged-in user holds, and may hand on, for a key.
using Cap = std::function<QList<bool>(const LUCurUserRight &granter, qint64 key)>;

// The statements of a save: only when the logged-in user may edit the
// user, each entry written capped by his own rights (see writeRow).
bool writeRows(DbConnection &db, const Layout &layout, const LUUser &user,
               const QList<Entry> &entries, const Cap &cap);

// Whether the logged-in user may change the rights of this user: himself,
// or a user below him. Nobody logged in may change none.
bool mayEdit(DbConnection &db, const LUUser &target);

// Sets the user's row for the key to exactly these flags (inserting it when
// missing); when the row existed, the users directly below him lose in their
// rows for the key every flag that is not set here.
bool writeRow(DbConnection &db, const Layout &layout, qint64 userId, qint64 key,
              const QList<bool> &flags);

// Runs the writes between "BEGIN IMMEDIATE" and "END"; any failure rolls
// back everything they wrote.
template <typename Writes> bool inTransaction(DbConnection &db, Writes writes)
{
    if (!db.beginTransaction())
        return false;
    if (!writes()) {
        db.rollbackTransaction();
        return false;
    }
    if (!db.endTransaction()) {
        db.rollbackTransaction();
        return false;
    }
    return true;
}

QList<bool> andFlags(const QList<bool> &a, const QList<bool> &b);

} // namespace RightsWriter
