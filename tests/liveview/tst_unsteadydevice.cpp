// Devices that will not settle, with sixteen windows showing a recorder and
// its sixteen channels recording through the same connection object: one
// that drops its connection every second for a minute must not make the
// client grow in memory or threads, nor leave a record file without its
// index row; one that logs in and refuses every stream gets one toast per
// refused window, one try per recording channel at each of its logins, and
// windows that ask again by themselves, quietly, until the device serves.

#include "gridharness.h"

#include "distributor/devmsgdistributor.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lusavepathlist.h"

#include "core/languagetable.h"
#include "core/serviceslot.h"
#include "core/settings.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "device/deviceevents.h"
#include "support/dbfixture.h"
#include "support/recordfixture.h"
#include "support/testhome.h"
#include "support/threadnames.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace grid;

namespace {

constexpr int Channels = 16;

// What /proc says of this process.
struct ProcessFigures
{
    qint64 rssKb = 0;
    int threads = 0;
};

ProcessFigures processFigures()
{
    ProcessFigures figures;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return figures;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            figures.rssKb = parts[1].toLongLong();
        else if (parts[0] == "Threads:")
            figures.threads = parts[1].toInt();
    }
    // The player's picture conversion is a fixed pool started on first use,
    // which a drop may or may not reach before the first measure: its
    // threads are no trace of the flapping.
    figures.threads -= threadsNamed("rodede-convert");
    return figures;
}

// Counts the toasts of one text as they show, however short they stay.
class ToastCounter : public QObject
{
public:
    explicit ToastCounter(int textId) : m_text(languageText(textId))
    {
        qApp->installEventFilter(this);
    }
    ~ToastCounter() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *popup = qobject_cast<Widget_Popup *>(watched);
                popup && popup->textLabel()->text() == m_text)
                ++m_count;
        return false;
    }

private:
    const QString m_text;
    int m_count = 0;
};

} // namespace

class TestUnsteadyDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusedStreamsAreRetriedQuietly();
    void flappingDeviceLeavesNoTrace();

private:
    LULocalRecordOperator *recorder() const { return LULocalRecordOperator::instance(); }
    bool allRecording() const;
    bool wallPlays(ShownGrid &grid, const QList<quint64> &since);
    // Live streams the device refused so far.
    qint64 refusals();
    QStringList filesWithoutRow() const;

    QTemporaryDir m_dir;
    QTemporaryDir m_state;
    QString m_root;
    FakeDiskSpace m_disk;
    DevsimFixture m_devsim;
    LUGroupsModel *m_groups = nullptr;
    LULocalRecordFileInfosMng *m_index = nullptr;
    std::unique_ptr<WallDevice> m_nvr;
};

void TestUnsteadyDevice::initTestCase()
{
    ClientDb::setUp();
    QVERIFY(m_dir.isValid() && m_state.isValid());
    m_root = m_dir.path() + QStringLiteral("/root/");
    m_disk.setRoot(m_root, 50000);
    m_disk.setStrict(true);
    QSettings *settings = appSettings();
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/Filepath"), m_root);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/flag"), 1);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 1);
    QCOMPARE(LUSavePathList::instance()->currentSavePath(), m_root);
    ClientDb::exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
    m_index = new LULocalRecordFileInfosMng;
    ServiceSlot<LULocalRecordFileInfosMng>::instance = m_index;

    m_devsim.setStateDir(m_state.path());
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &m_devsim, {DevsimFixture::device("nvr", "nvr", {}, {},
                                          {{"users", users}, {"channels", Channels}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_groups = startModels(this);
    auto *distributor = new DevMsgDistributor(this);
    distributor->listenTo(DeviceEvents::instance());
    // As the composition root wires the record operator to the connection
    // objects.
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

    m_nvr = std::make_unique<WallDevice>(m_groups->addGroup(QStringLiteral("wall")),
                                         QStringLiteral("nvr"), m_devsim.port("nvr"), 0, 1,
                                         Channels);
    // Every channel records in every half hour of every day.
    LULocalRecordStrategy *strategy =
        LURecordScheModelManager::instance()->newStrategy(QStringLiteral("always"));
    QVERIFY(strategy);
    for (int n = 0; n < Channels; ++n) {
        LUGroupChannel *channel = m_nvr->channel(n);
        channel->recordStrategy = strategy;
        channel->IsStart = true;
        strategy->channels.append(channel);
    }
    auto *times = new LULocalRecordStrategyTime;
    times->weekDay = 0;
    times->StrategyID = strategy->ID;
    for (int slot = 0; slot < 48; ++slot)
        times->NomalRecord.setBit(slot);
    QVERIFY(LURecordScheModelManager::instance()->replaceTimesOfStrategy(strategy->ID, {times}));
    QTRY_COMPARE_WITH_TIMEOUT(m_nvr->device.getLoginState(), int(LUDevice::Online), 30000);
    recorder()->startWorker();
}

void TestUnsteadyDevice::cleanupTestCase()
{
    recorder()->stopWorker();
    m_nvr.reset();
    for (const LocalRecordFileEntry &entry : m_index->fileInfos())
        QVERIFY2(entry.closed, qPrintable(entry.filePath));
    QVERIFY2(filesWithoutRow().isEmpty(), qPrintable(filesWithoutRow().join(' ')));
    QVERIFY2(m_disk.strays().isEmpty(), qPrintable(m_disk.strays().join(' ')));
    Service::setCurUser(nullptr);
    DevCleanup();
}

void TestUnsteadyDevice::init()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_nvr->device.getLoginState(), int(LUDevice::Online), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(allRecording(), 30000);
}

void TestUnsteadyDevice::cleanup()
{
    QVERIFY(m_devsim.ok({{"cmd", "mediaClear"}, {"device", "nvr"}}));
    closeToasts();
}

bool TestUnsteadyDevice::allRecording() const
{
    for (int n = 0; n < Channels; ++n)
        if (!recorder()->isRecording(m_nvr->channel(n)))
            return false;
    return true;
}

bool TestUnsteadyDevice::wallPlays(ShownGrid &grid, const QList<quint64> &since)
{
    for (int n = 0; n < Channels; ++n) {
        PreviewVideoFrame *frame = grid.frame(n);
        if (frame->channel() != m_nvr->channel(n) || presented(frame) <= since.value(n))
            return false;
    }
    return true;
}

qint64 TestUnsteadyDevice::refusals()
{
    qint64 refused = 0;
    const QJsonObject reply = m_devsim.command({{"cmd", "liveSent"}, {"device", "nvr"}});
    for (const QJsonValue &stream : reply.value(QStringLiteral("streams")).toArray())
        refused += stream.toObject().value(QStringLiteral("refused")).toInteger();
    return refused;
}

QStringList TestUnsteadyDevice::filesWithoutRow() const
{
    QSet<QString> rows;
    for (const LocalRecordFileEntry &entry : m_index->fileInfos())
        rows.insert(QFileInfo(entry.filePath).absoluteFilePath());
    QStringList strays;
    QDirIterator files(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = QFileInfo(files.next()).absoluteFilePath();
        // Each record file's first picture lies beside it, with no row.
        if (path.endsWith(QLatin1String(".png")))
            continue;
        if (!rows.contains(path))
            strays << path;
    }
    return strays;
}

void TestUnsteadyDevice::refusedStreamsAreRetriedQuietly()
{
    constexpr int Windows = 4;
    ShownGrid grid(FourWindows);
    QList<LUGroupChannel *> shown;
    for (int n = 0; n < Windows; ++n)
        shown << m_nvr->channel(n);
    grid.screen.openChannels(shown);
    QTRY_VERIFY_WITH_TIMEOUT(presented(grid.frame(0)) > 0 && presented(grid.frame(3)) > 0, 30000);

    ToastCounter refusedToasts(2184);
    QSignalSpy logins(DeviceEvents::instance(), &DeviceEvents::deviceOnline);
    QVERIFY(m_devsim.ok({{"cmd", "mediaFault"}, {"device", "nvr"}, {"kind", "live"},
                         {"refuse", true}}));
    const qint64 before = refusals();
    // Each login: every recording channel asks once; every window asks, is
    // refused, says so once and asks again by itself while the device stays
    // logged in, a refusal like the last not toasted again.
    constexpr int PerLogin = Windows + Channels;
    for (int login = 1; login <= 2; ++login) {
        QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "nvr"}}));
        QTRY_COMPARE_WITH_TIMEOUT(int(logins.size()), login, 30000);
        const qint64 atLogin = refusals();
        QTRY_VERIFY_WITH_TIMEOUT(refusals() - atLogin >= PerLogin + Windows
                                     && refusedToasts.count() >= Windows,
                                 30000);
        QCOMPARE(refusedToasts.count(), Windows);
        QCOMPARE(m_nvr->device.getLoginState(), int(LUDevice::Online));
        QCOMPARE(int(logins.size()), login);
    }
    QVERIFY(refusals() - before >= 2 * (PerLogin + Windows));

    // The device serves again: the windows come back without a login.
    QVERIFY(m_devsim.ok({{"cmd", "mediaClear"}, {"device", "nvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(boundFrames(grid.screen).size() == Windows
                                 && presented(grid.frame(0)) > 0
                                 && presented(grid.frame(3)) > 0,
                             30000);
    QCOMPARE(int(logins.size()), 2);
    QCOMPARE(refusedToasts.count(), Windows);
    // The recording channels ask again at the next login.
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "nvr"}}));
    QTRY_COMPARE_WITH_TIMEOUT(int(logins.size()), 3, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(allRecording(), 30000);
}

void TestUnsteadyDevice::flappingDeviceLeavesNoTrace()
{
    const int flapMs = qEnvironmentVariableIntValue("OCELLUS_FLAP_MS") > 0
                           ? qEnvironmentVariableIntValue("OCELLUS_FLAP_MS")
                           : 60000;
    ShownGrid grid(SixteenWindows);
    grid.screen.openDeviceRequest(m_nvr->groupDevice, QModelIndex());
    QTRY_VERIFY_WITH_TIMEOUT(wallPlays(grid, {}), 30000);
    // One round first, so that what a first loss makes once (the
    // reconnection's thread, pools of the decoders) is in both figures.
    QSignalSpy logins(DeviceEvents::instance(), &DeviceEvents::deviceOnline);
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "nvr"}}));
    QTRY_COMPARE_WITH_TIMEOUT(int(logins.size()), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(wallPlays(grid, {}) && allRecording(), 30000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const ProcessFigures start = processFigures();

    QElapsedTimer minute;
    minute.start();
    int drops = 0;
    while (minute.elapsed() < flapMs) {
        QElapsedTimer pace;
        pace.start();
        const qsizetype seen = logins.size();
        QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "nvr"}}));
        ++drops;
        // Logged in again, and a second after the last drop at the earliest.
        QVERIFY(QTest::qWaitFor([&] { return logins.size() > seen && pace.elapsed() >= 1000; },
                                30000));
    }

    QList<quint64> since;
    for (int n = 0; n < Channels; ++n)
        since << presented(grid.frame(n));
    // Every window shows new pictures and every channel records again, once
    // the last login's streams came back however slowly; the failure names
    // what did not.
    QString missing;
    const auto healed = [&] {
        missing.clear();
        for (int n = 0; n < Channels; ++n) {
            PreviewVideoFrame *frame = grid.frame(n);
            if (frame->channel() != m_nvr->channel(n) || presented(frame) <= since.value(n))
                missing += QStringLiteral(" window %1").arg(n);
            if (!recorder()->isRecording(m_nvr->channel(n)))
                missing += QStringLiteral(" record %1").arg(n);
        }
        return missing.isEmpty();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(healed(), qPrintable("not back:" + missing), 60000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const ProcessFigures end = processFigures();
    qInfo("%d drops in %lld ms: RSS %lld -> %lld KiB, threads %d -> %d", drops,
          qlonglong(minute.elapsed()), qlonglong(start.rssKb), qlonglong(end.rssKb),
          start.threads, end.threads);
    QVERIFY(start.rssKb > 0 && start.threads > 0);
    // Streams and connections come and go between the two measures; what
    // stays must not be more than a margin of what was there.
    QVERIFY2(end.threads <= start.threads + 4, qPrintable(QString::number(end.threads)));
    QVERIFY2(end.rssKb <= start.rssKb + start.rssKb / 4 + 32 * 1024,
             qPrintable(QString::number(end.rssKb)));

    QVERIFY2(filesWithoutRow().isEmpty(), qPrintable(filesWithoutRow().join(' ')));
    for (const LocalRecordFileEntry &entry : m_index->fileInfos())
        if (entry.closed)
            QVERIFY2(entry.StartTime <= entry.EndTime, qPrintable(entry.filePath));
}

OCELLUS_TEST_MAIN(TestUnsteadyDevice)
#include "tst_unsteadydevice.moc"
