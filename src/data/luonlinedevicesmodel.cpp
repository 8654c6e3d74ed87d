/*
 * Turns raw search records into LUDevice rows for a view. A record is checked for length, copied
 * into a DODivSearchRecord and decoded into a device, which the model owns until clear() or its
 * destruction. data() reads the devices at display time and asks the configured devices model
 * whether each one is already added.
 */
#include "luonlinedevicesmodel.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "dodiv/dodiv.h"

#include <cstddef>
#include <cstring>

LUOnlineDevicesModel::LUOnlineDevicesModel(QObject *parent) : LUDeviceListModel(parent)
{
    setHeaders();
}

LUOnlineDevicesModel::~LUOnlineDevicesModel()
{
    qDeleteAll(m_devices);
}

void LUOnlineDevicesModel::setHeaders()
{
    setHeaderTexts(525, 529);
}

QVariant LUOnlineDevicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::BackgroundRole)
        return hoverBackground(index.row());
    // value() gives null for a row beyond the list, so an outdated index yields an empty variant.
    const LUDevice *device = m_devices.value(index.row());
    if (!device || role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return index.row() + 1;
    case 1: {
        // Looked up at each call, not stored in the row; without a configured devices model the
        // answer is "No".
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

namespace {
// A text field of the record: up to its first zero byte or its width.
template <size_t N> QByteArray field(const char (&text)[N])
{
    // A text that fills its whole field has no closing zero, so the length is bounded by N.
    return QByteArray(text, qsizetype(qstrnlen(text, N)));
}
} // namespace

const QByteArray LUOnlineDevicesModel::SecondFamilyType = QByteArrayLiteral("NAPIDV");

namespace {
// Fields up to the channel count must have arrived; what is missing of the
// trailing text reads as zero.
bool readRecord(const QByteArray &record, DODivSearchRecord *found)
{
    if (record.size() < qsizetype(offsetof(DODivSearchRecord, channel_count) + 4)) {
        qCDebug(lcData) << "search record too short:" << record.size();
        return false;
    }
    *found = {};
    // A longer record is cut at the size of the struct.
    std::memcpy(found, record.constData(), qMin(size_t(record.size()), sizeof *found));
    return true;
}

void fill(LUDevice *device, const DODivSearchRecord &found)
{
    device->FactoryType = field(found.device_type) == LUOnlineDevicesModel::SecondFamilyType ? 1 : 0;
    device->Address = QString::fromLatin1(field(found.address));
    // Only the low 16 bits count: 73536 becomes port 8000.
    device->Port = quint16(found.media_port & 0xffff);
    device->ChannelNum = quint32(found.channel_count);
    device->secondAddress = QString::fromLatin1(field(found.p2p_id));
}
} // namespace

void LUOnlineDevicesModel::addSearchResult(const QByteArray &record)
{
    DODivSearchRecord found;
    if (!readRecord(record, &found))
        return;
    // The record was checked above, so a refused one never leaves a begun row insertion open.
    const int row = int(m_devices.size());
    beginInsertRows(QModelIndex(), row, row);
    auto *device = new LUDevice(nullptr);
    fill(device, found);
    m_devices.append(device);
    endInsertRows();
}

void LUOnlineDevicesModel::replaceSearchResult(int row, const QByteArray &record)
{
    DODivSearchRecord found;
    if (row < 0 || row >= m_devices.size() || !readRecord(record, &found))
        return;
    // The same LUDevice object is refilled, so pointers to it stay valid.
    fill(m_devices[row], found);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

LUDevice *LUOnlineDevicesModel::deviceFromIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    auto *device = static_cast<LUDevice *>(index.internalPointer());
    // The pointer is only compared with the list, not followed, so one that is not in the list
    // gives null.
    return m_devices.contains(device) ? device : nullptr;
}

void LUOnlineDevicesModel::clear()
{
    // The reset brackets the deletion, so that views drop their indexes to the freed devices.
    beginResetModel();
    for (int i = int(m_devices.size()) - 1; i >= 0; --i)
        delete m_devices[i];
    m_devices.clear();
    endResetModel();
}
