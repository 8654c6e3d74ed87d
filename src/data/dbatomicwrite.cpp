#include "dbatomicwrite.h"

#include "core/logcategories.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
bool run(const DbConnection &db, const char *sql)
{
    QSqlQuery query(db);
    if (query.exec(QLatin1String(sql)))
        return true;
    qCDebug(lcData) << sql << "failed:" << query.lastError().text();
    return false;
}
} // namespace

DbAtomicWrite::DbAtomicWrite()
{
    // A savepoint alone begins a deferred transaction. Its first read takes
    // a shared lock, and while another connection (the log writer's, say)
    // holds the write lock, SQLite refuses to raise that shared lock at
    // once, without the busy wait: the write failed whenever the two met.
    // Taking the write lock first waits for the other writer instead.
    QSqlQuery begin(m_db);
    if (begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        m_started = m_outer = true;
        return;
    }
    const QString code = begin.lastError().nativeErrorCode();
    if (code == QLatin1String("5") || code == QLatin1String("6")) {
        // Another connection kept the write lock past the busy wait.
        qCDebug(lcData) << "cannot begin an atomic write:" << begin.lastError().text();
        return;
    }
    // The thread's connection is inside a transaction already.
    m_started = run(m_db, "SAVEPOINT atomic_write");
}

DbAtomicWrite::~DbAtomicWrite()
{
    if (!m_started || m_done)
        return;
    if (m_outer) {
        run(m_db, "ROLLBACK");
        return;
    }
    run(m_db, "ROLLBACK TO atomic_write");
    run(m_db, "RELEASE atomic_write");
}

bool DbAtomicWrite::commit()
{
    if (!m_started || m_done)
        return false;
    // A commit that fails leaves the transaction open; the destructor then
    // rolls it back, so no lock stays with the thread.
    m_done = run(m_db, m_outer ? "COMMIT" : "RELEASE atomic_write");
    return m_done;
}
