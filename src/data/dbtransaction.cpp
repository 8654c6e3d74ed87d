#include "dbtransaction.h"

DbTransaction::DbTransaction(Mode mode)
    : m_began(mode == NoWait ? m_connection.tryBeginTransaction(m_busy)
                             : m_connection.beginTransaction())
{}

DbTransaction::~DbTransaction()
{
    // A commit that fails leaves the transaction open; every later statement
    // of this thread would then join it and never be committed, and its lock
    // would keep the other threads from writing.
    if (m_began && !m_connection.endTransaction())
        m_connection.rollbackTransaction();
}
