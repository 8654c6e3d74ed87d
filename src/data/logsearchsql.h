#pragma once

#include "data/logsearch.h"
#include "data/sqlstatement.h"

#include <QVariantList>

class QSqlQuery;

// The WHERE clause of a log search on the table aliased "L", with its values
// to bind in order. False when the search can find nothing (no valid scope,
// or no user to see the entries of).
bool buildLogWhere(const LogSearch &search, bool withNodes, int allTypesCode, QString &where,
                   QVariantList &values);
