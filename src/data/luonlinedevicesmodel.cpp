#include "luonlinedevicesmodel.h"

#include "app/languagetable.h"
#include "app/model_servicelocator.h"
#include "data/ludevicesmodel.h"
#include "device/devsearchrecord.h"
#include "device/ludevice.h"

#include <QDebug>

LUOnlineDevicesModel::LUOnlineDevicesModel(QObject *parent) : LuTableModel(parent)
{
    setHeaders();
}

LUOnlineDevicesModel::~LUOnlineDevicesModel()
{
    qDeleteAll(m_devices);
}

void LUOnlineDevicesModel::setHeaders()
{
    m_headers.clear();
    for (int id = 525; id <= 529; ++id)
        m_headers << languageText(id);
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QModelIndex LUOnlineDevicesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent) || parent.isValid())
        return QModelIndex();
    return createIndex(row, column, m_devices.value(row));
}

int LUOnlineDevicesModel::rowCount(const QModelIndex &) const
{
    return int(m_devices.size());
}

int LUOnlineDevicesModel::columnCount(const QModelIndex &) const
{
    return int(m_headers.size());
}

QVariant LUOnlineDevicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::BackgroundRole)
        return hoverBackground(index.row());
    const LUDevice *device = m_devices.value(index.row());
    if (!device || role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return index.row() + 1;
    case 1: {
        const LUDevicesModel *configured = Service::getDevicesModel();
        return configured && configured->isDeviceAdded(device, false) ? QStringLiteral("Yes")
                                                                      : QStringLiteral("No");
    }
    case 2:
        return device->Address;
    case 3:
        return int(device->Port);
    case 4:
        return device->ChannelNum;
    default:
        return QVariant();
    }
}

QVariant LUOnlineDevicesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

void LUOnlineDevicesModel::addSearchResult(const QByteArray &record)
{
    using namespace DevSearchRecord;
    if (record.size() < ChannelsOffset + 4) {
        qDebug() << "search record too short:" << record.size();
        return;
    }
    const int row = int(m_devices.size());
    beginInsertRows(QModelIndex(), row, row);
    auto *device = new LUDevice(nullptr);
    device->FactoryType = text(record, TypeOffset, TypeSize) == secondFamilyType() ? 1 : 0;
    device->Address =
        QStringLiteral("%1").arg(QString::fromLatin1(text(record, AddressOffset, AddressSize)));
    device->Port = quint16(number(record, PortOffset, 2));
    device->ChannelNum = number(record, ChannelsOffset, 4);
    device->secondAddress = QString::fromLatin1(
        text(record, SecondAddressOffset, int(record.size()) - SecondAddressOffset));
    m_devices.append(device);
    endInsertRows();
}

LUDevice *LUOnlineDevicesModel::deviceFromIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    auto *device = static_cast<LUDevice *>(index.internalPointer());
    return m_devices.contains(device) ? device : nullptr;
}

void LUOnlineDevicesModel::clear()
{
    beginResetModel();
    for (int i = int(m_devices.size()) - 1; i >= 0; --i)
        delete m_devices[i];
    m_devices.clear();
    endResetModel();
}
