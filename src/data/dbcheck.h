#pragma once

#include <QString>

// Why the file cannot serve as the client's database: not an SQLite
// database, damaged pages, or no user table. Empty when it can. The file is
// opened read-only and never changed.
QString databaseFault(const QString &path);
