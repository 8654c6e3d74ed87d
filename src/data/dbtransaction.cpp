#include "dbtransaction.h"

DbTransaction::DbTransaction() : m_began(m_connection.beginTransaction()) {}

DbTransaction::~DbTransaction()
{
    if (m_began)
        m_connection.endTransaction();
}
