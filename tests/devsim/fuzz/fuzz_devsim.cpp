// What a client sends to the emulator: the first byte picks the way in (a
// fresh session, a logged-in session, a datagram of the search port, a fleet
// file, or from 0xf8 on a stream connection opened with a valid ticket of
// the kind in its low bits); the rest is the input.

#include "devicesession.h"
#include "dodiv/wire.h"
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

// A stream connection as the library opens one: its first message after the
// greeting is StreamOpen with a ticket the device gave out, here with the
// fields the input starts with.
void openStream(quint32 kind, const char *input, size_t length)
{
    auto *session = new DeviceSession(g_device, [](const std::string &) {}, false, g_device);
    const std::string ping = dodiv::wire::Writer(dodiv::wire::Ping).finish();
    session->feed(ping.data(), ping.size());
    const QByteArray ticket = g_device->issueTicket(QStringLiteral("admin"), kind);
    // The first frame of the input gives the fields of the request.
    dodiv::wire::Message fields;
    dodiv::wire::FrameReader reader;
    reader.append(input, length);
    dodiv::wire::Writer open(dodiv::wire::StreamOpen, 1);
    open.bytes(dodiv::wire::TTicket, ticket.constData(), size_t(ticket.size()))
        .u32(dodiv::wire::TStreamKind, kind);
    size_t used = 0;
    if (reader.next(&fields) == dodiv::wire::FrameReader::Ok) {
        for (const dodiv::wire::Field &f : fields.fields())
            open.bytes(f.tag, fields.payload().data() + f.offset, f.length);
        used = length - reader.buffered();
    }
    const std::string request = open.finish();
    session->feed(request.data(), request.size());
    session->feed(input + used, length - used);
    delete session;
}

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
    if (data[0] >= 0xf8) {
        openStream(data[0] - 0xf8, input, length);
        QCoreApplication::processEvents();
        return 0;
    }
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
