#include "dbtransaction.h"

DbTransaction::DbTransaction(Mode mode)
{
    // In the body: m_busy is initialised after m_began, and would undo what
    // the begin said of it.
    m_began =
        mode == NoWait ? m_connection.tryBeginTransaction(m_busy) : m_connection.beginTransaction();
}

DbTransaction::~DbTransaction()
{
    commit();
}

bool DbTransaction::commit()
{
    if (!m_began)
        return true;
    m_began = false;
    // A commit that fails leaves the transaction open; every later statement
    // of this thread would then join it and never be committed, and its lock
    // would keep the other threads from writing.
    if (m_connection.endTransaction())
        return true;
    m_connection.rollbackTransaction();
    return false;
}
