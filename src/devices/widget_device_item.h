#pragma once

#include "device/ludevice.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class LUGroupChannel;
class QListWidget;
class QPushButton;
class QLabel;
class Widget_Device_Item_TitleBar;
class Widget_Device_Items;

// One device of the device list: its title bar above the rows of its
// channels, collapsed at first. Never owns or frees its device.
class Widget_Device_Item : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;
    static constexpr int Margin = 2;

    Widget_Device_Item(LUDevice *device, Widget_Device_Items *owner, QWidget *parent = nullptr);
    ~Widget_Device_Item() override;

    // Null once the device is gone.
    LUDevice *device() const { return m_device; }
    Widget_Device_Items *owner() const { return m_owner; }
    Widget_Device_Item_TitleBar *titleBar() const { return m_titleBar; }
    QListWidget *channelList() const { return m_channelList; }
    bool isExpanded() const { return m_expanded; }
    // Modifiers held at the last press on a channel row.
    Qt::KeyboardModifiers rowPressModifiers() const { return m_rowModifiers; }

    // The device is chosen for import.
    bool m_bDevIsChecked = false;

    // New channel records for the selected rows, in the order the list
    // reports them; the caller owns them. Empty only when no row is
    // selected (the page then imports the whole device).
    QList<LUGroupChannel *> selectedChannels() const;
    void refreshFromDevice();
    // For a virtual device's item after one of its real devices changed:
    // rows again, and online exactly while a row is connected.
    void updateFromRealDevice(LUDevice *real);
    // Shows the rows without changing the height (a channel picked from
    // outside).
    void expandChannels();
    // Selects that row when it exists.
    void selectChannel(int row);
    // Takes the item out of service before it is destroyed: no slot of it
    // acts on the device any more.
    void retire();

public slots:
    void show();
    void hide();
    void showDevice();
    void modifyDevice();
    void deleteDevice();
    void deviceRemoteConfig();
    void curuserChangeRes();
    void deviceLoginStatus(bool online);

signals:
    void deleteVirtualDeviceRequest(LUDevice *device);
    void modifyVirtualDeviceRequest();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fillChannels(bool create);
    void setNameLabel();
    void updateRights();
    bool mayConfigure() const;
    int collapsedHeight() const;
    int expandedHeight() const;
    void watchLogin(bool on);

    QPointer<LUDevice> m_device;
    Widget_Device_Items *m_owner;
    Widget_Device_Item_TitleBar *m_titleBar = nullptr;
    QListWidget *m_channelList = nullptr;
    bool m_expanded = false;
    bool m_watchingLogin = false;
    Qt::KeyboardModifiers m_rowModifiers;
    QMetaObject::Connection m_loginConnection;
};
