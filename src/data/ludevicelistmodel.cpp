/*
 * Presents a flat list of devices as table rows, with titles looked up by a range of text numbers.
 * Derived models fill the device list and supply the cell contents; the number of titles alone
 * sets the column count.
 */
#include "ludevicelistmodel.h"

#include "core/languagetable.h"

QModelIndex LUDeviceListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent) || parent.isValid())
        return QModelIndex();
    return createIndex(row, column, m_devices.value(row));
}

int LUDeviceListModel::rowCount(const QModelIndex &) const
{
    return int(m_devices.size());
}

int LUDeviceListModel::columnCount(const QModelIndex &) const
{
    return int(m_headers.size());
}

QVariant LUDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

void LUDeviceListModel::setHeaderTexts(int first, int last)
{
    m_headers.clear();
    // Both ends count: 447 to 451 gives five columns. A last below first leaves no columns and
    // sends no signal.
    for (int id = first; id <= last; ++id)
        m_headers << languageText(id);
    if (!m_headers.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_headers.size()) - 1);
}
