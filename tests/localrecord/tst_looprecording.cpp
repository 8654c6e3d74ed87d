// Save-root rotation and loop recording when the roots run full, and the
// watcher of the video folder's free space.

#include "support/testhome.h"

#include "core/settings.h"
#include "data/luclock.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "localrecord/lulocaldiskinfo.h"
#include "localrecord/lulocalrecordfileinfo.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordfilemng.h"
#include "localrecord/lusavepathlist.h"
#include "support/dbfixture.h"
#include "support/recordfixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ClientDb;

namespace {

// Seconds of the watcher's period pass as milliseconds.
class FastTimers : public LUClock
{
public:
    // Integer division turns a period of 60000 ms into 60 ms; a period under one second becomes 0.
    int timerInterval(qint64 wallMs) const override { return int(wallMs / 1000); }
};

} // namespace

// The roots, the device and its two channels are set up once in initTestCase(); init() gives each
// test function a new index, an emptied table and both roots usable with 50000 MB free. The tests
// then drive LULocalRecordFileMng or LULocalDiskInfo directly and read the outcome from the
// signals, the index and the files on disk.
class TstLoopRecording : public QObject
{
    Q_OBJECT

private:
    FakeDiskSpace m_disk;
    QTemporaryDir m_dir;
    LUGroup m_group;
    LUGroupDevice *m_node = nullptr;
    LUGroupChannel *m_twelve = nullptr;
    LUGroupChannel *m_thirteen = nullptr;
    // Owned by the test: made in init(), deleted in cleanup(), null between two test functions.
    LULocalRecordFileInfosMng *m_index = nullptr;

    // Counts from 1, while the save path list counts from 0: root(1) is index 0 there. The
    // trailing slash is needed because record() appends the day folder directly.
    QString root(int n) const { return m_dir.path() + QStringLiteral("/root%1/").arg(n); }
    // A finished record of the channel in a day folder of the folder.
    QString record(const QString &folder, const QString &day, int channel, int minute) const
    {
        // record(root(1), "20240310", 12, 5) ends in
        // "root1/20240310/CH1-131073_5_12_20240310100500.rf": device 5, channel 12, 10:05:00. The
        // minute is padded to two digits so that the time stamp keeps its 14 digits.
        return folder + day + QStringLiteral("/CH1-131073_5_%1_").arg(channel) + day +
               QStringLiteral("10%1").arg(minute, 2, 10, QLatin1Char('0')) +
               QStringLiteral("00.rf");
    }
    // False when the file could not be made.
    bool indexed(const QString &path, int channel, const QDate &saved, bool closed = true)
    {
        // The file comes first, so a false return leaves the index without a row for a file that
        // does not exist.
        if (!RecordFixture::touch(path))
            return false;
        LocalRecordFileEntry entry;
        entry.ChannelId = channel;
        entry.GroupDevId = 5;
        entry.filePath = path;
        // The save time is 10:00 of the given day whatever minute the file name carries, so
        // entries of one day tie on it.
        entry.SaveTime = QDateTime(saved, QTime(10, 0));
        // An open entry keeps its save time but gets neither start nor end time, like a file still
        // being written.
        if (closed) {
            entry.StartTime = entry.SaveTime;
            entry.EndTime = entry.SaveTime.addSecs(60);
            entry.closed = true;
        }
        m_index->addFileInfo(entry);
        return true;
    }
    QStringList indexedPaths() const
    {
        QStringList paths;
        for (const LocalRecordFileEntry &entry : m_index->fileInfos())
            paths << entry.filePath;
        return paths;
    }

private slots:
    void initTestCase()
    {
        setUp();
        QSettings *settings = appSettings();
        for (int n = 1; n <= 2; ++n) {
            // The layout is that of a QSettings array: entries count from 1 and "size" holds their
            // number.
            settings->setValue(QStringLiteral("LocalRecordSaveMng/%1/Filepath").arg(n), root(n));
            settings->setValue(QStringLiteral("LocalRecordSaveMng/%1/flag").arg(n), 1);
        }
        settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 2);
        // The list is asked for its path after the settings are stored; asked earlier, it could
        // not know these roots.
        QCOMPARE(LUSavePathList::instance()->currentSavePath(), root(1));
        // Device id 5 and channel ids 12 and 13 are the numbers that record() and indexed() put
        // into names and entries, so the files belong to these channels.
        m_node = new LUGroupDevice(QStringLiteral("Cam"), 5, &m_group);
        m_twelve = new LUGroupChannel(QStringLiteral("a"), 12, m_node);
        m_thirteen = new LUGroupChannel(QStringLiteral("b"), 13, m_node);
    }

    void init()
    {
        // Rows and files of the previous test function go before the index is constructed, so that
        // it cannot start with leftovers.
        exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
        QDir(root(1)).removeRecursively();
        QDir(root(2)).removeRecursively();
        m_index = new LULocalRecordFileInfosMng;
        // The code under test finds the index through this slot, so deletions made there show up
        // in m_index.
        ServiceSlot<LULocalRecordFileInfosMng>::instance = m_index;
        LUSavePathList *list = LUSavePathList::instance();
        // The path list is a singleton that outlives a test function: rotation() may leave the
        // second root marked full or current, so both flags and the current index are put back.
        list->setFlag(0, SavePathInfo::Usable);
        list->setFlag(1, SavePathInfo::Usable);
        list->setCurrentIndex(0);
        // Every question about space must be about a root.
        m_disk.clearRoots();
        m_disk.setRoot(root(1), 50000);
        m_disk.setRoot(root(2), 50000);
        m_disk.setStrict(true);
        // This is the reserve that the diskWatch() rows are measured against: 600 MB free gives no
        // warning, 500 MB does.
        Service::getSettings()->diskFree.setValue(600);
        ConfigItem<bool>(QStringLiteral("localRecord/saveIsCover"), true).setValue(true);
        ConfigItem<bool>(QStringLiteral("localRecord/autoCover"), true).setValue(true);
    }

    void cleanup()
    {
        QVERIFY2(m_disk.strays().isEmpty(), qPrintable(m_disk.strays().join(' ')));
        // The slot is emptied before the delete, so nobody can fetch a pointer to the deleted
        // index.
        ServiceSlot<LULocalRecordFileInfosMng>::instance = nullptr;
        delete m_index;
        m_index = nullptr;
    }

    // Two records are expected to go. Each of the others differs from them in one respect that
    // must keep it: still open, channel being recorded, folder outside the roots, foreign name, no
    // index row, or a later day.
    void loopDeletionTakesOnlyFinishedFilesOfTheOldestDay()
    {
        const QDate oldest(2024, 3, 10);
        const QString day = oldest.toString(QStringLiteral("yyyyMMdd"));
        const QString taken = record(root(1), day, 12, 0);
        // The picture shares the record's base name and must go along with it, yet it does not add
        // to the returned count.
        QVERIFY(RecordFixture::touch(QString(taken).replace(QStringLiteral(".rf"), QStringLiteral(".png"))));
        QVERIFY(indexed(taken, 12, oldest));
        // The oldest day is taken across the roots, so the same day on the second root is deleted
        // too, although the first root is current.
        const QString onSecondRoot = record(root(2), day, 12, 5);
        QVERIFY(indexed(onSecondRoot, 12, oldest));
        const QString open = record(root(1), day, 12, 10);
        QVERIFY(indexed(open, 12, oldest, false));
        // Finished and of the oldest day, but channel 13 is in the set handed to
        // deleteOldestDayFiles(), which spares it.
        const QString ofRecordingChannel = record(root(1), day, 13, 0);
        QVERIFY(indexed(ofRecordingChannel, 13, oldest));
        const QString outsideRoots = record(m_dir.path() + QStringLiteral("/elsewhere/"), day, 12, 0);
        QVERIFY(indexed(outsideRoots, 12, oldest));
        const QString offTheGrammar = root(1) + day + QStringLiteral("/holiday.rf");
        QVERIFY(indexed(offTheGrammar, 12, oldest));
        // Name, channel and day would all fit, but there is no index row: deletion has to go by
        // the index, not by what lies in the folder.
        const QString planted = root(1) + day + QStringLiteral("/CH1-131073_5_12_20240310090000.rf");
        QVERIFY(RecordFixture::touch(planted));
        const QString nextDay = record(root(1), QStringLiteral("20240311"), 12, 0);
        QVERIFY(indexed(nextDay, 12, oldest.addDays(1)));

        QSignalSpy deleted(LULocalRecordFileMng::instance(), &LULocalRecordFileMng::recordFileDeleted);
        QCOMPARE(LULocalRecordFileMng::instance()->deleteOldestDayFiles({13}), 2);

        for (const QString &gone : {taken, onSecondRoot}) {
            QVERIFY2(!QFile::exists(gone), qPrintable(gone));
            QVERIFY(!indexedPaths().contains(gone));
        }
        QVERIFY(!QFile::exists(QString(taken).replace(QStringLiteral(".rf"), QStringLiteral(".png"))));
        for (const QString &kept : {open, ofRecordingChannel, outsideRoots, offTheGrammar, nextDay}) {
            QVERIFY2(QFile::exists(kept), qPrintable(kept));
            QVERIFY2(indexedPaths().contains(kept), qPrintable(kept));
        }
        QVERIFY(QFile::exists(planted));
        QCOMPARE(deleted.count(), 2);
        // The 10:00 record is reported before the 10:05 one; it was also the first added to the
        // index.
        QCOMPARE(deleted.at(0).at(0).value<LocalRecordFileEntry>().filePath, taken);
    }

    // What a tick's check does with the current root's space.
    void rotation_data()
    {
        QTest::addColumn<qint64>("freeFirst");
        QTest::addColumn<qint64>("freeSecond");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<int>("durationDays");
        QTest::addColumn<int>("oldestDaysAgo");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("switches");
        QTest::addColumn<int>("stops");
        QTest::addColumn<int>("filesLeft");

        // The reserve is 3000 MB; at exactly the reserve a root is usable.
        QTest::newRow("room enough") << 3000LL << 50000LL << true << 0 << 40 << 0 << 0 << 0 << 2;
        // One megabyte under the reserve is enough to switch. Index 1 is root(2), and both files
        // stay because a usable root was left.
        QTest::newRow("current full: second root") << 2999LL << 50000LL << true << 0 << 40 << 1 << 1 << 0 << 2;
        QTest::newRow("all full, no overwrite: stop") << 100LL << 100LL << false << 0 << 40 << 0 << 0 << 1 << 2;
        // With a duration of 30 days a file 29 days old may not be overwritten yet, so recording
        // is asked to stop instead.
        QTest::newRow("all full, oldest too young: stop") << 100LL << 100LL << true << 30 << 29 << 0 << 0 << 1 << 2;
        // The limit is inclusive: at exactly 30 days the oldest day goes, leaving one of the two
        // files and raising no stop.
        QTest::newRow("all full, oldest old enough: delete") << 100LL << 100LL << true << 30 << 30 << 0 << 0 << 0 << 1;
        // A duration of 0 makes rotation() turn auto overwrite on, so age no longer counts and
        // even yesterday's file goes.
        QTest::newRow("all full, auto overwrite: delete") << 100LL << 100LL << true << 0 << 1 << 0 << 0 << 0 << 1;
    }

    void rotation()
    {
        QFETCH(qint64, freeFirst);
        QFETCH(qint64, freeSecond);
        QFETCH(bool, overwrite);
        QFETCH(int, durationDays);
        QFETCH(int, oldestDaysAgo);
        QFETCH(int, current);
        QFETCH(int, switches);
        QFETCH(int, stops);
        QFETCH(int, filesLeft);
        // Read once, so that both files are dated from the same day even if midnight passes
        // meanwhile.
        const QDate today = LUClock::instance()->now().date();
        const QDate oldest = today.addDays(-oldestDaysAgo);
        QVERIFY(indexed(record(root(1), oldest.toString(QStringLiteral("yyyyMMdd")), 12, 0), 12, oldest));
        QVERIFY(indexed(record(root(1), today.toString(QStringLiteral("yyyyMMdd")), 12, 0), 12, today));
        m_disk.setRoot(root(1), freeFirst);
        m_disk.setRoot(root(2), freeSecond);
        // A second root below the 3000 MB reserve is marked full beforehand, so the check starts
        // with no other root to turn to.
        if (freeSecond < 3000)
            LUSavePathList::instance()->setFlag(1, SavePathInfo::Full);
        ConfigItem<bool>(QStringLiteral("localRecord/saveIsCover"), true).setValue(overwrite);
        ConfigItem<bool>(QStringLiteral("localRecord/autoCover"), true).setValue(durationDays == 0);
        ConfigItem<int>(QStringLiteral("localRecord/durationDays"), 30).setValue(durationDays);

        LULocalRecordFileMng *files = LULocalRecordFileMng::instance();
        QSignalSpy switched(files, &LULocalRecordFileMng::switchLocalRecordFilepath);
        QSignalSpy full(files, &LULocalRecordFileMng::DirFullSignal);
        // The counts are read as soon as this returns, so the check has to emit its signals during
        // the call and not from a later event.
        files->checkSavePaths(false, {});
        QCOMPARE(switched.count(), switches);
        QCOMPARE(full.count(), stops);
        if (stops)
            QCOMPARE(full.at(0).at(0).toBool(), false);
        QCOMPARE(LUSavePathList::instance()->currentSavePathIndex(), current);
        QCOMPARE(m_index->count(), filesLeft);
    }

    void diskWatch_data()
    {
        QTest::addColumn<qint64>("freeMb");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("stopAsked");
        QTest::newRow("above the reserve") << 600LL << false << false;
        QTest::newRow("below the reserve") << 500LL << true << false;
        // The stop limit is exclusive: exactly 300 MB still only warns, 299 MB also asks for a
        // stop.
        QTest::newRow("at the stop limit") << 300LL << true << false;
        QTest::newRow("below the stop limit") << 299LL << true << true;
        // Zero is taken as "could not be read", not as a full disk, so it neither warns nor stops.
        QTest::newRow("unknown space") << 0LL << false << false;
    }

    void diskWatch()
    {
        QFETCH(qint64, freeMb);
        QFETCH(bool, warned);
        QFETCH(bool, stopAsked);
        // The watcher reads its own source only: the process-wide fake
        // would count the folder as a stray.
        FakeDiskSpace volume(false);
        volume.setStrict(true);
        volume.setRoot(m_dir.path(), freeMb);
        // The watcher keeps working with this source, which is declared first and therefore
        // destroyed after it.
        LULocalDiskInfo watcher(&volume);
        QSignalSpy toast(&watcher, &LULocalDiskInfo::showMessageRequest);
        QSignalSpy stop(&watcher, &LULocalDiskInfo::stopRecordRequest);
        QCOMPARE(watcher.checkFreeSpace(m_dir.path()), warned);
        QCOMPARE(toast.count(), warned ? 1 : 0);
        QCOMPARE(stop.count(), stopAsked ? 1 : 0);
        QVERIFY(volume.strays().isEmpty());
    }

    void diskWatchRepeatsEveryPeriod()
    {
        FastTimers clock;
        // Installed before doWork(), so that the watcher's period is already the shortened one
        // when its timer is set.
        LUClock::setInstance(&clock);
        FakeDiskSpace volume(false);
        // doWork() takes the folder from the settings rather than from an argument. 500 MB is
        // under the 600 MB reserve of init(), so each check has a reason to warn.
        volume.setRoot(Service::getSettings()->videoFolder.value(), 500);
        LULocalDiskInfo watcher(&volume);
        QSignalSpy toast(&watcher, &LULocalDiskInfo::showMessageRequest);
        watcher.doWork();
        // Waiting for three toasts shows that the check repeats; a single one could come from the
        // first check alone.
        QTRY_VERIFY(toast.count() >= 3);
        watcher.wmQuit();
        // Counted after the quit, since more than three toasts may have arrived by then.
        const int shown = int(toast.count());
        // Quit: no toast may follow; nothing marks that but a span.
        QTest::qWait(100);
        QCOMPARE(int(toast.count()), shown);
        // The local clock is about to go out of scope, so the instance must stop pointing to it.
        LUClock::setInstance(nullptr);
    }
};

OCELLUS_TEST_MAIN_CORE(TstLoopRecording)
#include "tst_looprecording.moc"
