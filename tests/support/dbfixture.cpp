/*
 * Gives tests two ways into SQLite files. The functions that take a path open it on a connection
 * of their own and return results or errors as text. Those in ClientDb work through DbConnection
 * on the client's own database and end the process on a failed statement, so their callers get no
 * error to check. ClientDb::setUp() comes first, as it puts that database in place and loads the
 * settings and the language table.
 */
#include "dbfixture.h"

#include "support/testhome.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dbconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The counter gives each call its own connection name (helper-0, helper-1 and so on), so calls can
// nest. The result must not hold a query, as the connection is removed before it is returned.
template <typename F> auto withDatabase(const QString &path, F work)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("helper-%1").arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    // The handle passed here is a temporary that is gone at the end of the statement, before
    // removeDatabase() runs. False tells Qt not to open the connection again.
    auto result = work(QSqlDatabase::database(name, false));
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Two rows (1, NULL) and (2, a) become "1|NULL;2|a"; no rows give an empty string. Reading starts
// after the query's current position, so a fresh query is needed for all rows.
QString rowsText(QSqlQuery &q)
{
    QStringList out;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        out << fields.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

QString rowsOf(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return QStringLiteral("error: ") + q.lastError().text();
    return rowsText(q);
}

} // namespace

// Stops at the first statement that fails and returns it with its error; an empty string means
// success. No transaction is opened here, so earlier statements stay in effect.
QString execAll(const QString &path, const QStringList &statements)
{
    return withDatabase(path, [&](QSqlDatabase db) {
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                return sql + QStringLiteral(": ") + q.lastError().text();
        }
        return QString();
    });
}

QString queryRows(const QString &path, const QString &sql)
{
    return withDatabase(path, [&](QSqlDatabase db) { return rowsOf(db, sql); });
}

QString snapshot(const QString &path)
{
    return withDatabase(path, [&](QSqlDatabase db) {
        QString out = rowsOf(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                                "ORDER BY type, name"));
        QSqlQuery tables(db);
        tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "ORDER BY name"));
        while (tables.next()) {
            const QString table = tables.value(0).toString();
            // Quotes in a table name are doubled for SQL, so a"b is read as "a""b". Sorting by the
            // first column keeps the text from following storage order.
            out +=
                QLatin1Char('\n') + table + QLatin1Char(':') +
                rowsOf(db,
                       QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1")
                           .arg(QString(table).replace(QLatin1Char('"'), QLatin1String("\"\""))));
        }
        return out;
    });
}

QString installClientDatabase()
{
    initClientValues();
    const QString path = DbConnection::databaseFileName();
    // An existing database is left as it is, with whatever earlier calls stored in it.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFile::copy(TestHome::binDir() + QStringLiteral("/default.db"), path))
            qFatal("fixture: cannot copy default.db to %s", qPrintable(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    return path;
}

namespace ClientDb {

void setUp()
{
    installClientDatabase();
    Service::getSettings();
    loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    // A throw-away file needs no flush to the disk after every statement.
    exec(QStringLiteral("PRAGMA synchronous = OFF"));
}

// Returns the query executed but before its first row, so callers must call next() before reading.
// Values fill the placeholders in list order.
QSqlQuery run(const QString &sql, const QVariantList &values)
{
    DbConnection db;
    QSqlQuery q(db);
    if (!q.prepare(sql))
        qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

void exec(const QString &sql, const QVariantList &values)
{
    run(sql, values);
}

qint64 insert(const QString &sql, const QVariantList &values)
{
    return run(sql, values).lastInsertId().toLongLong();
}

QVariant value(const QString &sql, const QVariantList &values)
{
    // No row gives an invalid QVariant, which differs from the valid but null one of an SQL NULL.
    QSqlQuery q = run(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

QString rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = run(sql, values);
    return rowsText(q);
}

} // namespace ClientDb
