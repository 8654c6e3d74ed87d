// Scheduled recording that heals itself: sixteen channels of a recorder
// record through the device's own connection object; whatever makes the
// device go away and come back (a reboot, a stop and start, a dropped
// connection, the emulator killed and started again with the same identity)
// or cuts the streams while it stays online, every channel records into a
// new file after the device is back, and the index keeps no open row of a
// stream that ended and no row that ends before it starts.

#include "localrecord/enginerig.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lusavepathlist.h"

#include "core/serviceslot.h"
#include "core/settings.h"
#include "device/deviceevents.h"
#include "support/dbfixture.h"
#include "support/recordfixture.h"
#include "support/testhome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Channels = 16;
constexpr qint64 NodeId = 40;

QList<LocalRecordFileEntry> entriesOf(qint64 channelId)
{
    QList<LocalRecordFileEntry> found;
    for (const LocalRecordFileEntry &entry : Service::getLocalRecordFileInfosMng()->fileInfos()) {
        if (entry.ChannelId == channelId)
            found.append(entry);
    }
    return found;
}

} // namespace

class TestRecordRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void recordingComesBack_data();
    void recordingComesBack();

private:
    LULocalRecordOperator *recorder() const { return LULocalRecordOperator::instance(); }
    bool allRecording() const;
    // Every channel records into a file that is not among `before`.
    bool allInNewFiles(const QSet<QString> &before) const;
    bool fault(const QString &kind);

    QTemporaryDir m_dir;
    QTemporaryDir m_state;
    FakeDiskSpace m_disk;
    DevsimFixture m_devsim;
    LUDevice m_device;
    LUGroup m_group;
    QList<LUGroupChannel *> m_channels;
    LULocalRecordFileInfosMng *m_index = nullptr;
};

void TestRecordRecovery::initTestCase()
{
    ClientDb::setUp();
    QVERIFY(m_dir.isValid() && m_state.isValid());
    const QString root = m_dir.path() + QStringLiteral("/root/");
    m_disk.setRoot(root, 50000);
    m_disk.setStrict(true);
    QSettings *settings = appSettings();
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/Filepath"), root);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/flag"), 1);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 1);
    QCOMPARE(LUSavePathList::instance()->currentSavePath(), root);
    ClientDb::exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
    m_index = new LULocalRecordFileInfosMng;
    ServiceSlot<LULocalRecordFileInfosMng>::instance = m_index;

    // A kill and a restart plays a reboot only when the devices keep their
    // certificates: the pinned one must still match.
    m_devsim.setStateDir(m_state.path());
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &m_devsim, {DevsimFixture::device("nvr", "nvr", {}, {},
                                          {{"users", users}, {"channels", Channels}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // As the composition root wires the operator to the connection objects.
    DeviceEvents *events = DeviceEvents::instance();
    connect(events, &DeviceEvents::deviceOnline, this,
            [](LUDevice *d) { LULocalRecordOperator::instance()->deviceOnline(d); },
            Qt::DirectConnection);
    connect(events, &DeviceEvents::deviceOffline, this,
            [](LUDevice *d) { LULocalRecordOperator::instance()->deviceOffline(d); },
            Qt::DirectConnection);
    connect(events, &DeviceEvents::loginFailed, this,
            [](LUDevice *d) { LULocalRecordOperator::instance()->dropDeviceStreams(d); },
            Qt::DirectConnection);

    m_device.ID = 4;
    m_device.Name = QStringLiteral("nvr");
    m_device.Address = QStringLiteral("127.0.0.1");
    m_device.Port = m_devsim.port(QStringLiteral("nvr"));
    m_device.User = QStringLiteral("admin");
    m_device.Password = FleetPassword;
    auto *node = new LUGroupDevice(QStringLiteral("nvr"), int(NodeId), &m_group);
    node->setDevice(&m_device);
    LULocalRecordStrategy *strategy =
        LURecordScheModelManager::instance()->newStrategy(QStringLiteral("always"));
    QVERIFY(strategy);
    for (int n = 0; n < Channels; ++n) {
        auto *channel = new LUGroupChannel(QStringLiteral("cam%1").arg(n), quint16(n), NodeId,
                                           quint16(n), node);
        channel->ID = 500 + n;
        channel->realDevice = &m_device;
        channel->recordStrategy = strategy;
        channel->IsStart = true;
        node->channels().append(channel);
        strategy->channels.append(channel);
        m_channels.append(channel);
    }
    // Every half hour of every day.
    auto *times = new LULocalRecordStrategyTime;
    times->weekDay = 0;
    times->StrategyID = strategy->ID;
    for (int slot = 0; slot < 48; ++slot)
        times->NomalRecord.setBit(slot);
    QVERIFY(LURecordScheModelManager::instance()->replaceTimesOfStrategy(strategy->ID, {times}));

    m_device.login();
    QTRY_COMPARE_WITH_TIMEOUT(m_device.getLoginState(), int(LUDevice::Online), 30000);
    recorder()->startWorker();
}

void TestRecordRecovery::cleanupTestCase()
{
    recorder()->stopWorker();
    m_device.logout();
    for (const LocalRecordFileEntry &entry : m_index->fileInfos())
        QVERIFY2(entry.closed, qPrintable(entry.filePath));
    QVERIFY2(m_disk.strays().isEmpty(), qPrintable(m_disk.strays().join(' ')));
    DevCleanup();
}

bool TestRecordRecovery::allRecording() const
{
    for (LUGroupChannel *channel : m_channels)
        if (!recorder()->isRecording(channel))
            return false;
    return true;
}

bool TestRecordRecovery::allInNewFiles(const QSet<QString> &before) const
{
    for (LUGroupChannel *channel : m_channels) {
        const QList<LocalRecordFileEntry> entries = entriesOf(channel->ID);
        if (!recorder()->isRecording(channel) || entries.isEmpty()
            || before.contains(entries.last().filePath) || entries.last().closed)
            return false;
    }
    return true;
}

bool TestRecordRecovery::fault(const QString &kind)
{
    if (kind == QLatin1String("kill and restart"))
        return m_devsim.killAndRestart();
    if (kind == QLatin1String("reboot"))
        return m_devsim.ok({{"cmd", "reboot"}, {"device", "nvr"}, {"seconds", 2}});
    if (kind == QLatin1String("cut"))
        return m_devsim.ok({{"cmd", "mediaCut"}, {"device", "nvr"}, {"kind", "live"}});
    if (kind == QLatin1String("ended, 306"))
        return m_devsim.ok({{"cmd", "streamStatus"}, {"device", "nvr"}, {"code", 306}});
    if (kind == QLatin1String("malformed"))
        return m_devsim.ok({{"cmd", "mediaMalformed"}, {"device", "nvr"}});
    if (kind == QLatin1String("tickets run out")) {
        // The streams are cut, and the tickets of their next streams run out
        // before they come back (as when the connections take longer than a
        // ticket's life on a starved machine), until one came back late.
        const auto runOut = [this](QJsonObject request) {
            request.insert("cmd", "ticketLife");
            request.insert("device", "nvr");
            return qint64(m_devsim.command(request).value("runOut").toDouble(-1));
        };
        const qint64 before = runOut({{"ms", 0}});
        if (before < 0 || !m_devsim.ok({{"cmd", "mediaCut"}, {"device", "nvr"}, {"kind", "live"}}))
            return false;
        const bool each =
            QTest::qWaitFor([&] { return runOut({}) > before; }, DeviceHangMs);
        return runOut({{"ms", 10000}}) >= 0 && each;
    }
    return m_devsim.ok({{"cmd", kind}, {"device", "nvr"}});
}

void TestRecordRecovery::recordingComesBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("goesAway");
    for (const char *kind : {"reboot", "stop", "drop", "kill and restart"})
        QTest::addRow("%s", kind) << QString::fromLatin1(kind) << true;
    // The device stays online: the next tick opens new streams.
    QTest::addRow("cut") << QStringLiteral("cut") << false;
    QTest::addRow("ended, 306") << QStringLiteral("ended, 306") << false;
    QTest::addRow("malformed") << QStringLiteral("malformed") << false;
    QTest::addRow("tickets run out") << QStringLiteral("tickets run out") << false;
}

void TestRecordRecovery::recordingComesBack()
{
    QFETCH(QString, kind);
    QFETCH(bool, goesAway);
    QTRY_VERIFY_WITH_TIMEOUT(allRecording(), 30000);
    QSet<QString> before;
    for (const LocalRecordFileEntry &entry : m_index->fileInfos())
        before.insert(entry.filePath);

    QSignalSpy logins(DeviceEvents::instance(), &DeviceEvents::deviceOnline);
    QVERIFY(fault(kind));
    if (goesAway) {
        if (kind == QLatin1String("stop"))
            QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", "nvr"}}));
        QTRY_VERIFY_WITH_TIMEOUT(logins.size() > 0, 30000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(allInNewFiles(before), 30000);
    QCOMPARE(m_device.getLoginState(), int(LUDevice::Online));

    // Only the files being written now are open; every other row holds the
    // span its file holds.
    for (const LocalRecordFileEntry &entry : m_index->fileInfos()) {
        const bool current = recorder()->isRecording(m_channels.value(int(entry.ChannelId - 500)))
                             && entry == entriesOf(entry.ChannelId).last();
        QVERIFY2(current || entry.closed, qPrintable(entry.filePath));
        if (entry.closed)
            QVERIFY2(entry.StartTime <= entry.EndTime, qPrintable(entry.filePath));
    }
}

OCELLUS_TEST_MAIN(TestRecordRecovery)
#include "tst_recordrecovery.moc"
