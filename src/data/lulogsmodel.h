#pragma once

#include "data/lulog.h"
#include "data/lutablemodel.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

class LULogStruct;
class LUUser;

// The rows of one log search, or of a log backup file, in seven columns:
// number, time, event, user, group, group device, channel.
class LULogsModel : public LuTableModel
{
    Q_OBJECT
public:
    explicit LULogsModel(QObject *parent = nullptr);
    ~LULogsModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Replaces the rows with a search of a log kind (0 alarm, 1 operation,
    // 2 system). A null user means the logged-in user's view; node IDs of -1
    // add no tree condition (the system log has none); typeIndex is an index
    // of the kind's list in the log type catalogue.
    void queryLogs(const LUUser *user, const LogNodeIds &nodes, int typeIndex,
                   const QDateTime &from, const QDateTime &to, int kind);
    // Replaces the rows with records read from a backup file; takes them over.
    void setLogs(const QList<LULogStruct *> &logs);
    LULogStruct *logAt(int row) const;

    // New records of such a search; the caller owns them.
    static QList<LULogStruct *> queryLogRecords(const LUUser *user, const LogNodeIds &nodes,
                                                int typeIndex, const QDateTime &from,
                                                const QDateTime &to, int kind);

private:
    void replaceRecords(const QList<LULogStruct *> &logs);

    QList<LULogStruct *> m_records;
    QStringList m_headers;
};
