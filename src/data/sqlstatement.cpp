/*
 * Runs one statement through prepare, positional binding and exec, and reports a failure of either
 * step to DbFaults before returning false. After success the query is left active, so the caller
 * can step through its rows.
 */
#include "sqlstatement.h"

#include "core/logcategories.h"
#include "data/dbfaults.h"

#include <QSqlError>

bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql)) {
        qCDebug(lcData).noquote() << "prepare failed:" << sql << '-' << query.lastError().text();
        DbFaults::note(query.lastError());
        return false;
    }
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qCDebug(lcData).noquote() << "statement failed:" << sql << '-' << query.lastError().text();
        DbFaults::note(query.lastError());
        return false;
    }
    return true;
}
