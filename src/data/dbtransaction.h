#pragma once

#include "data/dbconnection.h"

// Groups the statements of a scope into one transaction of the thread's
// connection. Statements that succeeded are committed at the end of the
// scope even when others failed; only a commit that fails undoes them. A
// guard made while the thread already has an open transaction does not begin
// (SQLite refuses a nested BEGIN) and ends nothing, so the outer guard
// commits everything.
//
// NoWait begins without waiting for another connection's write lock: when
// that lock refuses it, busy() is true and the caller can leave its work for
// later instead of holding its own locks while SQLite waits.
class DbTransaction
{
public:
    enum Mode { Wait, NoWait };
    explicit DbTransaction(Mode mode = Wait);
    ~DbTransaction();

    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;

    // Ends the transaction now rather than at the end of the scope: false
    // when its commit failed (it is then rolled back). True for a guard that
    // did not begin, whose statements the outer transaction commits.
    bool commit();

    bool began() const { return m_began; }
    bool busy() const { return m_busy; }
    DbConnection &connection() { return m_connection; }

private:
    DbConnection m_connection;
    bool m_began = false;
    bool m_busy = false;
};
