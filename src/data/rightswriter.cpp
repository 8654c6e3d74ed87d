/*
 * Reads and writes the rights rows of users in a table described by a Layout. writeRows checks
 * mayEdit, masks each entry with what cap returns for its key and hands it to writeRow, which
 * inserts the row or updates it and then narrows the rows of the direct children. These functions
 * open no transaction of their own: after a failure the earlier statements stay in force unless
 * the caller rolls them back, as inTransaction does.
 */
#include "rightswriter.h"

#include "lucuruserright.h"
#include "luuser.h"
#include "sqlstatement.h"

#include "data/dataservices.h"

#include <QSqlQuery>
#include <QVariant>

namespace RightsWriter {

QList<bool> andFlags(const QList<bool> &a, const QList<bool> &b)
{
    QList<bool> out;
    // The result is as long as the shorter list. For example, {1, 1, 0} and {1, 0, 1} give {1, 0,
    // 0}.
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        out << (a[i] && b[i]);
    return out;
}

bool mayEdit(DbConnection &db, const LUUser &target)
{
    const LUUser *current = Service::getCurUser();
    if (!current)
        return false;
    // The super user may edit everybody, and a user may edit himself; neither case needs the
    // database.
    if (current->Type == LUUser::SuperUser || current->ID == target.ID)
        return true;
    // Walk up from the target; the chain is short (at most three levels),
    // the bound only guards against a damaged table with a loop.
    QSqlQuery q(db);
    qint64 id = target.ID;
    for (int depth = 0; depth < 64; ++depth) {
        // A failed read, a missing user and a top user without a parent all end the walk with a
        // refusal.
        if (!execBound(q, QStringLiteral("SELECT ParentUserID FROM TUser WHERE ID = ?"), {id}) ||
            !q.next() || q.value(0).isNull())
            return false;
        // With 7 below 3 and 3 below 1, user 1 editing 7 reads parent 3 in the first round and
        // finds himself in the second.
        id = q.value(0).toLongLong();
        if (id == current->ID)
            return true;
    }
    return false;
}

namespace {

QString flagAssignments(const Layout &layout)
{
    QStringList parts;
    for (const QString &column : layout.flagColumns)
        parts << column + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(", "));
}

QVariantList asInts(const QList<bool> &flags)
{
    QVariantList out;
    for (bool f : flags)
        out << int(f);
    return out;
}

// The flags are bound first, then user and key, in the order of the placeholders. There must be
// one flag per flag column, since the placeholders are counted from the layout. An UPDATE that
// matches no row still succeeds, which is why writeRow looks for the row beforehand.
bool updateRow(DbConnection &db, const Layout &layout, qint64 userId, qint64 key,
               const QList<bool> &flags)
{
    QSqlQuery q(db);
    return execBound(q,
                     QStringLiteral("UPDATE %1 SET %2 WHERE UserID = ? AND %3 = ?")
                         .arg(layout.table, flagAssignments(layout), layout.keyColumn),
                     asInts(flags) << userId << key);
}

// The flags of the user's row for the key; false in *found when he has none.
bool readRow(DbConnection &db, const Layout &layout, qint64 userId, qint64 key, bool *found,
             QList<bool> *flags)
{
    // The return value tells only whether the read worked; a missing row is a success with *found
    // false and no flags. After a failed read both outputs are left untouched.
    QSqlQuery q(db);
    if (!execBound(
            q,
            QStringLiteral("SELECT %1 FROM %2 WHERE UserID = ? AND %3 = ?")
                .arg(layout.flagColumns.join(QStringLiteral(", ")), layout.table, layout.keyColumn),
            {userId, key}))
        return false;
    *found = q.next();
    flags->clear();
    if (*found)
        for (int i = 0; i < layout.flagColumns.size(); ++i)
            *flags << (q.value(i).toInt() != 0);
    return true;
}

bool narrowChildren(DbConnection &db, const Layout &layout, qint64 userId, qint64 key,
                    const QList<bool> &flags)
{
    // This result stays open during the loop, so readRow and updateRow work on queries of their
    // own.
    QSqlQuery children(db);
    if (!execBound(children, QStringLiteral("SELECT ID FROM TUser WHERE ParentUserID = ?"),
                   {userId}))
        return false;
    while (children.next()) {
        const qint64 child = children.value(0).toLongLong();
        bool found = false;
        QList<bool> current;
        if (!readRow(db, layout, child, key, &found, &current))
            return false;
        // A child without a row for this key has no flags that could be taken away.
        if (!found)
            continue;
        // Narrowing only clears flags: a child with {1, 1, 0} under new flags {1, 0, 1} ends with
        // {1, 0, 0} and does not gain the third. An unchanged row is not written again.
        const QList<bool> narrowed = andFlags(current, flags);
        if (narrowed != current && !updateRow(db, layout, child, key, narrowed))
            return false;
    }
    return true;
}

} // namespace

bool writeRow(DbConnection &db, const Layout &layout, qint64 userId, qint64 key,
              const QList<bool> &flags)
{
    bool found = false;
    QList<bool> existing;
    if (!readRow(db, layout, userId, key, &found, &existing))
        return false;
    // The user's own row comes first; if that update fails, the children are not touched.
    if (found)
        return updateRow(db, layout, userId, key, flags) &&
               narrowChildren(db, layout, userId, key, flags);
    // The two extra marks are for the user and the key, so three flag columns give five marks.
    QStringList marks(layout.flagColumns.size() + 2, QStringLiteral("?"));
    QSqlQuery q(db);
    return execBound(q,
                     QStringLiteral("INSERT INTO %1(UserID, %2, %3) VALUES(%4)")
                         .arg(layout.table, layout.keyColumn,
                              layout.flagColumns.join(QStringLiteral(", ")),
                              marks.join(QStringLiteral(", "))),
                     QVariantList{userId, key} + asInts(flags));
}

QList<Entry> readRows(DbConnection &db, const Layout &layout, qint64 userId)
{
    QList<Entry> rows;
    QSqlQuery q(db);
    if (!execBound(
            q,
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE UserID = ?")
                .arg(layout.keyColumn, layout.flagColumns.join(QStringLiteral(", ")), layout.table),
            {userId}))
        return rows;
    while (q.next()) {
        Entry entry{q.value(0).toLongLong(), {}};
        // Column 0 holds the key, so the flags start at column 1.
        for (int i = 0; i < layout.flagColumns.size(); ++i)
            entry.flags << (q.value(1 + i).toInt() != 0);
        rows << entry;
    }
    return rows;
}

bool writeRows(DbConnection &db, const Layout &layout, const LUUser &user,
               const QList<Entry> &entries, const Cap &cap)
{
    const LUCurUserRight *granter = Service::getCurUserRight();
    if (!granter || !mayEdit(db, user))
        return false;
    // Stops at the first failure. Rows of the user whose keys are not among the entries stay as
    // they are.
    for (const Entry &entry : entries)
        if (!writeRow(db, layout, user.ID, entry.key,
                      andFlags(entry.flags, cap(*granter, entry.key))))
            return false;
    return true;
}

} // namespace RightsWriter
