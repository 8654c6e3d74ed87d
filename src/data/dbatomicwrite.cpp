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

DbAtomicWrite::DbAtomicWrite() : m_started(run(m_db, "SAVEPOINT atomic_write")) {}

DbAtomicWrite::~DbAtomicWrite()
{
    if (!m_started || m_done)
        return;
    run(m_db, "ROLLBACK TO atomic_write");
    run(m_db, "RELEASE atomic_write");
}

bool DbAtomicWrite::commit()
{
    if (!m_started || m_done)
        return false;
    m_done = run(m_db, "RELEASE atomic_write");
    return m_done;
}
