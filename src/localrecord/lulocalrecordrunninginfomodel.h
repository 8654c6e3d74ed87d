#pragma once

#include "data/lutablemodel.h"
#include "lulocalrecordoperator.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

class LUGroupChannel;

// The running-info table: one row per scheduled channel with its group,
// device, channel, stream type, schedule state and last record result, as
// the record operator reports them. Rows stay grouped by group and group
// device, a device's channels in ascending channel number.
class LULocalRecordRunningInfoModel : public LuTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 9;

    // Made on first use; lives for the whole run.
    static LULocalRecordRunningInfoModel *instance();
    explicit LULocalRecordRunningInfoModel(QObject *parent = nullptr);

    // One report {-1, 2} for every channel of every strategy.
    void fillFromSchedules();

    void removeChannelRow(LUGroupChannel *channel);
    void refreshChannelRow(LUGroupChannel *channel);
    // The switch of every ticked row; with none ticked the person is told
    // (text 502) and nothing changes. False when refused.
    bool startCheckedRecords();
    bool stopCheckedRecords();

    // 0 no row ticked, 1 every row, 2 some rows.
    int checkState() const;
    int headerCheckState() const { return m_headerCheckState; }
    void setHeaderCheckState(int state);
    void setAllChecked(bool checked);

    LUGroupChannel *channelAt(int row) const;
    // The stored report of a channel; state and result -1 without one.
    LocalRecordStatus statusOf(const LUGroupChannel *channel) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    static QString stateText(int state);
    static QString resultText(int result);

public slots:
    void localRecordStatusChanegeRes(const LocalRecordStatus &status);
    // The channel left the operator: its row goes too.
    void channelRemovedRes(qint64 channelId);

private:
    // The row before which a new channel's row goes.
    int insertionRow(const LUGroupChannel *channel) const;
    bool switchChecked(bool start);
    // Rows of channels deleted behind the operator's back go.
    void purgeDeletedChannels();
    void announceHeader();

    QList<QPointer<LUGroupChannel>> m_channels;
    QHash<const LUGroupChannel *, LocalRecordStatus> m_results;
    QStringList m_headers;
    int m_headerCheckState = 0;
};
