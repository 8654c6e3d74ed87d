#pragma once

#include "widgets/tabpage.h"

#include <QFrame>
#include <QItemSelection>

class LUDevice;
class LuTableView;
class QHBoxLayout;
class QItemSelectionModel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The "device" page: every configured device in a table, with adding by
// hand and from the LAN, modifying, deleting and remote configuration. It
// holds no device data; every change goes through the devices model.
class Widget_DeviceManagement : public QFrame, public TabPage
{
    Q_OBJECT
public:
    explicit Widget_DeviceManagement(QWidget *parent = nullptr);
    ~Widget_DeviceManagement() override;

    // TabPage
    ViewType viewType() const override { return ViewType::Device; }
    bool isBusy() const override { return false; }
    void stop() override {}

    LuTableView *deviceTable() const { return m_pDeviceTable; }

public slots:
    void addDevice();
    void showOnlineDevice();
    void modifyDevice();
    void deleteDevice();
    void remoteConfiguration();
    void searchDevice(const QString &text);
    void selectionChangedResponse(const QItemSelection &selected, const QItemSelection &deselected);
    void curuserChangeRes();
    void deviceLoginStatus(bool online);

private:
    void buildForm();
    void setUpTable();
    void connectSignals();
    void applyRights();
    // The device of the table's current row; null when there is none.
    LUDevice *currentDevice() const;
    // Remote follows the next login result of the device.
    void followLogin(LUDevice *device);

    QItemSelectionModel *m_selection = nullptr;

    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnOnlineDevice = nullptr;
    QPushButton *m_pBtnModify = nullptr;
    QPushButton *m_pBtnDelete = nullptr;
    QPushButton *m_pBtnRemote = nullptr;
    QLineEdit *m_pEdtSearch = nullptr;
    LuTableView *m_pDeviceTable = nullptr;
};
