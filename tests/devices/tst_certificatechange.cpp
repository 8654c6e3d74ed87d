// A device that comes back with a new certificate is refused, and the
// operator is told how to trust it: deleting the device forgets its pin, so
// adding it again logs in and pins the new certificate; trusting exactly the
// certificate shown replaces the pin in place, for a device of either
// family; moving a device to another address drops the old address's pin.
// Nothing is trusted silently.

#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/deviceoptions.h"
#include "device/ludevice.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include "support/devicefixture.h"
#include "support/secondfixture.h"

#include <QFile>
#include <QTest>

using namespace GroupsFixture;

namespace {

// The pinned fingerprint of an address, empty when none.
QByteArray pinOf(quint16 port)
{
    QFile file(DeviceOptions::pinFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = "127.0.0.1:" + QByteArray::number(port) + ' ';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).toLower();
    return {};
}

LUDevice *newDevice(quint16 port, int family = 0, const QString &name = QStringLiteral("dvr"))
{
    auto *device = new LUDevice;
    device->FactoryType = family;
    device->Name = name;
    device->Address = QStringLiteral("127.0.0.1");
    device->Port = port;
    device->User = QStringLiteral("admin");
    device->Password = FleetPassword;
    device->ChannelNum = 4;
    return device;
}

} // namespace

class TestCertificateChange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void deleteAndAddTrustsTheNewCertificate();
    void trustedCertificateKeepsTheDevice_data();
    void trustedCertificateKeepsTheDevice();
    void movedDeviceDropsTheOldPin();

private:
    LUDevice *addAndWaitOnline(quint16 port, int family = 0,
                               const QString &name = QStringLiteral("dvr"));

    DevsimFixture m_devsim;
};

void TestCertificateChange::initTestCase()
{
    setUp();
    const QString error = startFleet(&m_devsim, {secondFamilyDevice(QStringLiteral("second"))});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    reset();
    login(LUUser::SuperUser);
    startModels();
}

void TestCertificateChange::cleanupTestCase()
{
    reset();
    DevCleanup();
}

LUDevice *TestCertificateChange::addAndWaitOnline(quint16 port, int family, const QString &name)
{
    LUDevice *device = newDevice(port, family, name);
    if (devices()->addDevice(device) != 0) {
        delete device;
        return nullptr;
    }
    if (!QTest::qWaitFor([device] { return device->getLoginState() == LUDevice::Online; },
                         30000))
        return nullptr;
    return device;
}

void TestCertificateChange::deleteAndAddTrustsTheNewCertificate()
{
    const quint16 port = m_devsim.port("dvr");
    LUDevice *device = addAndWaitOnline(port);
    QVERIFY(device);
    const QByteArray first = DevsimFixture::fingerprintAt(port).toHex();
    QCOMPARE(pinOf(port), first);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                      QFile::WriteOther;
    QCOMPARE(QFile::permissions(DeviceOptions::pinFilePath()) & others, QFile::Permissions());

    // In a group, the tree says on hover why the device stays away.
    LUGroupsModel *groups = Service::getGroupsModel();
    LUGroup *group = groups->addGroup(QStringLiteral("G"));
    QVERIFY(group);
    // Dropped on the group: the device goes last in it.
    QCOMPARE(groups->addDeviceToGroup(device, indexOf({QStringLiteral("G")}), group), 1);
    const QModelIndex node = indexOf({QStringLiteral("G"), QStringLiteral("dvr")});
    QVERIFY(node.isValid());

    // The device comes back as a new one at the same address: refused, and
    // the operator is told what to do.
    prompt().takeTold();
    QVERIFY(m_devsim.ok({{"cmd", "recertify"}, {"device", "dvr"}}));
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "dvr"}}));
    const QString told = QStringLiteral("dvr") + languageText(443);
    QVERIFY(told.contains(DeviceOptions::trustActionText()));
    QTRY_VERIFY_WITH_TIMEOUT(prompt().told.contains(told), 30000);
    QVERIFY(device->getLoginState() != LUDevice::Online);
    QCOMPARE(pinOf(port), first);
    QTRY_COMPARE(node.data(Qt::ToolTipRole).toString(), told);

    // Delete and add: the new certificate is pinned and the device logs in.
    devices()->deleteDevices({devices()->index(int(devices()->devices().indexOf(device)), 0)});
    QVERIFY(!devices()->devices().contains(device));
    QVERIFY(pinOf(port).isEmpty());
    LUDevice *again = addAndWaitOnline(port);
    QVERIFY(again);
    const QByteArray renewed = DevsimFixture::fingerprintAt(port).toHex();
    QVERIFY(renewed != first);
    QCOMPARE(pinOf(port), renewed);
    QCOMPARE(QFile::permissions(DeviceOptions::pinFilePath()) & others, QFile::Permissions());
    devices()->deleteDevices({devices()->index(int(devices()->devices().indexOf(again)), 0)});
}

void TestCertificateChange::trustedCertificateKeepsTheDevice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("family");
    QTest::newRow("maker's family") << QStringLiteral("dvr") << 0;
    QTest::newRow("second family") << QStringLiteral("second") << 1;
}

void TestCertificateChange::trustedCertificateKeepsTheDevice()
{
    QFETCH(QString, name);
    QFETCH(int, family);
    const quint16 port = m_devsim.port(name);
    LUDevice *device = addAndWaitOnline(port, family, name);
    QVERIFY(device);
    const QByteArray first = DevsimFixture::fingerprintAt(port).toHex();
    // Kept in the client's pin file, whichever family the device is.
    QCOMPARE(pinOf(port), first);
    LUGroupsModel *groups = Service::getGroupsModel();
    LUGroup *group = groups->addGroup(QStringLiteral("T") + name);
    QVERIFY(group);
    QCOMPARE(groups->addDeviceToGroup(device, indexOf({group->Name}), group), 1);
    const QModelIndex node = indexOf({group->Name, name});
    QVERIFY(node.isValid());
    QString pinned, presented;
    QVERIFY(!DeviceOptions::refusedCertificate(device->Address, device->Port, &pinned, &presented));

    prompt().takeTold();
    QVERIFY(m_devsim.ok({{"cmd", "recertify"}, {"device", name}}));
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", name}}));
    const QString told = name + languageText(443);
    QTRY_VERIFY_WITH_TIMEOUT(prompt().told.contains(told), 30000);
    QVERIFY(device->getLoginState() != LUDevice::Online);
    QCOMPARE(device->lastError, languageText(443));
    const QByteArray renewed = DevsimFixture::fingerprintAt(port).toHex();
    QVERIFY(renewed != first);
    QVERIFY(DeviceOptions::refusedCertificate(device->Address, device->Port, &pinned, &presented));
    QCOMPARE(pinned.toLatin1(), first);
    QCOMPARE(presented.toLatin1(), renewed);
    QCOMPARE(pinOf(port), first);

    // A new login before the trust is refused again at its start.
    prompt().takeTold();
    device->login();
    QTRY_VERIFY_WITH_TIMEOUT(prompt().told.contains(told), 30000);
    QVERIFY(device->getLoginState() != LUDevice::Online);
    QCOMPARE(pinOf(port), first);

    // Only what was shown is trusted; then the same device logs in, in its
    // place in its group.
    QVERIFY(!DeviceOptions::trustCertificate(device->Address, device->Port,
                                             QString::fromLatin1(first)));
    QCOMPARE(pinOf(port), first);
    QVERIFY(DeviceOptions::trustCertificate(device->Address, device->Port, presented));
    QCOMPARE(pinOf(port), renewed);
    device->login();
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), 30000);
    QVERIFY(devices()->devices().contains(device));
    QCOMPARE(indexOf({group->Name, name}), node);
    QVERIFY(!DeviceOptions::refusedCertificate(device->Address, device->Port, &pinned, &presented));
    devices()->deleteDevices({devices()->index(int(devices()->devices().indexOf(device)), 0)});
    QVERIFY(pinOf(port).isEmpty());
}

void TestCertificateChange::movedDeviceDropsTheOldPin()
{
    const quint16 port = m_devsim.port("dvr");
    LUDevice *device = addAndWaitOnline(port);
    QVERIFY(device);
    QVERIFY(!pinOf(port).isEmpty());
    LUDevice edited;
    edited = *device;
    edited.ID = device->ID;
    edited.Port = m_devsim.port("cam");
    QCOMPARE(devices()->modifyDevice(&edited), 0);
    QVERIFY(pinOf(port).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), 30000);
    QCOMPARE(pinOf(m_devsim.port("cam")),
             DevsimFixture::fingerprintAt(m_devsim.port("cam")).toHex());
    devices()->deleteDevices({devices()->index(int(devices()->devices().indexOf(device)), 0)});
}

OCELLUS_TEST_MAIN(TestCertificateChange)
#include "tst_certificatechange.moc"
