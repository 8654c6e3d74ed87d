#pragma once

#include "data/ludevicelistmodel.h"

#include <QList>

class LUDevice;

// Devices found by a LAN search: temporary LUDevice objects without a
// database row, with a column that tells whether a configured device has
// the same address and port.
class LUOnlineDevicesModel : public LUDeviceListModel
{
    Q_OBJECT
public:
    // The device-type text of the second device family's search answers.
    static const QByteArray SecondFamilyType;

    explicit LUOnlineDevicesModel(QObject *parent = nullptr);
    ~LUOnlineDevicesModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Appends a row for one search record (the layout of DODivSearchRecord),
    // read within its length; a record too short for its fixed fields is
    // dropped.
    void addSearchResult(const QByteArray &record);
    // The row's device answered again: its row shows the newer record.
    void replaceSearchResult(int row, const QByteArray &record);
    LUDevice *deviceFromIndex(const QModelIndex &index) const;
    void clear();
    void setHeaders();
};
