#pragma once

#include "data/lutablemodel.h"
#include "device/ludevice.h"

#include <QList>
#include <QStringList>

// Base of the tables whose rows are devices: one LUDevice per row (the
// index's internal pointer) and column titles from language texts.
class LUDeviceListModel : public LuTableModel
{
    Q_OBJECT
public:
    using LuTableModel::LuTableModel;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    // The titles become the language texts first to last.
    void setHeaderTexts(int first, int last);

    QList<LUDevice *> m_devices;
    QStringList m_headers;
};
