#include "sqlstatement.h"

#include <QDebug>
#include <QSqlError>

bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql)) {
        qDebug().noquote() << "prepare failed:" << sql << '-' << query.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qDebug().noquote() << "statement failed:" << sql << '-' << query.lastError().text();
        return false;
    }
    return true;
}
