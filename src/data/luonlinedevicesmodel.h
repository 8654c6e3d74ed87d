#pragma once

#include "widgets/lutablemodel.h"

#include <QList>
#include <QStringList>

class LUDevice;

// Devices found by a LAN search: temporary LUDevice objects without a
// database row, with a column that tells whether a configured device has
// the same address and port.
class LUOnlineDevicesModel : public LuTableModel
{
    Q_OBJECT
public:
    explicit LUOnlineDevicesModel(QObject *parent = nullptr);
    ~LUOnlineDevicesModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appends a row for one search record; a record too short for its
    // fixed fields is dropped.
    void addSearchResult(const QByteArray &record);
    LUDevice *deviceFromIndex(const QModelIndex &index) const;
    void clear();
    void setHeaders();

private:
    QList<LUDevice *> m_devices;
    QStringList m_headers;
};
