// Puts the device entry dialogs on screen the way the device pages show
// them, so that they can be looked at (and captured by scripts/screenshot.sh).
//
//   devicesdemo --scene add|add-refused|modify|virtual|name|password|password-refused|
//                       items|tree-drag|import|devicepage|wizard0|wizard1|wizard2
//               [--quit-after ms]
//
// It runs on a database of its own in the current HOME: start it with a
// throw-away HOME. The devices it lists are rows only; nothing is contacted.

#include "demostart.h"

#include "app/model_servicelocator.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "devices/lurealdevicetree.h"
#include "devices/luvirtualdevicetree.h"
#include "devices/widget_device_add.h"
#include "devices/widget_device_add_virtual.h"
#include "devices/widget_device_group_input.h"
#include "listscenes.h"
#include "pagescenes.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_check_password.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

namespace {

// A small fleet: three recorders, a camera and one virtual device that
// borrows channels of two of them.
void seedDevices()
{
    DbConnection db;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO TDevice(ID, Name, Address, DeviceID, IDType, Port, User, "
                             "Password, ChannelNum, IsVirtualDevice, FactoryType) "
                             "VALUES(?, ?, ?, '', 0, ?, 'admin', '', ?, ?, 0)"));
    const auto device = [&q](int id, const char *name, int port, int channels, bool isVirtual) {
        q.addBindValue(id);
        q.addBindValue(QString::fromLatin1(name));
        q.addBindValue(isVirtual ? QString() : QStringLiteral("127.0.0.1"));
        q.addBindValue(port);
        q.addBindValue(channels);
        q.addBindValue(int(isVirtual));
        q.exec();
    };
    device(1, "Gate DVR", 6001, 8, false);
    device(2, "Warehouse NVR", 6002, 16, false);
    device(3, "Office camera", 6003, 1, false);
    device(4, "Yard DVR", 6004, 4, false);
    device(5, "Entrances", 0, 4, true);
    q.prepare(QStringLiteral("INSERT INTO TVirtualChannel(VirtualDeviceID, RealDeviceID, "
                             "ChannelNo, RowNo) VALUES(5, ?, ?, ?)"));
    const int borrowed[][2] = {{1, 0}, {1, 1}, {2, 4}, {4, 2}};
    for (int row = 0; row < 4; ++row) {
        q.addBindValue(borrowed[row][0]);
        q.addBindValue(borrowed[row][1]);
        q.addBindValue(row);
        q.exec();
    }
}

// What the device list shows after the logins: two online, the NVR
// reporting two channels lost, the yard DVR unreachable.
void bringFleetUp()
{
    const QList<LUDevice *> devices = Service::getDevicesModel()->devices();
    for (LUDevice *device : devices) {
        if (device->ID == 1 || device->ID == 2 || device->ID == 3 || device->ID == 5)
            device->setLoginState(LUDevice::Online);
        if (device->ID == 2) {
            device->deviceType = 3;
            for (int n = 0; n < 16; ++n)
                device->setChannelConnectState(n,
                                               n == 3 || n == 9 ? 0 : LUDevice::ChannelConnected);
        }
    }
}

Dialog_Base *host(Widget_DialogBase *content, const QString &title)
{
    auto *dialog = new Dialog_Base(content, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDialogWindowFlags(true);
    dialog->move(80, 60);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    DemoStart demo(app, QStringLiteral("Dialog to show."), QStringLiteral("add"));
    demo.installClient();
    seedDevices();

    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    bringFleetUp();

    const QString scene = demo.scene();
    if (showListScene(scene) || showPageScene(scene)) {
        // The list, tree, page and wizard scenes are built there.
    } else if (scene.startsWith(QLatin1String("add")) || scene == QLatin1String("modify")) {
        LUDevice *stored =
            scene == QLatin1String("modify") ? Service::getDevicesModel()->deviceById(2) : nullptr;
        auto *form = new Widget_Device_Add(stored);
        host(form, languageText(stored ? 1628 : 957));
        form->focusFirstField();
        if (scene.endsWith(QLatin1String("refused"))) {
            form->findChild<QLineEdit *>(QStringLiteral("lineedit"))
                ->setText(QStringLiteral("Lobby camera"));
            QTimer::singleShot(600, form, &Widget_Device_Add::addDevice);
        }
    } else if (scene == QLatin1String("virtual")) {
        auto *form = new Widget_Device_Add_Virtual;
        host(form, QString());
        form->realTree()->expandAll();
        form->virtualTree()->expandAll();
        form->realTree()->setCurrentItem(form->realTree()->topLevelItem(1));
    } else if (scene == QLatin1String("name")) {
        auto *form = new Widget_Device_Group_Input(QStringLiteral("Entrances"));
        host(form, languageText(587));
        form->setEditFocus();
    } else {
        auto *form = new Widget_Check_Password(QStringLiteral("demo1234"));
        host(form, QString());
        form->setPasswordFocus();
        if (scene.endsWith(QLatin1String("refused"))) {
            form->passwordEdit()->setText(QStringLiteral("DEMO1234"));
            QTimer::singleShot(600, form, &Widget_Check_Password::loginResponse);
        }
    }

    demo.armQuit();
    return app.exec();
}
