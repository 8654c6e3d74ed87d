// The exchange every page reads and writes its parameters through: a list
// written empty goes out as an empty list, a write with nothing in it
// sends nothing, a write without a session says it met no device,
// and a head read into the caller's buffer keeps the buffer's size.
#include "remoteconfigfixture.h"

#include "remoteconfig/framework/paramexchange.h"

#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "device/paramwrite.h"
#include "device/qlufactory.h"
#include "support/testhome.h"

#include <QTest>
#include <QtEndian>

using namespace RemoteConfigTest;

class TestParamExchange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void emptyListIsWritten();
    void writesWithoutSessionMeetNoDevice_data();
    void writesWithoutSessionMeetNoDevice();
    void headReadKeepsItsBuffer();

private:
    QList<QByteArray> kitRecords()
    {
        return deviceElements(&m_devsim, QStringLiteral("dvr"), DODIV_PARAM_ALARM_KIT);
    }

    DevsimFixture m_devsim;
};

void TestParamExchange::initTestCase()
{
    initClient();
    const QString error =
        startRemoteFleet(&m_devsim, {fleetDevice("dvr", "dvr", {{"channels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestParamExchange::cleanupTestCase()
{
    DevCleanup();
}

void TestParamExchange::emptyListIsWritten()
{
    FacadeLogin login(m_devsim.port(QStringLiteral("dvr")));
    QVERIFY(login.online());
    // An alarm kit without sensors: Save writes its list back empty.
    QVERIFY(plantElements(&m_devsim, QStringLiteral("dvr"), DODIV_PARAM_ALARM_KIT, {}));

    // A write of nothing at all sends nothing.
    QCOMPARE(RemoteConfig::writeParam(login.session, DODIV_PARAM_ALARM_KIT, {}), 1);
    QCOMPARE(DevLastParamWrite().kind, ParamWriteStatus::NotSent);

    // The list written empty goes out, and the device takes it.
    QCOMPARE(RemoteConfig::writeList(login.session, DODIV_PARAM_ALARM_KIT, {}, 0), 0);
    QCOMPARE(DevLastParamWrite().kind, ParamWriteStatus::Done);
    QVERIFY(kitRecords().isEmpty());
}

void TestParamExchange::writesWithoutSessionMeetNoDevice_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("head") << 0;
    QTest::newRow("list") << 1;
    QTest::newRow("sized head") << 2;
}

void TestParamExchange::writesWithoutSessionMeetNoDevice()
{
    QFETCH(int, form);
    FacadeLogin login(m_devsim.port(QStringLiteral("dvr")));
    QVERIFY(login.online());
    QVERIFY(plantElements(&m_devsim, QStringLiteral("dvr"), DODIV_PARAM_ALARM_KIT,
                          {QByteArray(int(sizeof(AlarmKitRecord)), '\0')}));
    // A write the device took first, so that a stale reason would show.
    QCOMPARE(RemoteConfig::writeList(login.session, DODIV_PARAM_ALARM_KIT, kitRecords().join(), 1),
             0);
    QCOMPARE(DevLastParamWrite().kind, ParamWriteStatus::Done);

    QByteArray head(int(sizeof(EmailScheduleParam)), '\0');
    const int result =
        form == 0   ? RemoteConfig::writeParam(nullptr, DODIV_PARAM_OLD_EMAIL_SCHEDULE, head)
        : form == 1 ? RemoteConfig::writeList(nullptr, DODIV_PARAM_ALARM_KIT, {}, 0)
                    : RemoteConfig::writeSizedHead(nullptr, DODIV_PARAM_OLD_EMAIL_SCHEDULE, head);
    QCOMPARE(result, 1);
    QCOMPARE(DevLastParamWrite().kind, ParamWriteStatus::Offline);
}

void TestParamExchange::headReadKeepsItsBuffer()
{
    FacadeLogin login(m_devsim.port(QStringLiteral("dvr")));
    QVERIFY(login.online());
    // The network head, its size word preset as the device wants it.
    QByteArray head(int(sizeof(NetworkParam)), '\0');
    qToLittleEndian(qint32(head.size()), head.data());
    QCOMPARE(RemoteConfig::readHeadInto(login.session, DODIV_PARAM_NETWORK, &head), 0);
    QCOMPARE(head.size(), qsizetype(sizeof(NetworkParam)));
    QCOMPARE(qFromLittleEndian<qint32>(head.constData()), qint32(sizeof(NetworkParam)));
    QByteArray defaults(int(sizeof(NetworkParam)), '\0');
    qToLittleEndian(qint32(defaults.size()), defaults.data());
    QCOMPARE(RemoteConfig::readHeadInto(login.session, DODIV_PARAM_NETWORK, &defaults, true), 0);
    QCOMPARE(defaults.size(), head.size());

    // Without a session nothing is read and the buffer is as it was.
    QByteArray untouched(8, '\x5a');
    QCOMPARE(RemoteConfig::readHeadInto(nullptr, DODIV_PARAM_NETWORK, &untouched), 1);
    QCOMPARE(untouched, QByteArray(8, '\x5a'));
}

OCELLUS_TEST_MAIN(TestParamExchange)
#include "tst_paramexchange.moc"
