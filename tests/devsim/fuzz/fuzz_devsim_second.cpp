// What a client sends to a second-family device of the emulator: the first
// byte picks the way in (a logged-in session fed frames, or a datagram of
// the discovery port); the rest is the input.

#include "fleetconfig.h"
#include "rmdevice.h"
#include "rmdiscovery.h"
#include "rmsession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

namespace {

RmDevice *g_device = nullptr;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quiet);
    new QCoreApplication(*argc, *argv);
    FleetConfig fleet;
    QString error;
    const QJsonObject device{
        {"name", "fuzz"},
        {"family", "second"},
        {"channels", 4},
        {"recordEnd", "2024-03-20"},
        {"users", QJsonArray{QJsonObject{{"name", "admin"}, {"password", "fuzz1"}}}}};
    if (!parseFleet(QJsonDocument(QJsonObject{{"devices", QJsonArray{device}}}).toJson(), &fleet,
                    &error))
        qFatal("fuzz fleet: %s", qPrintable(error));
    g_device = new RmDevice(fleet.devices[0], QHostAddress::LocalHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *input = reinterpret_cast<const char *>(data + 1);
    if (data[0] & 1) {
        RmDiscovery::isProbe(QByteArray(input, qsizetype(size - 1)));
        return 0;
    }
    auto *session = new RmSession(g_device, [](const std::string &) {}, g_device);
    session->feed(input, size - 1);
    // Streams the input opened send a little.
    QCoreApplication::processEvents();
    delete session;
    return 0;
}
