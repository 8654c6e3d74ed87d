/*
 * Picks out the errors that mean the database file itself has failed and reports the first of
 * them. note filters the error, and s_seen then decides which thread stores the text, prints it
 * and emits the signal.
 */
#include "dbfaults.h"

#include "data/dbconnection.h"

#include <QMutex>
#include <QSqlError>

#include <atomic>
#include <cstdio>

namespace {

// SQLite's primary result codes of a file that cannot be trusted any more.
constexpr int SqliteIoErr = 10;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADb = 26;

std::atomic<bool> s_seen{false};
QMutex s_mutex;
QString s_first;

bool isFileFault(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    bool ok = false;
    // Extended codes carry the primary code in their low byte.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    // For example 266, a read error, masked with 0xff gives 10 and counts as an I/O fault. A code
    // that is not a number leaves ok false.
    return ok && (code == SqliteIoErr || code == SqliteCorrupt || code == SqliteNotADb);
}

} // namespace

DbFaults *DbFaults::instance()
{
    static DbFaults *faults = new DbFaults;
    return faults;
}

bool DbFaults::note(const QSqlError &error)
{
    if (!isFileFault(error))
        return false;
    // Sets and tests in one step, so of two threads failing together only one reports.
    if (s_seen.exchange(true))
        return true;
    const QString path = DbConnection::databaseFileName();
    const QString words = error.text().trimmed();
    {
        // Released before the signal, so a directly connected slot can call firstFault() without a
        // deadlock.
        QMutexLocker lock(&s_mutex);
        s_first = words;
    }
    std::fprintf(stderr,
                 "ocellus: the database %s failed (%s); nothing more is stored in it until "
                 "the client starts again\n",
                 qPrintable(path), qPrintable(words));
    std::fflush(stderr);
    emit instance()->faultSeen(path, words);
    return true;
}

bool DbFaults::seen()
{
    return s_seen.load();
}

QString DbFaults::firstFault()
{
    QMutexLocker lock(&s_mutex);
    return s_first;
}

void DbFaults::resetForTests()
{
    QMutexLocker lock(&s_mutex);
    s_first.clear();
    s_seen = false;
}
