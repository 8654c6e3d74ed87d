#include "dbcheck.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
QString faultOf(QSqlDatabase &db)
{
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
    // quick_check reads every page: a file cut short or overwritten in the
    // middle fails here, where opening it alone would not notice.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")))
        return query.lastError().text();
    if (!query.next())
        return QStringLiteral("no answer to the integrity check");
    if (const QString verdict = query.value(0).toString(); verdict != QLatin1String("ok"))
        return verdict;
    query.finish();
    if (!query.exec(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'TUser'")) ||
        !query.next())
        return query.lastError().text();
    if (query.value(0).toInt() != 1)
        return QStringLiteral("it holds none of the client's tables");
    return QString();
}
} // namespace

QString databaseFault(const QString &path)
{
    // The answer goes into one line of a message.
    const QString name = QStringLiteral("dbcheck-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString fault;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        fault = faultOf(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return fault.simplified();
}
