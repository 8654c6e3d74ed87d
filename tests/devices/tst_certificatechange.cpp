// A device that comes back with a new certificate is refused, and the
// operator is told how to trust it: deleting the device forgets its pin, so
// adding it again logs in and pins the new certificate; moving a device to
// another address drops the old address's pin. Nothing is trusted silently.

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

LUDevice *newDevice(quint16 port)
{
    auto *device = new LUDevice;
    device->Name = QStringLiteral("dvr");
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
    void movedDeviceDropsTheOldPin();

private:
    LUDevice *addAndWaitOnline(quint16 port);

    DevsimFixture m_devsim;
};

void TestCertificateChange::initTestCase()
{
    setUp();
    const QString error = startFleet(&m_devsim);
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

LUDevice *TestCertificateChange::addAndWaitOnline(quint16 port)
{
    LUDevice *device = newDevice(port);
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
    QVERIFY(told.contains(QStringLiteral("delete and add the device again")));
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
