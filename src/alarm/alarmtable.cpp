/*
 * Shows a deque of alarm pointers as a flat, read-only Qt table whose cell texts are worked out
 * from the alarm at each request. The table never deletes an alarm: Model_Alarms owns them, so a
 * row has to go before its alarm is deleted. Each change to the rows is wrapped in the matching
 * model signals, which keeps views and persistent indexes in step. Sorting orders the rows present
 * at that moment, and a later alarm still enters at the top.
 */
#include "alarmtable.h"

#include "alarm/model_alarms.h"
#include "core/languagetable.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Language text ids by column: column 3 is headed by text 1487, for instance.
constexpr int HeaderTexts[Model_Alarms::ColumnCount] = {335, 336, 337, 1487, 338, 1630, 339, 340};
constexpr int NoCaptureText = 333;
constexpr int NoRecordText = 334;

// Gives only the file name of the path, or the given text when the alarm names no file.
QString fileText(const QString &path, int emptyTextId)
{
    return path.isEmpty() ? languageText(emptyTextId) : QFileInfo(path).fileName();
}

// Serves both display and sorting, so the file columns sort by file name or placeholder text, not
// by the whole path.
QString cellText(const Model_Alarm *alarm, int column)
{
    switch (column) {
    case 0:
        return alarm->timeText;
    case 1:
        return alarm->groupName;
    case 2:
        return alarm->deviceName;
    case 3:
        return alarm->channelName;
    case 4:
        return alarm->typeText();
    case 5:
        return alarm->stateText;
    case Model_Alarms::CaptureColumn:
        return fileText(alarm->capturePath, NoCaptureText);
    case Model_Alarms::RecordColumn:
        return fileText(alarm->recordPath, NoRecordText);
    default:
        return QString();
    }
}

} // namespace

AlarmTable::AlarmTable(QObject *parent) : QAbstractTableModel(parent) {}

int AlarmTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AlarmTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Model_Alarms::ColumnCount;
}

QVariant AlarmTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const Model_Alarm *alarm = m_rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(alarm, column);
    case Qt::ForegroundRole:
        // The file names are links, blue.
        if (column == Model_Alarms::CaptureColumn && !alarm->capturePath.isEmpty())
            return QBrush(Qt::blue);
        if (column == Model_Alarms::RecordColumn && !alarm->recordPath.isEmpty())
            return QColor(Qt::blue);
        return QVariant();
    case Qt::ToolTipRole:
        // The whole file, which the cell may show cut.
        if (column == Model_Alarms::CaptureColumn && !alarm->capturePath.isEmpty())
            return QDir::toNativeSeparators(alarm->capturePath);
        if (column == Model_Alarms::RecordColumn && !alarm->recordPath.isEmpty())
            return QDir::toNativeSeparators(alarm->recordPath);
        return QVariant();
    case Model_Alarms::AlarmRole:
        // One column is enough to get from a row to its alarm; other columns answer with an empty
        // value.
        if (column == 0)
            return QVariant::fromValue(static_cast<void *>(const_cast<Model_Alarm *>(alarm)));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant AlarmTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range go to the base class, which also keeps the section a
    // valid index into HeaderTexts.
    if (orientation != Qt::Horizontal || section < 0 || section >= Model_Alarms::ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return languageText(HeaderTexts[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft);
    return QVariant();
}

Qt::ItemFlags AlarmTable::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void AlarmTable::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= Model_Alarms::ColumnCount || m_rows.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<QString> texts;
    texts.reserve(m_rows.size());
    // Each text is made once here, not again at every comparison.
    for (const Model_Alarm *alarm : m_rows)
        texts.push_back(cellText(alarm, column));
    std::vector<int> moved(m_rows.size()); // new row -> old row
    std::iota(moved.begin(), moved.end(), 0);
    std::stable_sort(moved.begin(), moved.end(), [&](int a, int b) {
        const int c = QString::compare(texts[size_t(a)], texts[size_t(b)]);
        // Descending swaps the test instead of reversing the result, so equal texts keep their
        // order both ways.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::deque<Model_Alarm *> sorted;
    std::vector<int> newRowOf(m_rows.size());
    for (size_t row = 0; row < moved.size(); ++row) {
        sorted.push_back(m_rows[size_t(moved[row])]);
        // The inverse of moved: texts b, c, a sorted ascending give moved {2, 0, 1} and newRowOf
        // {1, 2, 0}, so old row 0 is now row 1.
        newRowOf[size_t(moved[row])] = int(row);
    }
    m_rows.swap(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before)
        after.append(index(newRowOf[size_t(old.row())], old.column()));
    // Selections held by views follow their alarms to the new rows through this.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void AlarmTable::prepend(Model_Alarm *alarm)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.push_front(alarm);
    endInsertRows();
}

void AlarmTable::removeRowAt(int row)
{
    // Lets a caller pass on the -1 of rowOf for an alarm without a row.
    if (row < 0 || row >= int(m_rows.size()))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

int AlarmTable::rowOf(const Model_Alarm *alarm, bool fromBottom) const
{
    const int rows = int(m_rows.size());
    for (int i = 0; i < rows; ++i) {
        // With 3 rows, a search from the bottom visits 2, 1, 0.
        const int row = fromBottom ? rows - 1 - i : i;
        if (m_rows[size_t(row)] == alarm)
            return row;
    }
    return -1;
}

// Replaced pointers are dropped without being followed.
void AlarmTable::reset(std::deque<Model_Alarm *> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void AlarmTable::cellChanged(int row, int column)
{
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
}
