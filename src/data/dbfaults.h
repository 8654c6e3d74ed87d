#pragma once

#include <QObject>
#include <QString>

class QSqlError;

// Faults of the database file under the running client: an SQLite error
// of the corrupt, not-a-database or I/O kind. The first one is told once,
// on stderr and to whoever listens (the status bar); from then on the log
// writer stores nothing more and counts what it did not store, instead of
// failing row by row without a word. The next start refuses the damaged
// file as before. Any thread.
class DbFaults : public QObject
{
    Q_OBJECT
public:
    static DbFaults *instance();

    // Looks at the error of a failed statement; true when it is such a
    // fault (told when it is the first).
    static bool note(const QSqlError &error);
    // A fault was seen in this run.
    static bool seen();
    // What the first fault said; empty when none.
    static QString firstFault();

    // Tests damage one database after another.
    static void resetForTests();

signals:
    // The first fault, with the database's path and SQLite's words;
    // emitted on the thread that met it.
    void faultSeen(const QString &path, const QString &error);

private:
    DbFaults() = default;
};
