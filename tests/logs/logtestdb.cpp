/*
 * Gives the log tests a client database: openLogTestDatabase() copies the default one into place
 * unless a file is already there, and the other helpers then run SQL on it, opening a connection
 * for each statement.
 */
#include "logtestdb.h"

#include "app/languagetable.h"
#include "app/settings.h"
#include "data/dbconnection.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

void openLogTestDatabase()
{
    initClientValues();
    Service::getSettings();
    loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    const QString path = DbConnection::databaseFileName();
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.db"), path));
    // The copy inherits the template's permissions, so a read-only template would give a database
    // that refuses writes.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void execSql(const QString &sql)
{
    DbConnection db;
    QSqlQuery q(db);
    if (!q.exec(sql))
        QFAIL(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
}

// A failed statement and an empty result look alike to the caller: both give an invalid QVariant.
QVariant sqlValue(const QString &sql)
{
    DbConnection db;
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

void clearLogTestTables()
{
    // Rows that refer to others go first: channels before group devices, and those before groups
    // and devices.
    for (const char *table : {"TSystemLog", "TOperationLog", "TAlarmLog", "TGroupChannel",
                              "TGroupDevice", "TGroup", "TDevice", "TUser"})
        execSql(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}
