#pragma once

#include "support/dbfixture.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class LUUser;

// A database for the user tests: the shipped default.db copied to the
// client's database path, a cheap password hash, and rows made with bound
// statements.
namespace UsersFixture {

// Once per process, before the first database handle: the database, the
// English texts and a cheap hash.
void setUp();
// Nobody logged in, and no users, devices or groups (the cascades take
// the rights and the tree with them).
void reset();

// Inserts a user through the user table; the caller owns the record.
LUUser *addUser(const QString &name, const QString &password, int type, qint64 parentId = -1);
// Logs the record in without a password (the service locator takes it).
void makeCurrent(LUUser *user);

// A user record the test owns.
using UserPtr = std::unique_ptr<LUUser>;

qint64 addDevice(const QString &name);
// A group with one group device of the device and one channel node.
qint64 addChannel(qint64 deviceId, const QString &name);

// A single value of a row, read with a bound statement.
using ClientDb::value;

} // namespace UsersFixture
