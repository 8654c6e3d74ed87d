// An imported device list larger than the descriptor limit allows logins
// for: the logins stay within the slots the limit leaves besides the
// reserve, every device gets its turn, the devices that come online keep
// theirs, and the process keeps descriptors for its own files.
#include "data/dataservices.h"
#include "data/luclock.h"
#include "data/ludevicesmodel.h"
#include "data/luuser.h"
#include "device/deviceevents.h"
#include "device/loginslots.h"
#include "device/ludevice.h"
#include "devices/devicelistfile.h"
#include "support/devicefixture.h"
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <QTest>

#include <sys/resource.h>

using namespace GroupsFixture;

namespace {

// Turns of seconds pass fifty times faster.
class FastTurns : public LUClock
{
public:
    FastTurns() { m_elapsed.start(); }
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.elapsed() * Speed); }
    int timerInterval(qint64 wallMs) const override { return int((wallMs + Speed - 1) / Speed); }

private:
    static constexpr int Speed = 50;
    QDateTime m_start = QDateTime::currentDateTime();
    QElapsedTimer m_elapsed;
};

long openDescriptors()
{
    return long(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

bool setSoftLimit(rlim_t soft)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    limit.rlim_cur = soft;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

struct Row
{
    QString name;
    QString address;
    quint16 port;
};

QByteArray listOf(const QList<Row> &rows)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartElement(QStringLiteral("tree"));
    for (const Row &row : rows) {
        xml.writeStartElement(QStringLiteral("NO"));
        xml.writeAttribute(QStringLiteral("DeviceName"), row.name);
        xml.writeAttribute(QStringLiteral("IP"), row.address);
        xml.writeAttribute(QStringLiteral("MediaPort"), QString::number(row.port));
        xml.writeAttribute(QStringLiteral("UserName"), QStringLiteral("admin"));
        xml.writeAttribute(QStringLiteral("Password"), FleetPassword);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    return bytes;
}

// A loopback port where nothing listens: connections to it are refused.
quint16 closedPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : quint16(0);
}

} // namespace

class TestImportLogins : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginsTakeTurnsWithinTheLimit();
    void startUpRaisesTheSoftLimit();

private:
    DevsimFixture m_devsim;
    QTemporaryDir m_dir;
};

void TestImportLogins::initTestCase()
{
    setUp();
    QVERIFY(m_dir.isValid());
    // Started before any limit is lowered: the emulator keeps the usual one.
    const QString error = startFleet(&m_devsim);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestImportLogins::init()
{
    reset();
    login(LUUser::SuperUser);
}

void TestImportLogins::cleanup()
{
    if (LUDevicesModel *devices = Service::getDevicesModel()) {
        for (LUDevice *device : devices->devices())
            device->logout();
    }
    reset();
    for (const char *name : {"dvr", "cam"})
        QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", name}}));
}

// Unbounded, the 132 logins of the file would need twice their number of
// descriptors and run the process out at the lowered limit; bounded, ten
// run at a time, and those that do not come online hand their slot on.
void TestImportLogins::loginsTakeTurnsWithinTheLimit()
{
    constexpr int Slots = 10;
    constexpr int Unreachable = 130;
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
    const rlim_t limit = LoginSlots::ReservedDescriptors + Slots * LoginSlots::DescriptorsPerLogin;
    QVERIFY(rlim_t(openDescriptors()) + 64 < limit);
    QVERIFY(setSoftLimit(limit));
    const auto restore = qScopeGuard([&before] { setrlimit(RLIMIT_NOFILE, &before); });
    QCOMPARE(LoginSlots::capacity(), Slots);
    FastTurns clock;
    LUClock::setInstance(&clock);
    const auto systemClock = qScopeGuard([] { LUClock::setInstance(nullptr); });

    const quint16 refused = closedPort();
    QVERIFY(refused != 0);
    const QStringList reachable{QStringLiteral("dvr"), QStringLiteral("cam")};
    QList<Row> rows;
    for (const QString &name : reachable)
        rows.append({name, QStringLiteral("127.0.0.1"), m_devsim.port(name)});
    for (int i = 0; i < Unreachable; ++i)
        rows.append(
            {QStringLiteral("away %1").arg(i), QStringLiteral("127.0.0.%1").arg(2 + i), refused});
    const QString file = m_dir.filePath(QStringLiteral("large.xml"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(out.write(listOf(rows)) > 0);
    }

    startModels();
    LUDevicesModel *model = Service::getDevicesModel();
    // The import's own thread and connection take a few more.
    const long most = openDescriptors() + Slots * LoginSlots::DescriptorsPerLogin + 16;
    QSet<QString> tried;
    QSet<QString> online;
    QStringList droppedWhileOnline;
    int mostLogins = 0;
    long mostDescriptors = 0;
    QObject context;
    connect(DeviceEvents::instance(), &DeviceEvents::loginStateChanged, &context,
            [&](LUDevice *device) {
                mostLogins = std::max(mostLogins, model->activeLogins());
                mostDescriptors = std::max(mostDescriptors, openDescriptors());
                const int state = device->getLoginState();
                if (state == LUDevice::Connecting)
                    tried.insert(device->Name);
                else if (state == LUDevice::Online)
                    online.insert(device->Name);
                else if (online.contains(device->Name))
                    droppedWhileOnline << device->Name;
            });

    const DeviceListFile::ImportReport report = DeviceListFile::importDevices(file, model);
    QCOMPARE(report.added, int(rows.size()));
    QTRY_COMPARE_WITH_TIMEOUT(int(tried.size()), int(rows.size()), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(online, QSet<QString>(reachable.cbegin(), reachable.cend()), 30000);
    QVERIFY2(mostLogins <= Slots, qPrintable(QString::number(mostLogins)));
    QVERIFY2(mostDescriptors <= most, qPrintable(QString::number(mostDescriptors)));
    QCOMPARE(droppedWhileOnline, QStringList());
    // The turns go on: devices still wait, and the process opens files.
    QVERIFY(model->pendingLogins() > 0);
    QTemporaryFile spare(m_dir.filePath(QStringLiteral("spare.XXXXXX")));
    QVERIFY(spare.open());
}

void TestImportLogins::startUpRaisesTheSoftLimit()
{
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max == RLIM_INFINITY || before.rlim_max <= 1024)
        QSKIP("the hard descriptor limit leaves nothing to raise");
    QVERIFY(setSoftLimit(1024));
    const auto restore = qScopeGuard([&before] { setrlimit(RLIMIT_NOFILE, &before); });
    QCOMPARE(LoginSlots::raiseDescriptorLimit(), long(before.rlim_max));
    QCOMPARE(LoginSlots::descriptorLimit(), long(before.rlim_max));
    QCOMPARE(LoginSlots::capacity(), int((long(before.rlim_max) - LoginSlots::ReservedDescriptors) /
                                         LoginSlots::DescriptorsPerLogin));
}

OCELLUS_TEST_MAIN(TestImportLogins)
#include "tst_importlogins.moc"
