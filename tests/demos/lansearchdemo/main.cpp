// Puts the LAN search dialog on screen after a real search of an emulated
// fleet, so that it can be looked at (and captured by scripts/screenshot.sh).
//
//   lansearchdemo --scene search|network [--quit-after ms] [--save file.png]
//
// "search" shows the list with the details of one row; "network" opens the
// network settings of that row on top. It starts its own emulator on
// loopback and runs on a database of its own in the current HOME: start it
// with a throw-away HOME.

#include "demostart.h"

#include "app/model_servicelocator.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luonlinedevicesmodel.h"
#include "data/luuser.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "devices/onlinedeviceinfo.h"
#include "devices/widget_device_modify.h"
#include "devices/widget_device_online.h"
#include "support/devsim/devsimfixture.h"
#include "widgets/dialog_base.h"
#include "widgets/lutableview.h"

#include <QApplication>
#include <QJsonArray>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

QJsonObject demoFleet()
{
    const auto device = [](const char *name, const char *profile, int channels) {
        return DevsimFixture::device(QString::fromLatin1(name), QString::fromLatin1(profile),
                                     QStringLiteral("admin"), QStringLiteral("demo1234"),
                                     {{"channels", channels}});
    };
    return QJsonObject{{"devices", QJsonArray{device("Gate DVR", "dvr", 8),
                                              device("Warehouse NVR", "nvr", 16),
                                              device("Office camera", "camera", 1),
                                              device("Lobby camera", "camera", 1),
                                              device("Yard hybrid", "hybrid", 4)}}};
}

// The network settings of the row as a double click opens them, shown
// without a modal loop so that the capture sees it painted.
void showNetworkDialog(QWidget *search, const LUDevice *device, const QString &savePath)
{
    static OnlineDeviceInfo info;
    info.address = device->Address;
    info.mediaPort = device->Port;
    info.gateway = device->Address;
    info.netmask = QStringLiteral("255.0.0.0");
    info.webPort = QStringLiteral("80");
    info.addressMode = 2;
    auto *dialog = new Dialog_Base(new widget_device_modify(search, &info), languageText(937),
                                   search);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->move(search->window()->geometry().center() - dialog->rect().center());
    // A second frameless window is not painted under a bare X server: the
    // dialogs are rendered by Qt itself into the file instead.
    if (!savePath.isEmpty()) {
        QTimer::singleShot(500, dialog, [=] {
            QPixmap shot = search->window()->grab();
            QPainter painter(&shot);
            painter.drawPixmap(dialog->geometry().topLeft() - search->window()->geometry().topLeft(),
                               dialog->grab());
            painter.end();
            shot.save(savePath);
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QCommandLineOption saveOption(
        QStringLiteral("save"), QStringLiteral("Also render the dialogs into this PNG file."),
        QStringLiteral("file"));
    DemoStart demo(app, QStringLiteral("search or network."), QStringLiteral("search"),
                   {saveOption});
    Service::getSettings()->setEditionFlag(9, true);
    demo.installClient();

    DevsimFixture devsim;
    if (!devsim.start(demoFleet())) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(devsim.error()));
        return 1;
    }
    setConfigValue(QStringLiteral("device/searchPort"), devsim.searchPort());
    setConfigValue(QStringLiteral("device/searchMs"), 500);
    DevPrepare();
    DevInit(0);

    Model_ServiceLocator locator;
    locator.createCoreServices();
    locator.createModels();
    auto *user = new LUUser;
    user->Name = QStringLiteral("demo");
    user->Type = 0;
    Service::setCurUser(user);

    const bool network = demo.scene() == QLatin1String("network");
    const QString savePath = demo.value(QStringLiteral("save"));
    auto *content = new Widget_Device_Online(0);
    QPointer<Dialog_Base> dialog = new Dialog_Base(content, languageText(944));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDialogWindowFlags(true);
    dialog->move(60, 40);
    dialog->show();
    auto *table = content->findChild<LuTableView *>(QStringLiteral("OnlineTableView"));
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (content->isSearching())
            return;
        poll->stop();
        const QModelIndex row = Service::getOnlineDevicesModel()->index(1, 2);
        table->selectRow(1);
        emit table->clicked(row);
        if (network)
            showNetworkDialog(content, Service::getOnlineDevicesModel()->deviceFromIndex(row),
                              savePath);
    });
    poll->start(50);

    demo.armQuit();
    const int rc = app.exec();
    delete dialog;
    Service::setCurUser(nullptr);
    DevCleanup();
    return rc;
}
