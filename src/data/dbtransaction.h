#pragma once

#include "data/dbconnection.h"

// Groups the statements of a scope into one transaction of the thread's
// connection. Statements that succeeded are committed at the end of the
// scope even when others failed; only a commit that fails undoes them. A
// guard made while the thread already has an open transaction does not begin
// (SQLite refuses a nested BEGIN) and ends nothing, so the outer guard
// commits everything.
class DbTransaction
{
public:
    DbTransaction();
    ~DbTransaction();

    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    bool began() const { return m_began; }
    DbConnection &connection() { return m_connection; }

private:
    DbConnection m_connection;
    bool m_began = false;
};
