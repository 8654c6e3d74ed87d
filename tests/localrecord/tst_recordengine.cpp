// The scheduled record engine end to end: the operator in its own thread
// records live streams of the emulator into temporary save roots, switches
// and splits files without losing a frame, keeps the index and the local
// playback tree in step, and follows schedules, device connections and full
// roots. The PC clock is a test clock; free space comes from a fake.

#include "core/languagetable.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/dbconnection.h"
#include "data/dbtransaction.h"
#include "localrecord/enginerig.h"
#include "localrecord/filesearch.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordfilemng.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lusavepathlist.h"
#include "localrecord/lutreemodel.h"
#include "support/dbfixture.h"
#include "support/recordfixture.h"
#include "support/scriptedprompt.h"
#include "support/stderrcapture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <thread>

using namespace ClientDb;

namespace {

const qint64 GroupDeviceId = EngineRig::GroupDeviceId;
const qint64 ChannelId = EngineRig::ChannelId;

struct Span
{
    qint64 firstUs = 0;
    qint64 lastUs = 0;
};

Span spanOf(const QString &path)
{
    Span span;
    LULocalRecordFileInfosMng::spanOfFile(path, &span.firstUs, &span.lastUs);
    return span;
}

QList<LocalRecordFileEntry> entriesOf(qint64 channelId)
{
    QList<LocalRecordFileEntry> found;
    for (const LocalRecordFileEntry &entry : Service::getLocalRecordFileInfosMng()->fileInfos()) {
        if (entry.ChannelId == channelId)
            found.append(entry);
    }
    return found;
}

// The path of the channel's newest file, from one look at the index; empty
// when it has none.
QString newestFileOf(qint64 channelId)
{
    const QList<LocalRecordFileEntry> entries = entriesOf(channelId);
    return entries.isEmpty() ? QString() : entries.last().filePath;
}

// The channel's newest file holds written frames: the writer keeps a group
// of pictures until the next key frame, so this is the state after its
// second key frame. A file switched or closed before that ends empty and
// leaves the index.
bool newestFileHoldsFrames(qint64 channelId)
{
    const QList<LocalRecordFileEntry> entries = entriesOf(channelId);
    return !entries.isEmpty() && spanOf(entries.last().filePath).firstUs > 0;
}

// The channel's newest file holds a written frame of that day. The split at
// midnight follows the newest frame received, while the writer may still be
// behind it by the frames queued for it: the next day's file then starts
// with the groups before midnight, and only their flush at a key frame
// makes it hold frames at all.
bool newestFileReaches(qint64 channelId, const QDate &day)
{
    const QList<LocalRecordFileEntry> entries = entriesOf(channelId);
    if (entries.isEmpty())
        return false;
    const Span span = spanOf(entries.last().filePath);
    return span.lastUs > 0 && dateTimeFromMicroseconds(quint64(span.lastUs)).date() >= day;
}

// However long a loaded machine takes to write a file's first group.
constexpr int FramesMs = 20000;

QList<int> wholeDay()
{
    QList<int> halfHours;
    for (int slot = 0; slot < 48; ++slot)
        halfHours << slot;
    return halfHours;
}

} // namespace

class TstRecordEngine : public QObject
{
    Q_OBJECT

private:
    EngineRig m_rig;
    FakeDiskSpace m_disk;
    TestClock m_clock;
    QTemporaryDir m_dir;
    LULocalRecordFileInfosMng *m_index = nullptr;
    QList<LocalRecordStatus> m_reports;

    QString root(int n) const { return m_dir.path() + QStringLiteral("/root%1/").arg(n); }
    LULocalRecordOperator *recorder() const { return LULocalRecordOperator::instance(); }

    void setTimes(int weekDay, const QList<int> &halfHours)
    {
        QVERIFY(m_rig.setTimes(weekDay, halfHours));
    }
    void setDeviceClock(const QDateTime &time) { QVERIFY(m_rig.setDeviceClock(time)); }
    // The results reported since from, a result repeated at every tick
    // counted once.
    QList<int> foldedResultsSince(int from) const
    {
        QList<int> results;
        for (int result : resultsSince(from)) {
            if (results.isEmpty() || results.last() != result)
                results.append(result);
        }
        return results;
    }
    // The first root as a folder again, whatever a test made of it.
    void restoreFirstRoot()
    {
        const QString dir = root(1).chopped(1);
        const QFileInfo info(dir);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            QFile::remove(dir);
        QDir().mkpath(dir);
        for (const QFileInfo &day : QDir(dir).entryInfoList(QDir::AllEntries | QDir::System |
                                                           QDir::NoDotAndDotDot)) {
            if (day.isSymLink())
                QFile::remove(day.filePath());
        }
    }
    // Every record file, its index entry and its tree node from the tests
    // before go: a test counts the files of its own run only.
    void forgetRecordFiles()
    {
        const QList<LocalRecordFileEntry> entries = m_index->fileInfos();
        for (const LocalRecordFileEntry &entry : entries) {
            QFile::remove(entry.filePath);
            QVERIFY2(m_index->removeFileInfo(entry), qPrintable(entry.filePath));
            LUTreeModel::instance()->delRecordFile(entry);
        }
        QCOMPARE(m_index->count(), 0);
        QVERIFY(!LUTreeModel::instance()->hasRecordFiles(ChannelId));
    }
    // The operator's tick has run n times more.
    void passTicks(int n)
    {
        recorder()->measureTickLock(true);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= n, 10000);
        recorder()->measureTickLock(false);
    }
    QList<int> resultsSince(int from) const
    {
        QList<int> results;
        for (qsizetype i = from; i < m_reports.size(); ++i)
            results.append(m_reports[i].result);
        return results;
    }

private slots:
    void initTestCase()
    {
        setUp();
        // The operator's tick looks at the clock four times as often: the
        // waits for a switch or for ticks to pass are a quarter as long.
        m_clock.setTimersFaster(4);
        LUClock::setInstance(&m_clock);
        // These rows pin what the device's own clock does to names and
        // days; it runs days away from this PC clock.
        ConfigItem<int>(QStringLiteral("localRecord/streamClockToleranceHours"), 24)
            .setValue(1000000);
        // No question about space reaches the machine's disk: the engine
        // asks about its roots only, and those are fakes.
        m_disk.setRoot(root(1), 50000);
        m_disk.setRoot(root(2), 50000);
        m_disk.setStrict(true);
        QSettings *settings = appSettings();
        for (int n = 1; n <= 2; ++n) {
            settings->setValue(QStringLiteral("LocalRecordSaveMng/%1/Filepath").arg(n), root(n));
            settings->setValue(QStringLiteral("LocalRecordSaveMng/%1/flag").arg(n), 1);
        }
        settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 2);
        QCOMPARE(LUSavePathList::instance()->currentSavePath(), root(1));
        exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
        m_index = new LULocalRecordFileInfosMng;
        ServiceSlot<LULocalRecordFileInfosMng>::instance = m_index;

        const QString error = m_rig.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        connect(recorder(), &LULocalRecordOperator::localRecordStatusChanegeReq, this,
                [this](const LocalRecordStatus &status) {
                    if (status.channelId == ChannelId)
                        m_reports.append(status);
                });
        LUTreeModel::instance()->reload();
    }

    void cleanupTestCase()
    {
        recorder()->stopWorker();
        m_rig.logout();
        LUClock::setInstance(nullptr);
        DevCleanup();
    }

    void init()
    {
        restoreFirstRoot();
        m_rig.channel->IsStart = true;
        m_rig.strategy->SwitchFileTime = 30;
        m_rig.device.setLoginState(LUDevice::Online);
        m_disk.setRoot(root(1), 50000);
        m_disk.setRoot(root(2), 50000);
        LUSavePathList::instance()->setFlag(0, SavePathInfo::Usable);
        LUSavePathList::instance()->setFlag(1, SavePathInfo::Usable);
        LUSavePathList::instance()->setCurrentIndex(0);
        ConfigItem<bool>(QStringLiteral("localRecord/saveIsCover"), true).setValue(true);
        m_clock.set(QDateTime(QDate(2024, 3, 13), QTime(10, 0)), true);
        setTimes(0, {20, 21});
        // Reports of the test before still queued arrive before the clear
        // (its operator thread has ended: they are all posted).
        QCoreApplication::sendPostedEvents();
        m_reports.clear();
        forgetRecordFiles();
    }

    void cleanup()
    {
        recorder()->stopWorker();
        QVERIFY(m_rig.devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr"}}));
        restoreFirstRoot();
        QVERIFY2(m_disk.strays().isEmpty(), qPrintable(m_disk.strays().join(' ')));
    }

    void recordsSwitchesAndSplitsAtMidnight()
    {
        // The device's day ends three minutes on, far beyond what the
        // switch takes on a loaded machine.
        setDeviceClock(QDateTime(QDate(2024, 3, 10), QTime(23, 57)));
        m_rig.strategy->SwitchFileTime = 1;
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        QCOMPARE(entriesOf(ChannelId).size(), 1);
        // A switch hands the frames since the last key frame to the next
        // file, so the first file must have reached its second key frame
        // or it ends empty and leaves the index.
        QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
        m_clock.step(61); // the switch period is over at the next tick
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(ChannelId).size(), 2, 20000);
        // Switched, the device's day ends three seconds on: the second
        // file takes key frames before midnight, and nobody waits for the
        // minutes before it.
        setDeviceClock(QDateTime(QDate(2024, 3, 10), QTime(23, 59, 57)));
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(ChannelId).size() >= 3, 30000);
        // The last file, which the stop closes, must have taken a frame of
        // the new day first: stopped before, it holds the groups before
        // midnight only.
        const QDate days[] = {QDate(2024, 3, 10), QDate(2024, 3, 10), QDate(2024, 3, 11)};
        QTRY_VERIFY_WITH_TIMEOUT(newestFileReaches(ChannelId, days[2]), FramesMs);
        recorder()->stopWorker();

        const QList<LocalRecordFileEntry> entries = entriesOf(ChannelId);
        QCOMPARE(entries.size(), 3);
        Span previous;
        for (int i = 0; i < entries.size(); ++i) {
            const LocalRecordFileEntry entry = entries[i];
            QVERIFY2(entry.closed, qPrintable(entry.filePath));
            const QFileInfo file(entry.filePath);
            FileSearch::NameFields fields;
            QVERIFY2(FileSearch::parseName(file.fileName(), &fields), qPrintable(file.fileName()));
            QVERIFY(fields.scheduled);
            QCOMPARE(fields.kind, int(FileSearch::ScheduledRecord));
            QCOMPARE(fields.groupDeviceId, GroupDeviceId);
            QCOMPARE(fields.channelId, ChannelId);
            QCOMPARE(file.absolutePath() + '/',
                     root(1) + days[i].toString(QStringLiteral("yyyyMMdd")) + '/');
            // The row holds what the file holds, to the second.
            const Span span = spanOf(entry.filePath);
            QVERIFY(span.firstUs > 0);
            QCOMPARE(entry.StartTime, dateTimeFromMicroseconds(quint64(span.firstUs)));
            QCOMPARE(entry.EndTime, dateTimeFromMicroseconds(quint64(span.lastUs)));
            // The last frame of a file lies in its day; the next day's file
            // may begin with the group of pictures just before midnight.
            QCOMPARE(entry.EndTime.date(), days[i]);
            // Frames follow on across files: no frame lost, none twice.
            if (i > 0)
                QCOMPARE(span.firstUs - previous.lastUs, qint64(40000));
            previous = span;
        }
        QTRY_VERIFY(LUTreeModel::instance()->hasRecordFiles(ChannelId));
        const QList<LocalRecordFileEntry> inTree = LUTreeModel::instance()->filesOfChannel(ChannelId);
        QCOMPARE(inTree.size(), 3);
        QTRY_VERIFY(std::all_of(inTree.cbegin(), inTree.cend(),
                                [](const LocalRecordFileEntry &e) { return e.closed; }) ||
                    [] {
                        const auto now = LUTreeModel::instance()->filesOfChannel(ChannelId);
                        return std::all_of(now.cbegin(), now.cend(),
                                           [](const LocalRecordFileEntry &e) { return e.closed; });
                    }());
    }

    void schedule_data()
    {
        QTest::addColumn<QDateTime>("pcTime");
        QTest::addColumn<int>("weekDay");
        QTest::addColumn<QList<int>>("halfHours");
        QTest::addColumn<bool>("isStart");
        QTest::addColumn<bool>("records");
        // The schedule state the running info shows for the channel.
        QTest::addColumn<int>("state");

        const QDate wednesday(2024, 3, 13);
        QTest::newRow("13:29:59 is slot 26")
            << QDateTime(wednesday, QTime(13, 29, 59)) << 3 << QList<int>{26} << true << true << 0;
        QTest::newRow("13:30:00 is slot 27, not 26")
            << QDateTime(wednesday, QTime(13, 30)) << 3 << QList<int>{26} << true << false << -1;
        QTest::newRow("23:45 is slot 47")
            << QDateTime(wednesday, QTime(23, 45)) << 3 << QList<int>{47} << true << true << 0;
        QTest::newRow("weekday 0 is every day")
            << QDateTime(wednesday, QTime(13, 0)) << 0 << QList<int>{26} << true << true << 0;
        QTest::newRow("another weekday")
            << QDateTime(wednesday, QTime(13, 0)) << 4 << QList<int>{26} << true << false << -1;
        QTest::newRow("no times") << QDateTime(wednesday, QTime(13, 0)) << -1 << QList<int>{}
                                  << true << false << -1;
        // Inside its schedule, waiting for "Start Record".
        QTest::newRow("IsStart cleared")
            << QDateTime(wednesday, QTime(13, 0)) << 0 << QList<int>{26} << false << false << 0;
    }

    void schedule()
    {
        QFETCH(QDateTime, pcTime);
        QFETCH(int, weekDay);
        QFETCH(QList<int>, halfHours);
        QFETCH(bool, isStart);
        QFETCH(bool, records);
        QFETCH(int, state);
        m_clock.set(pcTime, false);
        setTimes(weekDay, halfHours);
        m_rig.channel->IsStart = isStart;
        recorder()->measureTickLock(true);
        const auto measureOff = qScopeGuard([this] { recorder()->measureTickLock(false); });
        recorder()->startWorker();
        if (records) {
            QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
            QTRY_COMPARE(m_reports.last().result, 0);
            QCOMPARE(m_reports.last().state, state);
        } else {
            // The tick that would have opened the record reports the
            // channel's schedule state, stopped; four more open nothing
            // and say nothing new.
            QTRY_VERIFY_WITH_TIMEOUT(!m_reports.isEmpty(), 10000);
            const qint64 ticks = recorder()->measuredTicks();
            QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= ticks + 4, 10000);
            QVERIFY(!recorder()->hasStream(m_rig.channel));
            QCOMPARE(m_reports.size(), 1);
            QCOMPARE(m_reports.first().state, state);
            QCOMPARE(m_reports.first().result, 2);
        }
        // Out of schedule later: the record stops with 2 at the next tick.
        if (records) {
            // A file stopped before it held a frame leaves the index.
            QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
            m_clock.set(pcTime.addDays(1).addSecs(3600), false);
            setTimes(-1, {});
            QTRY_VERIFY_WITH_TIMEOUT(!recorder()->hasStream(m_rig.channel), 5000);
            QTRY_COMPARE(m_reports.last().result, 2);
            QCOMPARE(m_reports.last().state, -1);
            QCOMPARE(entriesOf(ChannelId).size(), 1);
            QVERIFY(entriesOf(ChannelId).last().closed);
        }
    }

    void entryPointsDoNotWaitOnAnotherWriter()
    {
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        // A tick that waited for the database under the schedule lock would
        // hold the lock while another writer holds the database, and an
        // entry point would wait on that writer. The worker's connection
        // waits past the test's hang guard here, not SQLite's few seconds:
        // such a wait shows as an entry point that does not return while
        // the writer holds, not as a slow one.
        const auto workerBusyTimeout = [](int ms) {
            QMetaObject::invokeMethod(
                LULocalRecordOperator::instance(),
                [ms] {
                    DbConnection().query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
                },
                Qt::BlockingQueuedConnection);
        };
        workerBusyTimeout(10 * 60 * 1000);
        const auto restoreTimeout = qScopeGuard([&] { workerBusyTimeout(5000); });
        recorder()->measureTickLock(true);
        const auto measureOff = qScopeGuard([this] { recorder()->measureTickLock(false); });

        // What a device deletion does: its rows first, inside its own
        // transaction, then the operator's entry points, here on a thread
        // of their own so that the writer stays held until they return.
        std::optional<DbTransaction> deletion(std::in_place);
        QVERIFY(deletion->began());
        std::atomic<bool> returned{false};
        std::thread entry;
        const auto release = qScopeGuard([&] {
            deletion.reset();
            if (entry.joinable())
                entry.join();
        });
        // The ticks go on while the other writer holds the database.
        qint64 ticks = recorder()->measuredTicks();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= ticks + 2, 15000);
        entry = std::thread([&] {
            recorder()->stopVirtualChannelRecords(1);
            returned = true;
        });
        QTRY_VERIFY2(returned.load(), "the entry point waited while another writer held");
        ticks = recorder()->measuredTicks();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= ticks + 2, 15000);
        QVERIFY(deletion->commit());
        deletion.reset();
        // The ticks left for later go on once the database is free.
        ticks = recorder()->measuredTicks();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= ticks + 2, 10000);
        QVERIFY(recorder()->isRecording(m_rig.channel));
    }

    void ticksGoOnWhileAnotherConnectionWrites()
    {
        // Another connection holds the database's write lock from before
        // the first tick: the ticks open the stream, but the file waits for
        // its index row.
        std::optional<DbTransaction> other(std::in_place);
        QVERIFY(other->began());
        const auto release = qScopeGuard([&] { other.reset(); });
        recorder()->measureTickLock(true);
        const auto measureOff = qScopeGuard([this] { recorder()->measureTickLock(false); });
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->hasStream(m_rig.channel), 15000);
        qint64 ticks = recorder()->measuredTicks();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= ticks + 4, 10000);
        QVERIFY(!recorder()->isRecording(m_rig.channel));
        QVERIFY(entriesOf(ChannelId).isEmpty());
        QVERIFY(!resultsSince(0).contains(0));
        QVERIFY(other->commit());
        other.reset();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        QTRY_COMPARE(m_reports.last().result, 0);
        QCOMPARE(entriesOf(ChannelId).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);

        // Out of schedule while the other connection writes again: the
        // stop, which closes the file's row, waits for the lock too.
        other.emplace();
        QVERIFY(other->began());
        setTimes(-1, {});
        ticks = recorder()->measuredTicks();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= ticks + 4, 10000);
        QVERIFY(recorder()->isRecording(m_rig.channel));
        QVERIFY(!entriesOf(ChannelId).last().closed);
        QVERIFY(other->commit());
        other.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!recorder()->hasStream(m_rig.channel), 10000);
        QTRY_COMPARE(m_reports.last().result, 2);
        QCOMPARE(entriesOf(ChannelId).size(), 1);
        QVERIFY(entriesOf(ChannelId).last().closed);
    }

    void connectionLoss_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<int>>("reports");
        QTest::newRow("2: offline") << 2 << QList<int>{2, 3};
        QTest::newRow("105: offline") << 105 << QList<int>{2, 3};
        QTest::newRow("103: dropped") << 103 << QList<int>{};
        QTest::newRow("104: dropped") << 104 << QList<int>{};
        QTest::newRow("106: dropped") << 106 << QList<int>{};
    }

    void connectionLoss()
    {
        QFETCH(int, code);
        QFETCH(QList<int>, reports);
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
        const int seen = int(m_reports.size());
        const QString damagedFile = entriesOf(ChannelId).last().filePath;
        // What the device's connection events do: the state first, then
        // the operator hears of it (a tick in between must not open the
        // stream again).
        if (code == 2 || code == 105) {
            m_rig.device.setLoginState(LUDevice::Connecting);
            recorder()->deviceOffline(&m_rig.device);
        } else {
            m_rig.device.setLoginState(LUDevice::Offline);
            recorder()->dropDeviceStreams(&m_rig.device);
        }
        QVERIFY(!recorder()->hasStream(m_rig.channel));
        QCOMPARE(resultsSince(seen), reports);
        // Either way the finished file's entry holds its span.
        const LocalRecordFileEntry last = entriesOf(ChannelId).last();
        QVERIFY(last.closed);
        QCOMPARE(last.EndTime, dateTimeFromMicroseconds(quint64(spanOf(last.filePath).lastUs)));
        // Nothing marks "not opened again": three ticks would have.
        passTicks(3);
        QVERIFY(!recorder()->hasStream(m_rig.channel));
    }

    // A stream that the device ends or breaks while it stays online is not
    // "recording": its file is closed with the span it holds, and the next
    // tick in schedule records into a new file.
    void deadStreamReopens_data()
    {
        QTest::addColumn<QJsonObject>("command");
        QTest::newRow("cut") << QJsonObject{{"cmd", "mediaCut"}, {"kind", "live"}};
        QTest::newRow("ended, 306") << QJsonObject{{"cmd", "streamStatus"}, {"channel", 1},
                                                   {"code", 306}};
        QTest::newRow("broken, 308") << QJsonObject{{"cmd", "streamStatus"}, {"channel", 1},
                                                    {"code", 308}};
    }

    void deadStreamReopens()
    {
        QFETCH(QJsonObject, command);
        recorder()->startWorker();
        // The file counts as recording a moment before its entry exists.
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel) &&
                                     !entriesOf(ChannelId).isEmpty(),
                                 15000);
        const qsizetype before = entriesOf(ChannelId).size();
        const QString cutFile = entriesOf(ChannelId).last().filePath;
        // Two key frames reach the file, so that it holds a span.
        QTRY_VERIFY_WITH_TIMEOUT(spanOf(cutFile).lastUs - spanOf(cutFile).firstUs > 1000000,
                                 FramesMs);
        command.insert(QStringLiteral("device"), QStringLiteral("dvr"));
        QVERIFY(m_rig.devsim.ok(command));
        QTRY_VERIFY_WITH_TIMEOUT(resultsSince(0).contains(4), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(ChannelId).size(), before + 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        const QList<LocalRecordFileEntry> entries = entriesOf(ChannelId);
        const LocalRecordFileEntry cut = entries.at(before - 1);
        QCOMPARE(cut.filePath, cutFile);
        QVERIFY(cut.closed);
        QVERIFY(cut.StartTime <= cut.EndTime);
        QCOMPARE(cut.EndTime, dateTimeFromMicroseconds(quint64(spanOf(cutFile).lastUs)));
        QVERIFY(entries.last().filePath != cutFile);
        QVERIFY(!entries.last().closed);
        // The report of the new stream's first frames comes from the
        // operator's thread after the stream counts as recording.
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.last().result, 0, 15000);
    }

    // A device that refuses the stream is not asked again at every tick,
    // only after its next login.
    void refusedStreamWaitsForTheNextLogin()
    {
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        // A file stopped before it held a frame leaves the index.
        QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
        QVERIFY(m_rig.devsim.ok({{"cmd", "streamStatus"}, {"device", "dvr"}, {"code", 208}}));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder()->hasStream(m_rig.channel), 15000);
        QVERIFY(entriesOf(ChannelId).last().closed);
        passTicks(3);
        QVERIFY(!recorder()->hasStream(m_rig.channel));
        recorder()->deviceOnline(&m_rig.device);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
    }

    // A device whose every stream breaks as it opens (each media message
    // torn) is asked for new streams less and less often, counted in the
    // operator's ticks, and says so once on stderr; once its media are
    // sound the channel records again.
    void tornStreamsAreReopenedAtAGrowingPause()
    {
        const auto opened = [this] {
            qint64 n = 0;
            const QJsonObject sent = m_rig.devsim.command({{"cmd", "liveSent"}, {"device", "dvr"}});
            for (const QJsonValue &stream : sent.value(QStringLiteral("streams")).toArray())
                if (stream[QStringLiteral("channel")].toInt() == m_rig.channel->NO)
                    n += stream[QStringLiteral("opened")].toInteger();
            return n;
        };
        StderrCapture errors;
        QVERIFY(m_rig.devsim.ok(
            {{"cmd", "mediaFault"}, {"device", "dvr"}, {"kind", "live"}, {"malformed", true}}));
        const qint64 before = opened();
        recorder()->startWorker();
        // The first pauses are short: the channel is tried again a few
        // times.
        QTRY_VERIFY_WITH_TIMEOUT(opened() >= before + 4, 30000);
        const qint64 tried = opened();
        // From the fourth pause on each lasts at least five ticks, however
        // slowly the ticks come; a reopening at every tick or two would
        // open fifteen or more.
        constexpr int Ticks = 30;
        passTicks(Ticks);
        const qint64 retried = opened() - tried;
        QVERIFY2(retried <= Ticks / 5 + 1, qPrintable(QString::number(retried)));
        QVERIFY(!recorder()->isRecording(m_rig.channel));
        errors.restore();
        const QStringList lines = errors.lines().filter(QStringLiteral("malformed"));
        QVERIFY2(lines.size() == 1, qPrintable(lines.join('\n')));

        QVERIFY(m_rig.devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr"}}));
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
    }

    void saveRoots_data()
    {
        QTest::addColumn<qint64>("freeFirst");
        QTest::addColumn<qint64>("freeSecond");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("lastResult");
        QTest::addColumn<QString>("recordsUnder");

        QTest::newRow("first root full: the second one") << 100LL << 50000LL << false << 0 << "root2";
        QTest::newRow("all full without overwrite: 5") << 100LL << 100LL << false << 5 << "";
    }

    void saveRoots()
    {
        QFETCH(qint64, freeFirst);
        QFETCH(qint64, freeSecond);
        QFETCH(bool, overwrite);
        QFETCH(int, lastResult);
        QFETCH(QString, recordsUnder);
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
        ConfigItem<bool>(QStringLiteral("localRecord/saveIsCover"), true).setValue(overwrite);
        m_disk.setRoot(root(1), freeFirst);
        m_disk.setRoot(root(2), freeSecond);
        if (freeSecond < LUSavePathList::reserveMegabytes())
            LUSavePathList::instance()->setFlag(1, SavePathInfo::Full);
        QTRY_VERIFY(!m_reports.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.last().result, lastResult, 5000);
        if (recordsUnder.isEmpty()) {
            QVERIFY(recorder()->isSuspended());
            QVERIFY(!recorder()->hasStream(m_rig.channel));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(newestFileOf(ChannelId).startsWith(
                                             m_dir.path() + '/' + recordsUnder + '/'),
                                     5000);
        }
        // Whatever happened, the files written before are whole and indexed.
        recorder()->stopWorker();
        for (const LocalRecordFileEntry &entry : entriesOf(ChannelId)) {
            QVERIFY2(entry.closed, qPrintable(entry.filePath));
            QVERIFY2(spanOf(entry.filePath).firstUs > 0, qPrintable(entry.filePath));
        }
    }

    // Starts that go wrong and then right, as the running info sees them.
    // The stream is held at first in every row, so that its first report
    // is always the same.
    void reportSequence_data()
    {
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<QList<int>>("results");
        QTest::newRow("no stream time yet: 4, then recording") << false << QList<int>{4, 0};
        QTest::newRow("file cannot be made: 1, retried, then recording")
            << true << QList<int>{4, 1, 0};
    }

    void reportSequence()
    {
        QFETCH(bool, unwritable);
        QFETCH(QList<int>, results);
        const QDateTime deviceTime(QDate(2024, 3, 10), QTime(12, 0));
        setDeviceClock(deviceTime);
        const QString dayFolder = root(1) + deviceTime.toString(QStringLiteral("yyyyMMdd"));
        QDir(dayFolder).removeRecursively();
        // The day folder of the stream's time leads where no file can be
        // made, even by the superuser.
        if (unwritable)
            QVERIFY(QFile::link(QStringLiteral("/proc"), dayFolder));
        QVERIFY(m_rig.devsim.ok(
            {{"cmd", "mediaFault"}, {"device", "dvr"}, {"kind", "live"}, {"hold", true}}));
        const qsizetype entriesBefore = entriesOf(ChannelId).size();
        // Every failed attempt is reported and retried at the next tick,
        // and leaves no row behind.
        const auto failsRepeatedly = [&](int result) {
            QTRY_VERIFY_WITH_TIMEOUT(resultsSince(0).count(result) >= 3, 15000);
            QVERIFY(!recorder()->isRecording(m_rig.channel));
            QVERIFY(recorder()->hasStream(m_rig.channel));
            QCOMPARE(entriesOf(ChannelId).size(), entriesBefore);
        };

        recorder()->startWorker();
        failsRepeatedly(4);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_rig.devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr"}}));
        if (unwritable) {
            failsRepeatedly(1);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(QFile::remove(dayFolder));
        }
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 10000);
        QTRY_COMPARE(m_reports.last().result, 0);
        QCOMPARE(foldedResultsSince(0), results);
        QCOMPARE(entriesOf(ChannelId).size(), entriesBefore + 1);
        QVERIFY(entriesOf(ChannelId).last().filePath.startsWith(dayFolder + '/'));
    }

    // The main window's close stops every record, then ends the operator's
    // thread: the strategy times are written once. Started again, the next
    // stop writes them again and closes what the second run recorded.
    void stopWritesTimesOnce_data()
    {
        QTest::addColumn<bool>("stopAllFirst");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("writes");
        QTest::newRow("close: all records, then the thread") << true << false << 1;
        QTest::newRow("the thread alone") << false << false << 1;
        QTest::newRow("closed, started again, stopped") << true << true << 2;
    }

    void stopWritesTimesOnce()
    {
        QFETCH(bool, stopAllFirst);
        QFETCH(bool, restart);
        QFETCH(int, writes);
        // Every write replaces all time rows; the rows it deletes count it.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TestTimeRowsDeleted(n INTEGER)"));
        exec(QStringLiteral("DELETE FROM TestTimeRowsDeleted"));
        exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS CountTimeRowsDeleted AFTER DELETE ON "
                            "TLocalRecordStrategyTime BEGIN INSERT INTO TestTimeRowsDeleted "
                            "VALUES(1); END"));
        const qint64 rowsPerWrite =
            value(QStringLiteral("SELECT COUNT(*) FROM TLocalRecordStrategyTime")).toLongLong();
        QVERIFY(rowsPerWrite > 0);
        const auto recordAndStop = [&](bool stopAll) {
            recorder()->startWorker();
            QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
            if (stopAll)
                recorder()->stopAllRecords();
            recorder()->stopWorker();
        };
        recordAndStop(stopAllFirst);
        if (restart) {
            // The next file's name is a second on. Names carry whole seconds
            // of the device's clock, which runs in real time: this waits for
            // that clock, and a loaded machine only makes it longer.
            QTest::qWait(1100);
            recordAndStop(false);
        }
        const qint64 deleted =
            value(QStringLiteral("SELECT COUNT(*) FROM TestTimeRowsDeleted")).toLongLong();
        exec(QStringLiteral("DROP TRIGGER CountTimeRowsDeleted"));
        QCOMPARE(deleted, writes * rowsPerWrite);
        QVERIFY(!recorder()->hasStream(m_rig.channel));
        for (const LocalRecordFileEntry &entry : entriesOf(ChannelId))
            QVERIFY2(entry.closed, qPrintable(entry.filePath));
    }

    // A channel waiting for "Start Record" shows whether its schedule
    // covers now, and follows it when that changes.
    void waitingChannelShowsItsSchedule()
    {
        m_rig.channel->IsStart = false;
        setTimes(0, wholeDay());
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(!m_reports.isEmpty() && m_reports.last().evaluated &&
                                     m_reports.last().state == 0 && m_reports.last().result == 2,
                                 10000);
        setTimes(-1, {});
        QTRY_VERIFY_WITH_TIMEOUT(m_reports.last().evaluated && m_reports.last().state == -1 &&
                                     m_reports.last().result == 2,
                                 10000);
        QVERIFY(!recorder()->hasStream(m_rig.channel));
        // Reported once per change, not at every tick.
        const qsizetype seen = m_reports.size();
        recorder()->measureTickLock(true);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= 4, 10000);
        recorder()->measureTickLock(false);
        QCOMPARE(m_reports.size(), seen);
    }

    // The device's clock jumps while it records, the PC clock running on:
    // names, day folders and splits follow the PC clock, so there is one
    // file per switch period, in the PC's day, and no row ends before it
    // starts. The files keep the stream's own times.
    void deviceClockJumps_data()
    {
        QTest::addColumn<int>("recordType");
        QTest::addColumn<QDateTime>("pcStart");
        QTest::addColumn<QString>("jump");
        const QDateTime morning(QDate(2024, 3, 13), QTime(10, 0));
        const QDateTime afterMidnight(QDate(2024, 3, 14), QTime(0, 0, 2));
        const char *const containers[] = {"rf", "avi", "mp4"};
        for (int type = 0; type < 3; ++type) {
            const auto row = [&](const char *name, const QDateTime &pc, const char *jump) {
                QTest::addRow("%s: %s", containers[type], name)
                    << type << pc << QString::fromLatin1(jump);
            };
            row("back an hour", morning, "-1h");
            row("a day on", morning, "+1d");
            row("to 0", morning, "zero");
            row("2^62 us on", morning, "+2^62");
            row("2^62 us before 1970", morning, "-2^62");
            row("back across midnight", afterMidnight, "midnight");
        }
    }

    void deviceClockJumps()
    {
        QFETCH(int, recordType);
        QFETCH(QDateTime, pcStart);
        QFETCH(QString, jump);
        ConfigItem<int> tolerance(QStringLiteral("localRecord/streamClockToleranceHours"), 24);
        const int keptTolerance = tolerance.value();
        tolerance.setValue(24);
        Service::getSettings()->recordType.setValue(recordType);
        const auto restore = qScopeGuard([&] {
            tolerance.setValue(keptTolerance);
            Service::getSettings()->recordType.setValue(0);
        });
        setTimes(0, wholeDay());
        m_rig.strategy->SwitchFileTime = 1;
        m_clock.set(pcStart, true);
        setDeviceClock(pcStart);
        const QString today = root(1) + pcStart.date().toString(QStringLiteral("yyyyMMdd")) + '/';
        const qsizetype before = entriesOf(ChannelId).size();
        const auto holdsASecond = [](const QString &path) {
            const Span span = spanOf(path);
            return span.firstUs != 0 && span.lastUs - span.firstUs >= 1200000;
        };
        recorder()->measureTickLock(true);
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel) &&
                                     entriesOf(ChannelId).size() == before + 1,
                                 15000);
        // A switch hands the frames since the last key frame to the next
        // file: the first one needs its second key frame first.
        const QString first = entriesOf(ChannelId).last().filePath;
        QTRY_VERIFY_WITH_TIMEOUT(holdsASecond(first), FramesMs);

        if (jump == QLatin1String("-1h"))
            setDeviceClock(m_clock.now().addSecs(-3600));
        else if (jump == QLatin1String("+1d"))
            // Two minutes more: the PC clock steps a minute on below, and
            // the way to the emulator takes a moment.
            setDeviceClock(m_clock.now().addDays(1).addSecs(120));
        else if (jump == QLatin1String("zero"))
            QVERIFY(m_rig.setDeviceClockUs(0));
        else if (jump == QLatin1String("+2^62"))
            QVERIFY(m_rig.setDeviceClockUs(qint64(1) << 62));
        else if (jump == QLatin1String("-2^62"))
            QVERIFY(m_rig.setDeviceClockUs(-(qint64(1) << 62)));
        else
            setDeviceClock(QDateTime(QDate(2024, 3, 13), QTime(23, 59, 57)));
        // Ticks that would split at a jump have had their chance.
        const qint64 ticks = recorder()->measuredTicks();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= ticks + 4, 10000);
        QCOMPARE(entriesOf(ChannelId).size(), before + 1);

        m_clock.step(61); // the switch period is over at the next tick
        // Generous: a loaded machine has taken close to a minute here.
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(ChannelId).size() == before + 2 &&
                                     recorder()->isRecording(m_rig.channel),
                                 90000);
        const QString second = entriesOf(ChannelId).last().filePath;
        QTRY_VERIFY_WITH_TIMEOUT(spanOf(second).firstUs != 0, FramesMs);
        const qint64 more = recorder()->measuredTicks();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= more + 4, 10000);
        recorder()->stopWorker();
        recorder()->measureTickLock(false);

        const QList<LocalRecordFileEntry> entries = entriesOf(ChannelId).mid(before);
        QCOMPARE(entries.size(), 2);
        for (const LocalRecordFileEntry &entry : entries) {
            QVERIFY2(entry.closed, qPrintable(entry.filePath));
            QVERIFY2(QFileInfo::exists(entry.filePath), qPrintable(entry.filePath));
            QCOMPARE(QFileInfo(entry.filePath).absolutePath() + '/', today);
            QVERIFY2(entry.StartTime.isValid() && entry.EndTime >= entry.StartTime,
                     qPrintable(entry.filePath));
            // The row places the file on the PC's day as its folder does.
            QCOMPARE(entry.StartTime.date(), pcStart.date());
        }
        // Stored as well as held.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TLocalRecordFileInfo WHERE "
                                      "EndTime < StartTime"))
                     .toLongLong(),
                 0LL);
    }

    // A save root that cannot hold records: the person is told (toast and
    // one line on stderr naming the folder) and recording goes on in the
    // next configured root; with none left, result 5 and nothing written
    // anywhere else.
    void unusableRoots_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("secondToo");
        QTest::addColumn<QString>("stderrReason");
        for (bool secondToo : {false, true}) {
            const char *const tail = secondToo ? ", none left" : "";
            QTest::addRow("a file%s", tail) << "file" << 93812 << secondToo << "it is a file";
            QTest::addRow("read-only%s", tail) << "readonly" << 93814 << secondToo
                                               << "cannot be written";
            QTest::addRow("gone with its parent%s", tail) << "gone" << 93813 << secondToo
                                                          << "it is gone";
            QTest::addRow("full%s", tail) << "full" << 93815 << secondToo << "disk is full";
        }
    }

    void unusableRoots()
    {
        QFETCH(QString, damage);
        QFETCH(int, reason);
        QFETCH(bool, secondToo);
        QFETCH(QString, stderrReason);
        ScriptedPrompt prompt;
        UserPrompt::install(&prompt);
        const auto uninstall = qScopeGuard([] { UserPrompt::install(nullptr); });
        LUSavePathList *list = LUSavePathList::instance();
        // The first root lies in a folder of its own, so that "gone" can
        // take its parent along.
        const QString parent = m_dir.path() + QStringLiteral("/vanishing");
        const QString first = parent + QStringLiteral("/root1/");
        m_disk.setRoot(first, 50000);
        list->setCurrentIndex(1);
        QVERIFY(list->replaceRoot(0, first));
        list->setCurrentIndex(0);
        const auto putBack = qScopeGuard([&] {
            m_disk.clearRoots();
            m_disk.setStrict(true);
            m_disk.setRoot(root(1), 50000);
            m_disk.setRoot(root(2), 50000);
            QFile::remove(first.chopped(1));
            QDir(parent).removeRecursively();
            list->setCurrentIndex(1);
            list->replaceRoot(0, root(1));
            list->setCurrentIndex(0);
        });
        ConfigItem<bool>(QStringLiteral("localRecord/saveIsCover"), true).setValue(false);
        QDir(root(2)).removeRecursively();
        QVERIFY(QDir().mkpath(root(2)));

        recorder()->startWorker();
        // The file counts as recording a moment before its entry exists.
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel) &&
                                     newestFileOf(ChannelId).startsWith(first),
                                 15000);
        prompt.takeTold();
        StderrCapture errors;
        const int seen = int(m_reports.size());

        if (secondToo) {
            m_disk.setRoot(root(2), 100);
            list->setFlag(1, SavePathInfo::Full);
        }
        if (damage == QLatin1String("file")) {
            QVERIFY(QDir(first).removeRecursively());
            QFile file(first.chopped(1));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (damage == QLatin1String("readonly")) {
            m_disk.setReadOnly(first);
        } else if (damage == QLatin1String("gone")) {
            QVERIFY(QDir(parent).removeRecursively());
        } else {
            m_disk.setRoot(first, 100);
        }

        const QString told = secondToo ? languageText(93811).arg(first, languageText(reason))
                                       : languageText(93810).arg(first, languageText(reason), root(2));
        QTRY_VERIFY_WITH_TIMEOUT(prompt.told.contains(told), 10000);
        if (secondToo) {
            QTRY_COMPARE_WITH_TIMEOUT(m_reports.last().result, 5, 10000);
            QVERIFY(!recorder()->hasStream(m_rig.channel));
        } else {
            // The file in the root that went away may have left the index.
            QTRY_VERIFY_WITH_TIMEOUT(newestFileOf(ChannelId).startsWith(root(2)) &&
                                         recorder()->isRecording(m_rig.channel),
                                     15000);
        }
        // Told once, not at every tick.
        recorder()->measureTickLock(true);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->measuredTicks() >= 4, 10000);
        recorder()->measureTickLock(false);
        recorder()->stopWorker();
        errors.restore();
        QCOMPARE(prompt.told.count(told), 1);
        const QStringList lines = errors.lines().filter(first);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(stderrReason), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(secondToo ? QStringLiteral("no record folder is left")
                                                  : root(2)),
                 qPrintable(lines.first()));
        if (secondToo) {
            // Nothing written anywhere else, and no default folder made.
            QVERIFY(QDir(root(2)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
            QVERIFY(!QFileInfo::exists(Service::getSettings()->dataFolder() +
                                       QStringLiteral("/localRecordFile")));
            QVERIFY(resultsSince(seen).contains(5));
        }
        ConfigItem<bool>(QStringLiteral("localRecord/saveIsCover"), true).setValue(true);
    }

    // The first root is damaged while a file records in it.
    void damagedRoot_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("recordsUnder"); // empty: nowhere
        QTest::addColumn<int>("lastResult");
        QTest::newRow("deleted: made again") << "deleted" << "root1" << 0;
        QTest::newRow("a file: the next root") << "file" << "root2" << 0;
        QTest::newRow("cannot be made: the next root") << "dangling" << "root2" << 0;
        QTest::newRow("no file can be made in it: 6") << "unwritable" << "" << 6;
    }

    void damagedRoot()
    {
        QFETCH(QString, damage);
        QFETCH(QString, recordsUnder);
        QFETCH(int, lastResult);
        const QString dir = root(1).chopped(1);
        const qsizetype entriesBefore = entriesOf(ChannelId).size();
        QDir(root(2)).removeRecursively();
        m_rig.strategy->SwitchFileTime = 1;
        recorder()->startWorker();
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
        const int seen = int(m_reports.size());
        const QString damagedFile = entriesOf(ChannelId).last().filePath;

        QVERIFY(QDir(dir).removeRecursively());
        const QByteArray planted("not a folder");
        if (damage == QLatin1String("file")) {
            QFile file(dir);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(planted);
        } else if (damage == QLatin1String("dangling")) {
            QVERIFY(QFile::link(QStringLiteral("/proc/self/no/such/folder"), dir));
        } else if (damage == QLatin1String("unwritable")) {
            QVERIFY(QFile::link(QStringLiteral("/proc"), dir));
        }
        // The switch period is over at the next tick (the runs before left
        // the period's start in this clock's future, a day on: it counts
        // again from the first tick of this run).
        m_clock.step(61);
        if (recordsUnder.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_reports.last().result, lastResult, 10000);
            QVERIFY(!recorder()->isRecording(m_rig.channel));
        } else {
            // One look at the index per try: the recorder may drop an
            // empty file between two.
            const auto inNextFile = [&] {
                const QList<LocalRecordFileEntry> entries = entriesOf(ChannelId);
                return !entries.isEmpty() && entries.last().filePath != damagedFile &&
                       entries.last().filePath.startsWith(m_dir.path() + '/' + recordsUnder +
                                                          '/') &&
                       recorder()->isRecording(m_rig.channel);
            };
            QTRY_VERIFY_WITH_TIMEOUT(inNextFile(), 15000);
            QTRY_COMPARE(m_reports.last().result, lastResult);
        }
        // The next file holds a key frame and what follows it.
        if (!recordsUnder.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
        recorder()->stopWorker();
        QVERIFY(!foldedResultsSince(seen).contains(1));

        // Nothing written where it does not belong, the planted file left
        // alone, and every row of this run stands for a whole file: the
        // one deleted with its folder left the index.
        if (recordsUnder != QLatin1String("root2"))
            QVERIFY(QDir(root(2)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        if (damage == QLatin1String("file")) {
            QFile file(dir);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), planted);
        }
        const QList<LocalRecordFileEntry> entries = entriesOf(ChannelId);
        for (qsizetype i = entriesBefore; i < entries.size(); ++i) {
            const LocalRecordFileEntry entry = entries[i];
            QVERIFY2(entry.closed, qPrintable(entry.filePath));
            QVERIFY2(QFileInfo::exists(entry.filePath), qPrintable(entry.filePath));
            QCOMPARE(entry.EndTime,
                     dateTimeFromMicroseconds(quint64(spanOf(entry.filePath).lastUs)));
        }
        QCOMPARE(entries.size() > entriesBefore, !recordsUnder.isEmpty());
    }
};

OCELLUS_TEST_MAIN(TstRecordEngine)
#include "tst_recordengine.moc"
