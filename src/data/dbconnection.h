#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// A handle on the calling thread's own connection to the user's database.
// The first handle made in a thread opens the file; every later handle in
// that thread shares the open connection, so a transaction begun through
// one handle covers statements run through any other. The connection is
// closed when its thread ends. Handles must not cross threads.
class DbConnection : public QSqlDatabase
{
public:
    DbConnection();
    DbConnection(const DbConnection &other);
    DbConnection &operator=(const DbConnection &other);
    ~DbConnection();

    // The database file that belongs to the settings file at settingsPath:
    // every ".ini" in the path (case-sensitive) becomes ".db".
    static QString databaseFileNameFor(const QString &settingsPath);
    // The database file of the user's settings file.
    static QString databaseFileName();

    // The Name column of the row with this ID, or an empty string.
    QString nameById(const QString &table, qint64 id) const;

    // Gives back the memory the connection holds for itself, its cache of
    // database pages above all (up to 2 MB, kept once filled): for a thread
    // whose burst of work is over.
    void releaseMemory();
    // Closes the calling thread's own connection; the next handle made in
    // the thread opens it again. All its memory goes with it, the statement
    // and lookaside memory a shrink leaves. For a thread with no handle
    // left whose burst of work is over.
    static void closeThreadConnection();

    bool beginTransaction();
    // BEGIN IMMEDIATE without waiting for another connection's write lock;
    // busy is set when that lock was what refused it.
    bool tryBeginTransaction(bool &busy);
    bool endTransaction();
    void rollbackTransaction();

    // Statement object of this handle, on the thread's connection.
    QSqlQuery query;

private:
    struct OpenTag
    {};
    // A new connection on path; an empty path leaves it unopened.
    DbConnection(const QString &path, OpenTag);
    static QSqlDatabase threadDatabase();
};
