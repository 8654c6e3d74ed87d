/*
 * Shows log records as a flat table and owns them. queryLogs() fetches a list from the database
 * through queryLogRecords(), setLogs() takes a ready one, and both end in replaceRecords(), which
 * deletes the old records inside a model reset. queryLogRecords() uses no record or header of the
 * model, so it leaves the display unchanged.
 */
#include "lulogsmodel.h"

#include "core/languagetable.h"
#include "data/alarmlogtable.h"
#include "data/logtypecatalogue.h"
#include "data/lulogstruct.h"
#include "data/luuser.h"
#include "data/operationlogtable.h"
#include "data/systemlogtable.h"

namespace {
// A negative ID means no node and leaves that filter unset.
std::optional<qint64> nodeId(qint64 id)
{
    return id >= 0 ? std::optional<qint64>(id) : std::nullopt;
}
} // namespace

LULogsModel::LULogsModel(QObject *parent) : LuTableModel(parent)
{
    // Seven titles, in the order of columns 0 to 6 in data(); columnCount() follows from them, so
    // a new column needs both.
    for (int id = 518; id <= 524; ++id)
        m_headers << languageText(id);
}

LULogsModel::~LULogsModel()
{
    qDeleteAll(m_records);
}

QModelIndex LULogsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent) || parent.isValid())
        return {};
    return createIndex(row, column, row < m_records.size() ? m_records.at(row) : nullptr);
}

int LULogsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int LULogsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant LULogsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !index.model() || index.row() < 0 || index.column() < 0)
        return {};
    if (role == Qt::BackgroundRole)
        return hoverBackground(index.row());
    if (role != Qt::DisplayRole || index.row() >= m_records.size())
        return {};
    const LULogStruct *log = m_records.at(index.row());
    switch (index.column()) {
    case 0:
        return index.row() + 1;
    case 1:
        return log->happenTime;
    case 2:
        return log->contentText;
    case 3:
        return log->userName;
    case 4:
        return log->groupName;
    case 5:
        return log->groupDeviceName;
    case 6:
        return log->groupChannelName;
    default:
        return {};
    }
}

QVariant LULogsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return {};
}

QList<LULogStruct *> LULogsModel::queryLogRecords(const LUUser *user, const LogNodeIds &nodes,
                                                  int typeIndex, const QDateTime &from,
                                                  const QDateTime &to, int kind)
{
    // Relies on the alarm and system codes being the two ends of the range of kinds.
    if (kind < LogKindAlarm || kind > LogKindSystem)
        return {};
    LogSearch search;
    // A given user narrows the search to his entries; without one the logged-in viewer is passed
    // instead.
    if (user)
        search.userId = user->ID;
    else
        search.viewer = currentLogViewer();
    search.type = LogTypeCatalogue::instance()->typeCodeAt(kind, typeIndex);
    search.from = from;
    search.to = to;
    // Returns before the node IDs are set, so they do not narrow a search of system entries.
    if (kind == LogKindSystem)
        return SystemLogTable().queryLogs(search);
    search.groupId = nodeId(nodes.groupId);
    search.groupDeviceId = nodeId(nodes.groupDeviceId);
    search.groupChannelId = nodeId(nodes.groupChannelId);
    return kind == LogKindAlarm ? AlarmLogTable().queryLogs(search)
                                : OperationLogTable().queryLogs(search);
}

void LULogsModel::queryLogs(const LUUser *user, const LogNodeIds &nodes, int typeIndex,
                            const QDateTime &from, const QDateTime &to, int kind)
{
    replaceRecords(queryLogRecords(user, nodes, typeIndex, from, to, kind));
}

// Takes ownership. The list must not contain records already shown, because those are deleted
// before it is stored.
void LULogsModel::setLogs(const QList<LULogStruct *> &logs)
{
    replaceRecords(logs);
}

// The model keeps the record; the pointer holds until the next replaceRecords().
LULogStruct *LULogsModel::logAt(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row) : nullptr;
}

void LULogsModel::replaceRecords(const QList<LULogStruct *> &logs)
{
    // The deletion sits inside the reset because model indexes carry pointers to the old records.
    beginResetModel();
    qDeleteAll(m_records);
    m_records = logs;
    endResetModel();
}
