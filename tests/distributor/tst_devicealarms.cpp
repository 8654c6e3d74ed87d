// Alarms raised on emulated devices reach every group device that stands
// for the device (two groups and a virtual device), in the order they came, and an
// NVR's extended report names its channel 35. The devices model logs its
// devices in and, when it goes, out again, whatever copies of a device did
// with the session they share.
#include "support/devicefixture.h"

#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "data/modelevents.h"
#include "device/ludevice.h"
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include <QApplication>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

// Runs the real devices and groups models against emulated devices started once in initTestCase().
// A test fills the database first, starts the models, waits until the devices are online and only
// then acts. The alarm test listens to ModelEvents, while the logout test asks the emulator itself
// how many sessions are open, so its result does not rest on the client's own bookkeeping.
class TestDeviceAlarms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void alarmsReachEveryNodeOfTheDevice();
    void modelThatGoesLogsItsDevicesOut_data();
    void modelThatGoesLogsItsDevicesOut();

private:
    int sessions(const QString &device);
    DevsimFixture m_devsim;
};

void TestDeviceAlarms::initTestCase()
{
    setUp();
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    // The recorder gets 40 channels so that the alarm on channel 35 lies within its range.
    const QString error = startFleet(
        &m_devsim,
        {DevsimFixture::device("nvr", "nvr", {}, {}, {{"users", users}, {"channels", 40}}),
         // Fewer sessions than the rows below log in: one left open by a
         // row refuses a later row's login.
         DevsimFixture::device("few", "dvr", {}, {},
                               {{"users", users}, {"channels", 4}, {"maxSessions", 2}})});
    // A failure here makes QTest skip the test functions instead of letting each run into its
    // login timeout.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDeviceAlarms::cleanup()
{
    reset();
}

// Counts the sessions on the emulator's side. A reply without a "sessions" array counts as 0.
int TestDeviceAlarms::sessions(const QString &device)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "sessions"}, {"device", device}});
    return int(reply.value("sessions").toArray().size());
}

void TestDeviceAlarms::alarmsReachEveryNodeOfTheDevice()
{
    reset();
    login(LUUser::SuperUser);
    // The password is written by a separate UPDATE because addDevice() is given none; it has to be
    // in the row before startModels(), as the logins depend on it.
    const auto stored = [this](const QString &name, int channels) {
        const qint64 id = addDevice(name, QStringLiteral("127.0.0.1"), m_devsim.port(name), channels);
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, id});
        return id;
    };
    const qint64 dvr = stored(QStringLiteral("dvr"), 4);
    const qint64 nvr = stored(QStringLiteral("nvr"), 40);
    const qint64 virt = addDevice(QStringLiteral("virtual"), QString(), 0, 1, true);
    // The virtual device borrows channel 2 of the recorder, the very channel that raises the
    // motion alarm below.
    const qint64 borrowed = addVirtualChannel(virt, dvr, 2, 0);
    const qint64 a = addGroup(QStringLiteral("A"), 0);
    const qint64 b = addGroup(QStringLiteral("B"), 1);
    for (const qint64 group : {a, b}) {
        const qint64 node = addGroupDevice(group, dvr, QStringLiteral("dvr"), 0);
        for (int n = 0; n < 4; ++n)
            addChannel(node, QStringLiteral("ch%1").arg(n), n, n);
    }
    const qint64 nvrNode = addGroupDevice(a, nvr, QStringLiteral("nvr"), 1);
    addChannel(nvrNode, QStringLiteral("ch35"), 35, 0);
    // Position 1 puts the virtual device behind the recorder in group B, which settles its place
    // in the expected order.
    addChannel(addGroupDevice(b, virt, QStringLiteral("virtual"), 1), QStringLiteral("v"), 2, 0,
               borrowed);
    startModels();
    // The virtual device has no address and port 0, so there is no login to wait for.
    for (LUDevice *device : Service::getDevicesModel()->devices()) {
        if (!device->IsVirtualDevice)
            QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), 10000);
    }

    QStringList seen;
    // Declared after the list the lambda fills, so it is destroyed first and cuts the connection
    // while the list still exists.
    QObject context;
    connect(ModelEvents::instance(), &ModelEvents::alarmRaised, &context,
            [&](LUGroupDevice *node, int channel, int kind) {
                seen << QString("%1:%2/%3").arg(node->Name).arg(channel).arg(kind);
            });
    for (LUGroup *group : Service::getGroupsModel()->groups()) {
        for (LUGroupDevice *node : group->groupDevices())
            node->alarmEnabled = true;
    }
    // Online, a device may not yet have asked for its alarms.
    QTRY_VERIFY(m_devsim.asksForAlarms(QStringLiteral("dvr")));
    QTRY_VERIFY(m_devsim.asksForAlarms(QStringLiteral("nvr")));
    QVERIFY(m_devsim.ok({{"cmd", "alarm"}, {"device", "dvr"}, {"kind", "motion"}, {"channel", 2},
                         {"on", true}}));
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, 3000);
    // Motion is kind 0. The entries are the recorder in A, the recorder in B, then the virtual
    // device in B.
    QCOMPARE(seen, QStringList({"dvr:2/0", "dvr:2/0", "virtual:2/0"}));

    seen.clear();
    QVERIFY(m_devsim.ok({{"cmd", "alarm"}, {"device", "nvr"}, {"kind", "input"}, {"channel", 35},
                         {"on", true}}));
    // Only group A holds this recorder, so one entry is expected; an input alarm is kind 1.
    QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{"nvr:35/1"}, 3000);
}

void TestDeviceAlarms::modelThatGoesLogsItsDevicesOut_data()
{
    // What a copy of the logged-in device does while the model holds it.
    QTest::addColumn<QString>("copy");
    for (const char *copy : {"none", "deleted", "logged out", "assigned back", "assigned over"})
        QTest::newRow(copy) << QString::fromLatin1(copy);
}

void TestDeviceAlarms::modelThatGoesLogsItsDevicesOut()
{
    QFETCH(QString, copy);
    reset();
    login(LUUser::SuperUser);
    const qint64 id =
        addDevice(QStringLiteral("few"), QStringLiteral("127.0.0.1"), m_devsim.port("few"), 4);
    exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, id});
    startModels();
    LUDevice *device = Service::getDevicesModel()->deviceById(id);
    QVERIFY(device);
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), 10000);
    QCOMPARE(sessions("few"), 1);

    if (copy != QLatin1String("none")) {
        // Copying takes over the same session without a new login, so the emulator's count stays
        // at 1.
        auto shared = std::make_unique<LUDevice>(*device);
        QCOMPARE(shared->getSession(), device->getSession());
        if (copy == QLatin1String("logged out")) {
            // Logging out the copy may only give up its own hold on the session.
            shared->logout();
            QVERIFY(!shared->getSession());
        } else if (copy == QLatin1String("assigned back")) {
            *device = *shared;
        } else if (copy == QLatin1String("assigned over")) {
            // Assigning a device that never logged in must likewise release only the copy's hold.
            LUDevice blank;
            *shared = blank;
            QVERIFY(!shared->getSession());
        }
        // For the "deleted" row this is the whole step; the other rows destroy their copy here
        // too.
        shared.reset();
        // The session is still the device's and still answers.
        QVERIFY(device->getSession());
        // A query answered with 0 shows that the session works, which a non-null handle alone
        // would not.
        QCOMPARE(device->queryDevInfo(device->getSession()), 0);
        QCOMPARE(sessions("few"), 1);
    }

    // The device pointer belongs to the model and is not used after this; the emulator is asked by
    // name instead.
    stopModels();
    // Each retry sends the command again, which gives the logout time to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(sessions("few"), 0, 5000);
}

OCELLUS_TEST_MAIN(TestDeviceAlarms)
#include "tst_devicealarms.moc"
