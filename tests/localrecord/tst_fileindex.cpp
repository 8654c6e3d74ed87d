// The index of scheduled record files: entries made, closed, removed and
// saved, and what a start finds of the files of earlier runs.

#include "core/settings.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/devicefacade.h"
#include "localrecord/lulocalrecordfileinfo.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lusavepathlist.h"
#include "support/dbfixture.h"
#include "support/recordfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace ClientDb;

namespace {
// In microseconds, the unit closeFileInfo and writeRecord take. 1710068400 seconds are 19792 whole
// days and 39600 seconds, which is 11 hours; adding 600000000 moves on ten minutes.
const qint64 ElevenUs = 1710068400000000LL; // 2024-03-10 11:00:00 UTC

// The whole table as one string in order of insertion, columns parted by "|" and rows ended by
// ";". A row still open has no times and reads "path||;".
QString indexRows()
{
    return rows(QStringLiteral("SELECT filePath, StartTime, EndTime FROM TLocalRecordFileInfo "
                               "ORDER BY ID"));
}

// Bare file names without their folders, for readable comparisons. Files of the same name in
// different folders look alike here.
QStringList pathsOf(const QList<LocalRecordFileEntry> &entries)
{
    QStringList paths;
    for (const LocalRecordFileEntry &entry : entries)
        paths << QFileInfo(entry.filePath).fileName();
    return paths;
}

// Compares which entries are held and in what order, whatever has changed in their other fields,
// such as the IDs that saveAll gives anew.
QList<quint64> keysOf(const QList<LocalRecordFileEntry> &entries)
{
    QList<quint64> keys;
    for (const LocalRecordFileEntry &entry : entries)
        keys << entry.key;
    return keys;
}

// The index's entry of that key as it is now; key 0 when it has none.
LocalRecordFileEntry now(const LULocalRecordFileInfosMng &index, quint64 key)
{
    for (const LocalRecordFileEntry &entry : index.fileInfos()) {
        if (entry.key == key)
            return entry;
    }
    return {};
}

// An entry for the channel m_twelve (12 under device 5) that has not been through the index: its
// key, ID and span are left as a new entry has them.
LocalRecordFileEntry entryAt(const QString &path, const QDateTime &saved)
{
    LocalRecordFileEntry entry;
    entry.ChannelId = 12;
    entry.GroupDevId = 5;
    entry.filePath = path;
    entry.SaveTime = saved;
    return entry;
}

} // namespace

// Each test builds its own index over the one shared table. The constructor reads the table, so
// rows meant for a load are inserted before the index is made, and init() empties the table so
// that no test loads the rows of another. The record files share one day folder, so tests that
// make files remove them at their end.
class TstFileIndex : public QObject
{
    Q_OBJECT

private:
    // Installs itself as the FreeDiskSpace instance, so the amount of space reported does not
    // depend on the machine that runs the test.
    FakeDiskSpace m_disk;
    QTemporaryDir m_dir;
    LUGroup m_group;
    LUGroupDevice *m_node = nullptr;
    LUGroupChannel *m_twelve = nullptr;
    LUGroupChannel *m_thirteen = nullptr;

    QString root() const { return m_dir.path() + QStringLiteral("/save/"); }
    // Builds a path only and makes no file. record(10, 30) gives
    // "20240310/CH1-131073_5_12_20240310103000.rf" under root(), where 5 and 12 are the IDs of
    // m_node and m_twelve.
    QString record(int hour, int minute, const QString &extension = QStringLiteral(".rf")) const
    {
        const QString time = QTime(hour, minute).toString(QStringLiteral("hhmmss"));
        return root() + QStringLiteral("20240310/CH1-131073_5_12_20240310") + time + extension;
    }
    // Takes the trigger's timing, table and condition, for example "BEFORE INSERT ON ... WHEN
    // ...". RAISE(ABORT) makes the matching statement fail. The fixed name allows one trigger at a
    // time and lets init() drop it without knowing which test made it.
    void injectFailure(const QString &when)
    {
        exec(QStringLiteral("CREATE TRIGGER Injected ") + when +
             QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }

private slots:
    void initTestCase()
    {
        setUp();
        QCOMPARE(DevInit(0), 0);
        QSettings *settings = appSettings();
        settings->setValue(QStringLiteral("LocalRecordSaveMng/1/Filepath"), root());
        settings->setValue(QStringLiteral("LocalRecordSaveMng/1/flag"), 1);
        settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 1);
        // Shows that the settings written just above are in force: the load treats files under a
        // save root differently from others, so root() has to be one.
        QCOMPARE(LUSavePathList::instance()->currentSavePath(), root());
        // The load drops a missing file's row only when its day folder is present, so this folder
        // has to exist for all the tests.
        QDir().mkpath(root() + QStringLiteral("20240310"));

        m_node = new LUGroupDevice(QStringLiteral("Cam"), 5, &m_group);
        m_twelve = new LUGroupChannel(QStringLiteral("a"), 12, m_node);
        m_thirteen = new LUGroupChannel(QStringLiteral("b"), 13, m_node);
    }

    void cleanupTestCase() { DevCleanup(); }

    void init()
    {
        exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
        // A test that fails halfway leaves its trigger behind, which would refuse the inserts of
        // the next one.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
    }

    void createCloseRemove()
    {
        LULocalRecordFileInfosMng index;
        // An empty index answers with an entry of key 0, the mark for "none" throughout.
        QCOMPARE(index.oldestFileInfo().key, quint64(0));
        const LocalRecordFileEntry older = index.createFileInfo(m_twelve, record(10, 0));
        const LocalRecordFileEntry newer = index.createFileInfo(m_twelve, record(10, 30));
        // Bound, not pasted: quotes and colons of names reach the row as they are.
        const QString quoted = root() + QStringLiteral("20240310/Front_Gate_ 1'_CH2_5_5_13_"
                                                       "20240310100000.rf");
        const LocalRecordFileEntry other = index.createFileInfo(m_thirteen, quoted);
        // The two entries that are to survive a reload get real files, since the load drops rows
        // whose file is gone. The one removed further down needs none.
        QVERIFY(RecordFixture::touch(older.filePath));
        QVERIFY(RecordFixture::touch(quoted));
        QCOMPARE(index.fileInfos(), QList<LocalRecordFileEntry>({older, newer, other}));
        QVERIFY(older.key != 0 && newer.key != older.key && other.key != newer.key);
        QCOMPARE(newer.GroupDevId, qint64(5));
        QVERIFY(newer.SaveTime.isValid() && !newer.closed);
        QCOMPARE(indexRows(),
                 QStringLiteral("%1||;%2||;%3||").arg(older.filePath, newer.filePath, quoted));

        // Both entries of the channel are open, and the close takes the newer one. The 600000000
        // microseconds are ten minutes, so the span runs from 11:00 to 11:10 UTC.
        const LocalRecordFileEntry closed =
            index.closeFileInfo(m_twelve, ElevenUs, ElevenUs + 600000000);
        QCOMPARE(closed.key, newer.key);
        QCOMPARE(closed, now(index, newer.key));
        QVERIFY(closed.closed && !now(index, older.key).closed);
        QCOMPARE(closed.StartTime, QDateTime(QDate(2024, 3, 10), QTime(11, 0), Qt::UTC));
        // The row holds the span as UTC text, whatever the time zone of the machine.
        QCOMPARE(value(QStringLiteral("SELECT StartTime || '-' || EndTime FROM "
                                      "TLocalRecordFileInfo WHERE ID = ?"),
                       {newer.ID})
                     .toString(),
                 QStringLiteral("20240310 11:00:00-20240310 11:10:00"));
        // Without a channel nothing is closed, and the entry that comes back has key 0.
        QCOMPARE(index.closeFileInfo(nullptr, 1, 2).key, quint64(0));
        // The newer entry is closed by now, so the same call reaches the older one.
        index.closeFileInfo(m_twelve, ElevenUs, ElevenUs + 1000000);
        QVERIFY(now(index, older.key).closed);
        const QString before = indexRows();
        // nothing open any more
        QCOMPARE(index.closeFileInfo(m_twelve, 5, 6).filePath, QString());
        QCOMPARE(indexRows(), before);

        // This copy dates from before the close and no longer equals the entry in the index;
        // removal works all the same, so it does not go by comparing whole entries.
        QVERIFY(index.removeFileInfo(newer));
        QCOMPARE(keysOf(index.fileInfos()), QList<quint64>({older.key, other.key}));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TLocalRecordFileInfo")).toInt(), 2);
        // A copy of an entry the index no longer holds removes nothing.
        QVERIFY(!index.removeFileInfo(newer));
        QVERIFY(!index.removeFileInfo(LocalRecordFileEntry{}));
        QCOMPARE(index.count(), 2);

        // A second index on the same table stands for the next start of the client.
        LULocalRecordFileInfosMng reloaded;
        QCOMPARE(pathsOf(reloaded.fileInfos()), QStringList({QFileInfo(older.filePath).fileName(),
                                                             QFileInfo(quoted).fileName()}));
        QFile::remove(older.filePath);
        QFile::remove(quoted);
    }

    // The list holds save times of 10:00, 9:00 and 9:00. The oldest is the first of the two equal
    // ones, and once it is removed the other follows, so neither the newer first entry nor the
    // later one of the pair comes too early.
    void oldestKeepsListOrderAmongEqualTimes()
    {
        LULocalRecordFileInfosMng index;
        const QDateTime nine(QDate(2024, 3, 10), QTime(9, 0));
        for (const LocalRecordFileEntry &entry :
             {entryAt(record(10, 0), nine.addSecs(3600)), entryAt(record(9, 0), nine),
              entryAt(record(9, 1), nine)})
            QVERIFY(index.addFileInfo(entry));
        const LocalRecordFileEntry first = index.oldestFileInfo();
        QCOMPARE(first.filePath, record(9, 0));
        QVERIFY(index.removeFileInfo(first));
        QCOMPARE(index.oldestFileInfo().filePath, record(9, 1));
    }

    // The record operator makes, closes and removes entries on its thread
    // while the GUI reads the index: every entry a reader gets is a whole
    // copy of its own, never one the other thread changes or frees under
    // it (a ThreadSanitizer build, OCELLUS_TSAN, checks the memory itself).
    void readersGetWholeCopiesWhileAnotherThreadWrites()
    {
        LULocalRecordFileInfosMng index;
        constexpr int Files = 200;
        std::atomic<bool> done = false;
        std::thread writer([&] {
            // Each round closes its entry before the next is made, so the channel has at most one
            // open entry and the close always meets the one just made. Every odd round removes its
            // entry again.
            for (int i = 0; i < Files; ++i) {
                const LocalRecordFileEntry made =
                    index.createFileInfo(m_twelve, record(14, 0) + QString::number(i));
                index.closeFileInfo(m_twelve, quint64(ElevenUs), quint64(ElevenUs) + 1000000);
                if (i % 2 == 1)
                    index.removeFileInfo(made);
            }
            // Set last, so a reader that sees it knows that no more changes come.
            done = true;
        });
        // Findings are collected rather than verified on the spot: a failing QVERIFY returns from
        // the test, and destroying a thread that has not been joined ends the whole process.
        QStringList wrong;
        int looks = 0;
        // The second condition gives at least one look even when the writer is done before the
        // reader starts.
        while (!done.load() || looks == 0) {
            QSet<quint64> keys;
            for (const LocalRecordFileEntry &entry : index.fileInfos()) {
                // The writer closes with a span of exactly one second, so a closed entry with any
                // other span was copied halfway through a change. A key of 0, a key seen twice or
                // an empty path would likewise show a list caught in mid-change.
                if (entry.key == 0 || keys.contains(entry.key) || entry.filePath.isEmpty() ||
                    (entry.closed && entry.EndTime != entry.StartTime.addSecs(1)))
                    wrong << entry.filePath;
                keys.insert(entry.key);
            }
            const LocalRecordFileEntry oldest = index.oldestFileInfo();
            // Key 0 is a proper answer here, as the index may be empty at the moment of asking.
            if (oldest.key != 0 && !oldest.filePath.startsWith(root()))
                wrong << oldest.filePath;
            ++looks;
        }
        writer.join();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(' ')));
        // 200 made, the 100 of the odd rounds removed.
        QCOMPARE(index.count(), Files / 2);
        for (const LocalRecordFileEntry &entry : index.fileInfos())
            QVERIFY2(entry.closed, qPrintable(entry.filePath));
    }

    // saveAll gives new IDs in list order and leaves out files that are
    // gone; a refused insert keeps the entry for it.
    void saveAll()
    {
        LULocalRecordFileInfosMng index;
        const QString kept = record(12, 0);
        const QString gone = record(12, 10);
        const QString refused =
            record(12, 20).replace(QStringLiteral("CH1"), QStringLiteral("CH9"));
        QVERIFY(RecordFixture::touch(kept));
        QVERIFY(RecordFixture::touch(refused));
        // Only inserts of a path containing "CH9" are refused, so the rows of the other two files
        // go in normally.
        injectFailure(QStringLiteral("BEFORE INSERT ON TLocalRecordFileInfo WHEN NEW.filePath "
                                     "LIKE '%CH9%'"));
        const LocalRecordFileEntry a = index.createFileInfo(m_twelve, kept);
        const LocalRecordFileEntry b = index.createFileInfo(m_twelve, gone);
        const LocalRecordFileEntry c = index.createFileInfo(m_thirteen, refused);
        // The refused insert leaves the entry in the index with ID -1, so a later saveAll can
        // still write it.
        QCOMPARE(c.ID, qint64(-1));
        QCOMPARE(index.fileInfos(), QList<LocalRecordFileEntry>({a, b, c}));

        // Refused again: the old rows and IDs stay.
        const QString before = indexRows();
        // One refused row undoes the whole rewrite, so neither the table nor the IDs held in
        // memory end up half new.
        QVERIFY(!index.saveAll());
        QCOMPARE(indexRows(), before);
        QCOMPARE(index.fileInfos(), QList<LocalRecordFileEntry>({a, b, c}));

        exec(QStringLiteral("DROP TRIGGER Injected"));
        QVERIFY(index.saveAll());
        // The entry in memory has to carry the ID of its new row, or later updates by ID would
        // miss it.
        for (const quint64 key : {a.key, c.key}) {
            const LocalRecordFileEntry entry = now(index, key);
            QCOMPARE(value(QStringLiteral("SELECT ID FROM TLocalRecordFileInfo WHERE filePath = ?"),
                           {entry.filePath})
                         .toLongLong(),
                     entry.ID);
        }
        QVERIFY(now(index, c.key).ID != -1);
        // The file of b was never made, so b gets no row.
        QCOMPARE(indexRows(), QStringLiteral("%1||;%2||").arg(kept, refused));
        // Only the table leaves b out; the index still lists it in its old place.
        QCOMPARE(keysOf(index.fileInfos()), QList<quint64>({a.key, b.key, c.key}));
        QFile::remove(kept);
        QFile::remove(refused);
    }

    // A start drops the rows of files deleted from a present day folder of
    // a save root, keeps every other row, and closes entries left open
    // with the span of their file.
    void loadOfEarlierRuns()
    {
        // The only path that meets every condition for being dropped: under a save root, in a day
        // folder that exists, with a name of the recorder's form, and with no file.
        const QString vanished = record(13, 0);
        // Its day folder was never made, so the missing file does not count as deleted.
        const QString otherDay =
            root() + QStringLiteral("20240309/CH1-131073_5_12_20240309130000.rf");
        // Stands for a volume that is not there at the moment: its records may come back, so the
        // row has to stay.
        const QString unmounted = QStringLiteral("/nonexistent-volume/localRecordFile/20240310/"
                                                 "CH1-131073_5_12_20240310130000.rf");
        // The day folder is made below, but it lies outside the save root.
        const QString elsewhere =
            m_dir.path() + QStringLiteral("/elsewhere/20240310/"
                                          "CH1-131073_5_12_20240310130000.rf");
        QDir().mkpath(QFileInfo(elsewhere).absolutePath());
        // Lies in the present day folder without a file, but its name is not of the recorder's
        // form, so the row is kept.
        const QString offGrammar = root() + QStringLiteral("20240310/holiday.rf");
        const QString staleRf = record(11, 0);
        const QString staleMp4 = record(11, 5, QStringLiteral(".mp4"));
        QVERIFY(RecordFixture::writeRecord(staleRf, ElevenUs, 2));
        // 300000000 microseconds after eleven is 11:05, which matches the time in the file name.
        QVERIFY(RecordFixture::writeRecord(staleMp4, ElevenUs + 300000000, 2));
        const QString closedSpan = QStringLiteral("20240310 08:00:00");
        int day = 0;
        // The hour of SaveTime counts up from 00 to 06, so the rows have different save times in
        // list order. Only the unmounted path gets a span; all the others go in as left open.
        for (const QString &path :
             {vanished, otherDay, unmounted, elsewhere, offGrammar, staleRf, staleMp4})
            exec(QStringLiteral("INSERT INTO TLocalRecordFileInfo(GroupDevId, ChannelId, "
                                "filePath, SaveTime, StartTime, EndTime) VALUES (5, 12, ?, ?, "
                                "?, ?)"),
                 {path, QStringLiteral("20240310 0%1:00:00").arg(day++),
                  path.startsWith(QLatin1String("/nonexistent")) ? closedSpan : QString(),
                  path.startsWith(QLatin1String("/nonexistent")) ? closedSpan : QString()});

        // The message is written at debug level, so its category is switched on for the load
        // alone. ignoreMessage fails the test if the message never comes, which makes this a check
        // that the load reports the dropped file.
        QLoggingCategory::setFilterRules(QStringLiteral("ocellus.record.debug=true"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("is gone")));
        LULocalRecordFileInfosMng index;
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(pathsOf(index.fileInfos()),
                 pathsOf({entryAt(otherDay, {}), entryAt(unmounted, {}), entryAt(elsewhere, {}),
                          entryAt(offGrammar, {}), entryAt(staleRf, {}), entryAt(staleMp4, {})}));
        // The vanished, the unmounted and the elsewhere file all have the same name, so the
        // comparison of names above cannot tell which of them was dropped. The full path can.
        QCOMPARE(index.fileInfos().at(1).filePath, unmounted);
        // Seven rows went in and one was dropped, from the table as well as from the list.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TLocalRecordFileInfo")).toInt(), 6);

        // With the vanished file gone, the two real records stand at places 4 and 5.
        const LocalRecordFileEntry rf = index.fileInfos().at(4);
        const LocalRecordFileEntry mp4 = index.fileInfos().at(5);
        QVERIFY(rf.closed && mp4.closed);
        QCOMPARE(rf.StartTime, QDateTime(QDate(2024, 3, 10), QTime(11, 0), Qt::UTC));
        // Two seconds of video from 11:00:00, so the end comes from the content of the file and
        // not from its name.
        QCOMPARE(rf.EndTime, QDateTime(QDate(2024, 3, 10), QTime(11, 0, 2), Qt::UTC));
        QCOMPARE(mp4.StartTime, QDateTime(QDate(2024, 3, 10), QTime(11, 5), Qt::UTC));
        // The span found is written back to the row, so the next load finds the entry closed.
        QCOMPARE(value(QStringLiteral("SELECT StartTime || '-' || EndTime FROM "
                                      "TLocalRecordFileInfo WHERE filePath = ?"),
                       {staleRf})
                     .toString(),
                 QStringLiteral("20240310 11:00:00-20240310 11:00:02"));
        QFile::remove(staleRf);
        QFile::remove(staleMp4);
    }
};

OCELLUS_TEST_MAIN_GUI(TstFileIndex)
#include "tst_fileindex.moc"
