#pragma once

#include "widgets/widget_dialogbase.h"

#include <QList>

class LUDevice;
class LURealDeviceTree;
class LUVirtualDeviceTree;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

// The result of a confirmed virtual-device dialog: the working copies of
// the stored virtual devices (same ID) and the new ones (ID -1), in the
// order shown. Marks on the stored devices say what to delete and rename.
// Whoever applies it takes out the devices it keeps; the rest are freed
// with the list.
class VirtualDeviceList : public QObject
{
    Q_OBJECT
public:
    explicit VirtualDeviceList(const QList<LUDevice *> &list) : devices(list) {}
    ~VirtualDeviceList() override;

    QList<LUDevice *> devices;
};

// Composes virtual devices from channels of real devices: the real devices
// on the left, the virtual ones on the right, buttons between them.
class Widget_Device_Add_Virtual : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Device_Add_Virtual(QWidget *parent = nullptr);

    LURealDeviceTree *realTree() const { return m_pTreeRealDev; }
    LUVirtualDeviceTree *virtualTree() const { return m_pTreeVirtualDev; }
    QPushButton *modifyButton() const { return m_pBtnModify; }

public slots:
    void OnImport();
    void OnImportAll();
    void OnRightTreeItemClicked(QTreeWidgetItem *item, int column);
    void OnYes();
    void OnCancel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();

    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    LURealDeviceTree *m_pTreeRealDev = nullptr;
    LUVirtualDeviceTree *m_pTreeVirtualDev = nullptr;
    QPushButton *m_pBtnImport = nullptr;
    QPushButton *m_pBtnImportAll = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnModify = nullptr;
    QPushButton *m_pBtnDelete = nullptr;
    QPushButton *m_pBtnOk = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    bool m_watchingDialog = false;
};
