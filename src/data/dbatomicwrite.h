#pragma once

#include "data/dbconnection.h"

// The statements run on the thread's connection between construction and
// commit() land together or not at all: a guard destroyed without a
// successful commit undoes them. Outside a transaction it begins one that
// holds the write lock from the start; inside a transaction that a caller
// already holds it is a savepoint of it.
class DbAtomicWrite
{
public:
    DbAtomicWrite();
    ~DbAtomicWrite();
    DbAtomicWrite(const DbAtomicWrite &) = delete;
    DbAtomicWrite &operator=(const DbAtomicWrite &) = delete;

    bool started() const { return m_started; }
    // False when the guard never started or the release failed; the
    // statements are then undone when the guard goes.
    bool commit();

private:
    DbConnection m_db;
    bool m_started = false;
    bool m_done = false;
    bool m_outer = false; // began the transaction rather than a savepoint
};
