// The scheduled record engine end to end: the operator in its own thread
// records live streams of the emulator into temporary save roots, switches
// and splits files without losing a frame, keeps the index and the local
// playback tree in step, and follows schedules, device connections and full
// roots. The PC clock is a test clock; free space comes from a fake.

#include "core/settings.h"
#include "localrecord/enginerig.h"
#include "localrecord/filesearch.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lusavepathlist.h"
#include "localrecord/lutreemodel.h"
#include "support/dbfixture.h"
#include "support/recordfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QtTest>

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

QList<LULocalRecordFileInfo *> entriesOf(qint64 channelId)
{
    QList<LULocalRecordFileInfo *> found;
    for (LULocalRecordFileInfo *entry : Service::getLocalRecordFileInfosMng()->fileInfos()) {
        if (entry->ChannelId == channelId)
            found.append(entry);
    }
    return found;
}

// The channel's newest file holds written frames: the writer keeps a group
// of pictures until the next key frame, so this is the state after its
// second key frame. A file switched or closed before that ends empty and
// leaves the index.
bool newestFileHoldsFrames(qint64 channelId)
{
    const QList<LULocalRecordFileInfo *> entries = entriesOf(channelId);
    return !entries.isEmpty() && spanOf(entries.last()->filePath).firstUs > 0;
}

// However long a loaded machine takes to write a file's first group.
constexpr int FramesMs = 20000;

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
        LUClock::setInstance(&m_clock);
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
        // The device's day ends half a minute on.
        setDeviceClock(QDateTime(QDate(2024, 3, 10), QTime(23, 59, 30)));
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
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(ChannelId).size() >= 3, 30000);
        // The same for the last file, which the stop closes.
        QTRY_VERIFY_WITH_TIMEOUT(newestFileHoldsFrames(ChannelId), FramesMs);
        recorder()->stopWorker();

        const QList<LULocalRecordFileInfo *> entries = entriesOf(ChannelId);
        QCOMPARE(entries.size(), 3);
        Span previous;
        const QDate days[] = {QDate(2024, 3, 10), QDate(2024, 3, 10), QDate(2024, 3, 11)};
        for (int i = 0; i < entries.size(); ++i) {
            const LULocalRecordFileInfo *entry = entries[i];
            QVERIFY2(entry->closed, qPrintable(entry->filePath));
            const QFileInfo file(entry->filePath);
            FileSearch::NameFields fields;
            QVERIFY2(FileSearch::parseName(file.fileName(), &fields), qPrintable(file.fileName()));
            QVERIFY(fields.scheduled);
            QCOMPARE(fields.kind, int(FileSearch::ScheduledRecord));
            QCOMPARE(fields.groupDeviceId, GroupDeviceId);
            QCOMPARE(fields.channelId, ChannelId);
            QCOMPARE(file.absolutePath() + '/',
                     root(1) + days[i].toString(QStringLiteral("yyyyMMdd")) + '/');
            // The row holds what the file holds, to the second.
            const Span span = spanOf(entry->filePath);
            QVERIFY(span.firstUs > 0);
            QCOMPARE(entry->StartTime, dateTimeFromMicroseconds(quint64(span.firstUs)));
            QCOMPARE(entry->EndTime, dateTimeFromMicroseconds(quint64(span.lastUs)));
            // The last frame of a file lies in its day; the next day's file
            // may begin with the group of pictures just before midnight.
            QCOMPARE(entry->EndTime.date(), days[i]);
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

        const QDate wednesday(2024, 3, 13);
        QTest::newRow("13:29:59 is slot 26")
            << QDateTime(wednesday, QTime(13, 29, 59)) << 3 << QList<int>{26} << true << true;
        QTest::newRow("13:30:00 is slot 27, not 26")
            << QDateTime(wednesday, QTime(13, 30)) << 3 << QList<int>{26} << true << false;
        QTest::newRow("23:45 is slot 47")
            << QDateTime(wednesday, QTime(23, 45)) << 3 << QList<int>{47} << true << true;
        QTest::newRow("weekday 0 is every day")
            << QDateTime(wednesday, QTime(13, 0)) << 0 << QList<int>{26} << true << true;
        QTest::newRow("another weekday")
            << QDateTime(wednesday, QTime(13, 0)) << 4 << QList<int>{26} << true << false;
        QTest::newRow("no times") << QDateTime(wednesday, QTime(13, 0)) << -1 << QList<int>{}
                                  << true << false;
        QTest::newRow("IsStart cleared")
            << QDateTime(wednesday, QTime(13, 0)) << 0 << QList<int>{26} << false << false;
    }

    void schedule()
    {
        QFETCH(QDateTime, pcTime);
        QFETCH(int, weekDay);
        QFETCH(QList<int>, halfHours);
        QFETCH(bool, isStart);
        QFETCH(bool, records);
        m_clock.set(pcTime, false);
        setTimes(weekDay, halfHours);
        m_rig.channel->IsStart = isStart;
        recorder()->startWorker();
        if (records) {
            QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
            QTRY_COMPARE(m_reports.last().result, 0);
            QCOMPARE(m_reports.last().state, 0);
        } else {
            // Nothing marks "no record": five ticks would have opened it.
            QTest::qWait(5 * LULocalRecordOperator::TickMs);
            QVERIFY(!recorder()->hasStream(m_rig.channel));
            QVERIFY(m_reports.isEmpty());
        }
        // Out of schedule later: the record stops with 2 at the next tick.
        if (records) {
            m_clock.set(pcTime.addDays(1).addSecs(3600), false);
            setTimes(-1, {});
            QTRY_VERIFY_WITH_TIMEOUT(!recorder()->hasStream(m_rig.channel), 5000);
            QTRY_COMPARE(m_reports.last().result, 2);
            QCOMPARE(m_reports.last().state, -1);
            QVERIFY(entriesOf(ChannelId).last()->closed);
        }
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
        const QString damagedFile = entriesOf(ChannelId).last()->filePath;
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
        const LULocalRecordFileInfo *last = entriesOf(ChannelId).last();
        QVERIFY(last->closed);
        QCOMPARE(last->EndTime, dateTimeFromMicroseconds(quint64(spanOf(last->filePath).lastUs)));
        // Nothing marks "not opened again": three ticks would have.
        QTest::qWait(3 * LULocalRecordOperator::TickMs);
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
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        const qsizetype before = entriesOf(ChannelId).size();
        const QString cutFile = entriesOf(ChannelId).last()->filePath;
        // Two key frames reach the file, so that it holds a span.
        QTRY_VERIFY_WITH_TIMEOUT(spanOf(cutFile).lastUs - spanOf(cutFile).firstUs > 1000000,
                                 15000);
        command.insert(QStringLiteral("device"), QStringLiteral("dvr"));
        QVERIFY(m_rig.devsim.ok(command));
        QTRY_VERIFY_WITH_TIMEOUT(resultsSince(0).contains(4), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(ChannelId).size(), before + 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
        const QList<LULocalRecordFileInfo *> entries = entriesOf(ChannelId);
        const LULocalRecordFileInfo *cut = entries.at(before - 1);
        QCOMPARE(cut->filePath, cutFile);
        QVERIFY(cut->closed);
        QVERIFY(cut->StartTime <= cut->EndTime);
        QCOMPARE(cut->EndTime, dateTimeFromMicroseconds(quint64(spanOf(cutFile).lastUs)));
        QVERIFY(entries.last()->filePath != cutFile);
        QVERIFY(!entries.last()->closed);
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
        QVERIFY(m_rig.devsim.ok({{"cmd", "streamStatus"}, {"device", "dvr"}, {"code", 208}}));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder()->hasStream(m_rig.channel), 15000);
        QVERIFY(entriesOf(ChannelId).last()->closed);
        QTest::qWait(3 * LULocalRecordOperator::TickMs);
        QVERIFY(!recorder()->hasStream(m_rig.channel));
        recorder()->deviceOnline(&m_rig.device);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_rig.channel), 15000);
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
            QTRY_VERIFY_WITH_TIMEOUT(entriesOf(ChannelId).last()->filePath.startsWith(
                                         m_dir.path() + '/' + recordsUnder + '/'),
                                     5000);
        }
        // Whatever happened, the files written before are whole and indexed.
        recorder()->stopWorker();
        for (const LULocalRecordFileInfo *entry : entriesOf(ChannelId)) {
            QVERIFY2(entry->closed, qPrintable(entry->filePath));
            QVERIFY2(spanOf(entry->filePath).firstUs > 0, qPrintable(entry->filePath));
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
        QVERIFY(entriesOf(ChannelId).last()->filePath.startsWith(dayFolder + '/'));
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
        for (const LULocalRecordFileInfo *entry : entriesOf(ChannelId))
            QVERIFY2(entry->closed, qPrintable(entry->filePath));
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
        const QString damagedFile = entriesOf(ChannelId).last()->filePath;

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
            QTRY_VERIFY_WITH_TIMEOUT(
                entriesOf(ChannelId).last()->filePath != damagedFile &&
                    entriesOf(ChannelId).last()->filePath.startsWith(
                        m_dir.path() + '/' + recordsUnder + '/') &&
                    recorder()->isRecording(m_rig.channel),
                15000);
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
        const QList<LULocalRecordFileInfo *> entries = entriesOf(ChannelId);
        for (qsizetype i = entriesBefore; i < entries.size(); ++i) {
            const LULocalRecordFileInfo *entry = entries[i];
            QVERIFY2(entry->closed, qPrintable(entry->filePath));
            QVERIFY2(QFileInfo::exists(entry->filePath), qPrintable(entry->filePath));
            QCOMPARE(entry->EndTime,
                     dateTimeFromMicroseconds(quint64(spanOf(entry->filePath).lastUs)));
        }
        QCOMPARE(entries.size() > entriesBefore, !recordsUnder.isEmpty());
    }
};

OCELLUS_TEST_MAIN(TstRecordEngine)
#include "tst_recordengine.moc"
