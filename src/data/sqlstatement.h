#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Prepares a statement, binds the values in order and runs it. On failure
// the statement text (with its placeholders, never the values, which may be
// password hashes) and the error go to the debug output.
bool execBound(QSqlQuery &query, const QString &sql, const QVariantList &values = {});
