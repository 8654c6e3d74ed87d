// What a client sends to the emulator: the first byte picks the way in (a
// fresh session, a logged-in session, a datagram of the search port, or a
// fleet file); the rest is the input.

#include "devicesession.h"
#include "fleetconfig.h"
#include "searchresponder.h"
#include "simdevice.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

namespace {

QCoreApplication *g_app = nullptr;
SimDevice *g_device = nullptr;
SearchResponder *g_responder = nullptr;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quiet);
    g_app = new QCoreApplication(*argc, *argv);
    FleetConfig fleet;
    QString error;
    const QJsonObject device{
        {"name", "fuzz"},
        {"profile", "nvr"},
        {"channels", 40},
        {"mac", "02:00:00:00:00:01"},
        {"upgradeAvailable", true},
        {"rebootMs", 0},
        {"users", QJsonArray{QJsonObject{{"name", "admin"}, {"password", "fuzz1"}}}}};
    if (!parseFleet(QJsonDocument(QJsonObject{{"devices", QJsonArray{device}}}).toJson(), &fleet,
                    &error))
        qFatal("fuzz fleet: %s", qPrintable(error));
    g_device = new SimDevice(fleet.devices[0], QHostAddress::LocalHost);
    if (!g_device->start(&error))
        qFatal("fuzz device: %s", qPrintable(error));
    g_responder = new SearchResponder({g_device});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *input = reinterpret_cast<const char *>(data + 1);
    const size_t length = size - 1;
    switch (data[0] % 4) {
    case 0:
    case 1: {
        auto *session = new DeviceSession(
            g_device, [](const std::string &) {}, data[0] % 4 == 1, g_device);
        session->feed(input, length);
        delete session;
        break;
    }
    case 2:
        g_responder->answer(QByteArray(input, qsizetype(length)));
        break;
    default: {
        FleetConfig fleet;
        QString error;
        parseFleet(QByteArray(input, qsizetype(length)), &fleet, &error);
        break;
    }
    }
    // Replies and pushes that the device scheduled run now.
    QCoreApplication::processEvents();
    return 0;
}
