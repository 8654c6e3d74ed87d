#pragma once

#include <QList>
#include <QTreeWidget>

class LUDevice;

// The real devices with their channels, to pick channels from for a
// virtual device. Filled once; it does not follow later state changes.
class LURealDeviceTree : public QTreeWidget
{
    Q_OBJECT
public:
    // Fills itself from the devices model.
    explicit LURealDeviceTree(QWidget *parent = nullptr);

    void load(const QList<LUDevice *> &devices);
    // The stored device of a top-level item, or of a channel item's parent.
    static LUDevice *deviceOf(const QTreeWidgetItem *item);
};

// Look and behaviour both device trees of the dialog share.
void setUpDeviceTree(QTreeWidget *tree);
