/*
 * Fills a client database with a made-up set of groups, devices and channels and runs benchmarks
 * on the models built from it. runProgram() sets up the home, the application, the database, the
 * texts and the current user before it calls the body. Models::use() seeds the tables and builds
 * the models again when the wanted shape changes, and keeps them otherwise.
 */
#include "installation.h"

#include "support/dbfixture.h"
#include "support/testhome.h"

#include "app/model_servicelocator.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/ludevicesmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace BenchInstallation {

namespace {

QString run(QSqlQuery &q)
{
    return q.exec() ? QString() : q.lastError().text();
}

QString clear(DbConnection &db)
{
    QSqlQuery q(db);
    // Rows that point at others go first: channels name a group device, group devices name a group
    // and a device.
    for (const char *table :
         {"TGroupChannel", "TGroupDevice", "TGroup", "TVirtualChannel", "TDevice"}) {
        q.prepare(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        if (QString error = run(q); !error.isEmpty())
            return error;
    }
    return {};
}

QString seedGroups(DbConnection &db, int groups)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO TGroup(ID, Name, OrderNum) VALUES(?, ?, ?)"));
    for (int g = 1; g <= groups; ++g) {
        q.addBindValue(g);
        q.addBindValue(QStringLiteral("group %1").arg(g));
        q.addBindValue(g);
        if (QString error = run(q); !error.isEmpty())
            return error;
    }
    return {};
}

} // namespace

QString seed(DbConnection &db, const Shape &shape)
{
    if (QString error = clear(db); !error.isEmpty())
        return error;
    // Without devices there are no groups either, so the tree is empty.
    const int groups = shape.devices > 0 ? shape.groups : 0;
    if (QString error = seedGroups(db, groups); !error.isEmpty())
        return error;
    QSqlQuery device(db), node(db), channel(db);
    device.prepare(QStringLiteral(
        "INSERT INTO TDevice(ID, Name, Address, DeviceID, IDType, Port, User, Password, "
        "ChannelNum, IsVirtualDevice, FactoryType) VALUES(?, ?, ?, '', 0, ?, 'admin', ?, ?, 0, "
        "0)"));
    node.prepare(QStringLiteral(
        "INSERT INTO TGroupDevice(ID, Name, DeviceID, GroupID, OrderNum) VALUES(?, ?, ?, ?, ?)"));
    channel.prepare(QStringLiteral(
        "INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, StreamType, StreamContent, "
        "StreamProtocol, OrderNum, VirtualChID) VALUES(?, ?, ?, 0, 0, 0, ?, -1)"));
    for (int d = 1; d <= shape.devices; ++d) {
        const QString name = QStringLiteral("device %1").arg(d);
        device.addBindValue(d);
        device.addBindValue(name);
        // Keeps the last number within 1 to 250: device 249 ends in 0.250 and device 250 in 1.1.
        // Ports repeat from 5000 to 5099, so the address is what tells devices 1 and 101 apart.
        device.addBindValue(QStringLiteral("127.0.%1.%2").arg(d / 250).arg(d % 250 + 1));
        device.addBindValue(5000 + d % 100);
        device.addBindValue(shape.storedPassword);
        device.addBindValue(Channels);
        if (QString error = run(device); !error.isEmpty())
            return error;
        if (groups == 0)
            continue;
        // The node takes the device's number as its own ID, which lets the channels below refer to
        // it by d.
        node.addBindValue(d);
        node.addBindValue(name);
        node.addBindValue(d);
        // Deals the devices out in turn: with 10 groups, device 10 goes to group 10 and device 11
        // to group 1.
        node.addBindValue(1 + (d - 1) % groups);
        node.addBindValue(d);
        if (QString error = run(node); !error.isEmpty())
            return error;
        for (int c = 0; c < Channels; ++c) {
            channel.addBindValue(QStringLiteral("%1 channel %2").arg(name).arg(c + 1));
            channel.addBindValue(d);
            // Channel numbers count from 0, the names from 1.
            channel.addBindValue(c);
            channel.addBindValue(c);
            if (QString error = run(channel); !error.isEmpty())
                return error;
        }
    }
    return {};
}

Models::Models() = default;
Models::~Models() = default;

void Models::release()
{
    // With the locator gone, the next use() builds afresh even for the same shape.
    m_locator.reset();
}

void Models::use(const Shape &shape, Extra extra)
{
    // The comparison covers the Extra too, since it may add rows of its own to the seeded ones.
    if (m_locator && m_shape.devices == shape.devices && m_shape.groups == shape.groups &&
        m_shape.storedPassword == shape.storedPassword && m_extra == extra)
        return;
    m_locator.reset();
    {
        // The block ends the transaction and the connection object before any model is created, so
        // the models read finished tables.
        DbConnection db;
        db.beginTransaction();
        if (const QString error = seed(db, shape); !error.isEmpty())
            std::fprintf(stderr, "bench: seeding failed: %s\n", qPrintable(error));
        if (extra)
            extra(db, shape.devices);
        db.endTransaction();
    }
    m_locator = std::make_unique<Model_ServiceLocator>();
    m_locator->createModels();
    for (LUDevice *device : Service::getDevicesModel()->devices())
        device->logout();
    m_shape = shape;
    m_extra = extra;
}

int runProgram(int argc, char **argv, const std::function<int()> &body)
{
    // Made first and so destroyed last, the home outlives the application and the body.
    TestHome home;
    QApplication app(argc, argv);
    installClientDatabase();
    // The client's texts, as its start-up loads them: without them a
    // message built from the table is empty and its arguments go missing.
    const QString language = TestHome::binDir() + QStringLiteral("/Language/ENU.xml");
    if (!loadLanguageTable(language)) {
        std::fprintf(stderr, "the language table %s cannot be loaded\n", qPrintable(language));
        return 1;
    }
    auto *user = new LUUser;
    user->Name = QStringLiteral("bench");
    user->Type = LUUser::SuperUser;
    Service::setCurUser(user);
    // Warnings and worse only: the login notices of a few thousand devices
    // would bury the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    return body();
}

int runBenchmarks(int argc, char **argv, void (*done)())
{
    // argc is captured by reference because Initialize() takes the flags it knows out of the
    // arguments.
    return runProgram(argc, argv, [&] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Runs while the application and the home still exist.
        if (done)
            done();
        return 0;
    });
}

} // namespace BenchInstallation
