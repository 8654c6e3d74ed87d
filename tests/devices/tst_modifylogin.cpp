// Modify brings a device that is not online back: a device whose password
// was changed on the device is refused until the library gives it up; with
// the password put back on the device, Modify with nothing changed (or only
// its name) logs it in again, without a restart, and the operation log
// names the device's group and node. An online device left as it was stays
// on its session and logs nothing.

#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/logtypecatalogue.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupsmodel.h"
#include "data/lulogsmodel.h"
#include "data/lulogstruct.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "support/devicefixture.h"
#include "support/testhome.h"

#include <QTest>

using namespace GroupsFixture;

namespace {

constexpr int OperationLog = 1;
constexpr int ModifyDeviceText = 1723;
constexpr int WrongPasswordText = 439;

// Today's operation-log rows that read "Modify Device", as
// "group|device" lines in the order the log lists them.
QStringList modifyRows()
{
    const QDate today = QDate::currentDate();
    const QList<LULogStruct *> found = LULogsModel::queryLogRecords(
        nullptr, LogNodeIds(), 0, QDateTime(today, QTime(0, 0)),
        QDateTime(today, QTime(23, 59, 59)), OperationLog);
    QStringList rows;
    for (const LULogStruct *log : found) {
        if (log->contentText == languageText(ModifyDeviceText))
            rows << log->groupName + QLatin1Char('|') + log->groupDeviceName;
    }
    qDeleteAll(found);
    return rows;
}

bool devsimPassword(DevsimFixture &devsim, const QString &password)
{
    return devsim.ok({{"cmd", "password"}, {"device", "dvr"}, {"user", "admin"},
                      {"password", password}});
}

} // namespace

class TestModifyLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void modifyLogsInAGivenUpDevice_data();
    void modifyLogsInAGivenUpDevice();
    void unchangedOnlineDeviceKeepsItsSession();
    void renamedOnlineDeviceEntryNamesItsNode();

private:
    // The fleet's "dvr", stored and in group "G"; null when either fails.
    LUDevice *addInGroup();

    DevsimFixture m_devsim;
};

void TestModifyLogin::initTestCase()
{
    setUp();
    LULogWriter::setFlushInterval(50);
    const QString error = startFleet(&m_devsim);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestModifyLogin::init()
{
    reset();
    login(LUUser::SuperUser);
    startModels();
    LULogWriter::startThread();
}

void TestModifyLogin::cleanup()
{
    LULogWriter::stopThread();
    reset();
    QVERIFY(devsimPassword(m_devsim, FleetPassword));
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "dvr"}}));
}

void TestModifyLogin::cleanupTestCase()
{
    DevCleanup();
}

LUDevice *TestModifyLogin::addInGroup()
{
    auto *device = new LUDevice;
    device->Name = QStringLiteral("Door DVR");
    device->Address = QStringLiteral("127.0.0.1");
    device->Port = m_devsim.port("dvr");
    device->User = QStringLiteral("admin");
    device->Password = FleetPassword;
    device->ChannelNum = 4;
    if (devices()->addDevice(device) != 0) {
        delete device;
        return nullptr;
    }
    LUGroup *group = groups()->addGroup(QStringLiteral("G"));
    if (!group || groups()->addDeviceToGroup(device, indexOf({QStringLiteral("G")}), group) != 1)
        return nullptr;
    return device;
}

void TestModifyLogin::modifyLogsInAGivenUpDevice_data()
{
    QTest::addColumn<QString>("newName");
    QTest::newRow("nothing changed") << QString();
    QTest::newRow("only the name changed") << QStringLiteral("Back door DVR");
}

void TestModifyLogin::modifyLogsInAGivenUpDevice()
{
    QFETCH(QString, newName);
    LUDevice *device = addInGroup();
    QVERIFY(device);
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), DeviceHangMs);

    // The password changed on the device: the next logins are refused
    // until the library gives the device up.
    QVERIFY(devsimPassword(m_devsim, QStringLiteral("changed9")));
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "dvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(device->getLoginState() != LUDevice::Online && !device->getSession(),
                             DeviceHangMs);
    QCOMPARE(device->lastError, languageText(WrongPasswordText));

    // Put back on the device: the stored login is right again, and nothing
    // tries it until the operator acts.
    QVERIFY(devsimPassword(m_devsim, FleetPassword));
    QVERIFY(modifyRows().isEmpty());
    LUDevice edited;
    edited = *device;
    edited.ID = device->ID;
    if (!newName.isEmpty())
        edited.Name = newName;
    QCOMPARE(devices()->modifyDevice(&edited), 0);
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), DeviceHangMs);
    QVERIFY(device->lastError.isEmpty());
    const QString shownName = newName.isEmpty() ? QStringLiteral("Door DVR") : newName;
    QCOMPARE(device->Name, shownName);
    QTRY_COMPARE(modifyRows(), QStringList{QStringLiteral("G|") + shownName});
}

void TestModifyLogin::unchangedOnlineDeviceKeepsItsSession()
{
    LUDevice *device = addInGroup();
    QVERIFY(device);
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), DeviceHangMs);
    const quint32 logins = device->loginCount();
    LUDevice edited;
    edited = *device;
    edited.ID = device->ID;
    QCOMPARE(devices()->modifyDevice(&edited), 0);
    QCOMPARE(device->getLoginState(), int(LUDevice::Online));
    QVERIFY(device->getSession());
    QCOMPARE(device->loginCount(), logins);
    // Whatever was queued is stored once the writer stops.
    LULogWriter::stopThread();
    QVERIFY(modifyRows().isEmpty());
}

void TestModifyLogin::renamedOnlineDeviceEntryNamesItsNode()
{
    LUDevice *device = addInGroup();
    QVERIFY(device);
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), DeviceHangMs);
    LUDevice edited;
    edited = *device;
    edited.ID = device->ID;
    edited.Name = QStringLiteral("Side DVR");
    QCOMPARE(devices()->modifyDevice(&edited), 0);
    QCOMPARE(device->getLoginState(), int(LUDevice::Online));
    QTRY_COMPARE(modifyRows(), QStringList{QStringLiteral("G|Side DVR")});
}

OCELLUS_TEST_MAIN(TestModifyLogin)
#include "tst_modifylogin.moc"
