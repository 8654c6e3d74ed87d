#pragma once

#include <QAbstractTableModel>

#include <deque>

class Model_Alarm;

// The alarm table of the status bar: one row per listed alarm, newest on
// top, its cells read from the alarm. A storm adds a row and drops the
// bottom one hundreds of times a second; a row here is one pointer, added
// and dropped at either end without touching the others (an item model
// of eight items a row searched all of them for each item it let go).
class AlarmTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit AlarmTable(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // By the cells' texts, equal texts kept in their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void prepend(Model_Alarm *alarm);
    void removeRowAt(int row);
    // The alarm's row, -1 when it has none; looked for from the bottom or
    // from the top.
    int rowOf(const Model_Alarm *alarm, bool fromBottom) const;
    // The rows anew, top first.
    void reset(std::deque<Model_Alarm *> rows);
    // The alarm's cell changed.
    void cellChanged(int row, int column);

private:
    std::deque<Model_Alarm *> m_rows; // top first
};
