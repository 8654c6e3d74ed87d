/*
 * Stores and finds operation log rows by passing them through the shared insertRow and queryRows,
 * and adds the display text, which is worked out from type and content at reading time and is not
 * stored.
 */
#include "operationlogtable.h"

#include "core/languagetable.h"
#include "data/logtypecatalogue.h"
#include "data/lulogstruct.h"

OperationLogTable::OperationLogTable() : NodeLogTable("TOperationLog", OperationLogAllTypes) {}

void OperationLogTable::insertLog(const LUOperationLog &log, int level)
{
    // The Content column of this table is text.
    insertRow(level, log.userId, log.groupId, log.groupDeviceId, log.groupChannelId, log.happenTime,
              log.logType, QString::number(log.content), log.comment);
}

QList<LULogStruct *> OperationLogTable::queryLogs(const LogSearch &search)
{
    return recordsOf<LUOperationLog>(queryRows(search), [](const Row &row) {
        // For the certificate entries the text is a pattern whose placeholder takes the row's
        // comment; other texts are used unchanged.
        const QString text = typeText(row.logType, row.content);
        return isTrustCertificateEntry(row.logType, row.content) ? text.arg(row.comment) : text;
    });
}

QString OperationLogTable::typeText(int type, quint32 content)
{
    const int id = operationLogTextId(type, content);
    return id < 0 ? QString() : languageText(id);
}
