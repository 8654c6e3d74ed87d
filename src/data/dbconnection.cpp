#include "dbconnection.h"

#include "core/appglobals.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "data/dbfaults.h"

#include <QSqlError>
#include <QThreadStorage>

namespace {

// The thread's cached handle. Deleting it at thread end closes the
// connection, so the file is released even when a stray handle survives.
struct ThreadConnection
{
    explicit ThreadConnection(const QSqlDatabase &db) : database(db) {}
    ~ThreadConnection() { database.close(); }
    QSqlDatabase database;
};

QThreadStorage<ThreadConnection *> threadConnections;

QString quotedIdentifier(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

DbConnection::DbConnection() : QSqlDatabase(threadDatabase()), query(*this) {}

DbConnection::DbConnection(const DbConnection &other) : QSqlDatabase(other), query(*this) {}

DbConnection &DbConnection::operator=(const DbConnection &other)
{
    if (this != &other) {
        // The old statement object goes while its connection still exists.
        query = QSqlQuery(other);
        QSqlDatabase::operator=(other);
    }
    return *this;
}

DbConnection::~DbConnection() = default;

DbConnection::DbConnection(const QString &path, OpenTag)
    : QSqlDatabase(QStringLiteral("QSQLITE")), query(*this)
{
    if (path.isEmpty())
        return;
    qCDebug(lcData) << "database file:" << path;
    setDatabaseName(path);
    if (!open())
        qCDebug(lcData) << "cannot open the database:" << lastError().text();
    // The schema's cascades are what removes dependent rows on delete.
    QSqlQuery(*this).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

QSqlDatabase DbConnection::threadDatabase()
{
    if (ThreadConnection *cached = threadConnections.localData())
        return cached->database;
    // Before the application values exist the settings path is unknown; the
    // handle stays unopened and the next one made in this thread tries again.
    if (appSettingsName().isEmpty())
        return DbConnection(QString(), OpenTag{});
    // A failed open is cached as well: the thread does not retry, and its
    // statements fail with the open error.
    const DbConnection opened(databaseFileName(), OpenTag{});
    threadConnections.setLocalData(new ThreadConnection(opened));
    return opened;
}

QString DbConnection::databaseFileNameFor(const QString &settingsPath)
{
    return ::databaseFileNameFor(settingsPath);
}

QString DbConnection::databaseFileName()
{
    return databaseFileNameFor(appSettingsFileName());
}

QString DbConnection::nameById(const QString &table, qint64 id) const
{
    // A statement object of its own, so that a caller stepping through the
    // rows of `query` is not disturbed.
    QSqlQuery lookup(*this);
    lookup.prepare(QStringLiteral("SELECT Name FROM %1 WHERE ID = ?").arg(quotedIdentifier(table)));
    lookup.addBindValue(id);
    if (!lookup.exec()) {
        qCDebug(lcData) << "name lookup failed:" << lookup.lastError().text();
        return QString();
    }
    return lookup.next() ? lookup.value(0).toString() : QString();
}

void DbConnection::releaseMemory()
{
    QSqlQuery(*this).exec(QStringLiteral("PRAGMA shrink_memory"));
}

void DbConnection::closeThreadConnection()
{
    if (threadConnections.hasLocalData())
        threadConnections.setLocalData(nullptr); // deletes and closes it
}

bool DbConnection::beginTransaction()
{
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    qCDebug(lcData) << "cannot begin a transaction:" << query.lastError().text();
    DbFaults::note(query.lastError());
    return false;
}

bool DbConnection::tryBeginTransaction(bool &busy)
{
    busy = false;
    int waitMs = 5000;
    if (query.exec(QStringLiteral("PRAGMA busy_timeout")) && query.next())
        waitMs = query.value(0).toInt();
    query.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    const bool began = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!began) {
        // SQLITE_BUSY or SQLITE_LOCKED: another connection writes.
        const QString code = query.lastError().nativeErrorCode();
        busy = code == QLatin1String("5") || code == QLatin1String("6");
        if (!busy)
            qCDebug(lcData) << "cannot begin a transaction:" << query.lastError().text();
    }
    query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));
    return began;
}

bool DbConnection::endTransaction()
{
    if (query.exec(QStringLiteral("END")))
        return true;
    qCDebug(lcData) << "cannot end a transaction:" << query.lastError().text();
    DbFaults::note(query.lastError());
    return false;
}

void DbConnection::rollbackTransaction()
{
    query.exec(QStringLiteral("ROLLBACK"));
}
