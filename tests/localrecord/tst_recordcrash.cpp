// The client killed (SIGKILL) while the record engine writes, once per
// container: a child process records the emulator's live stream into a
// save root, switches to a second file and is killed while that one is
// open. The next start must find every file playable to its last written
// frame and the index in step with the files: no entry left open, no row
// without its file, no record file without its row.

#include "core/settings.h"
#include "localrecord/enginerig.h"
#include "localrecord/filesearch.h"
#include "localrecord/localrecordfileinfotable.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lusavepathlist.h"
#include "support/dbfixture.h"
#include "support/readychild.h"
#include "support/recordfixture.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace ClientDb;

namespace {

const char ChildVariable[] = "OCELLUS_RECORD_CHILD";

void storeRoot(const QString &root)
{
    QSettings *settings = appSettings();
    settings->remove(QStringLiteral("LocalRecordSaveMng"));
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/Filepath"), root);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/flag"), 1);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 1);
    settings->sync();
}

QList<LocalRecordFileEntry> entriesOf(LULocalRecordFileInfosMng &index)
{
    QList<LocalRecordFileEntry> found;
    for (const LocalRecordFileEntry &entry : index.fileInfos()) {
        if (entry.ChannelId == EngineRig::ChannelId)
            found.append(entry);
    }
    return found;
}

// The child: records with the settings the parent stored in the shared
// home, says READY once the second file has a group of pictures, and waits
// to be killed. Any other exit code names the step that failed.
int recordChild()
{
    setUp();
    const QString root = LUSavePathList::instance()->currentSavePath();
    FakeDiskSpace disk;
    disk.setRoot(root, 50000);
    TestClock clock;
    clock.set(QDateTime(QDate(2024, 3, 13), QTime(10, 0)), true);
    LUClock::setInstance(&clock);
    auto *index = new LULocalRecordFileInfosMng;
    ServiceSlot<LULocalRecordFileInfosMng>::instance = index;

    EngineRig rig;
    const QString error = rig.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (!rig.setTimes(0, {20, 21}))
        return 3;
    rig.strategy->SwitchFileTime = 1;
    rig.channel->IsStart = true;
    LULocalRecordOperator *recorder = LULocalRecordOperator::instance();
    recorder->startWorker();
    if (!QTest::qWaitFor([&] { return recorder->isRecording(rig.channel); }, 20000))
        return 4;
    // The span written in the newest file, -1 while it holds no frame (the
    // writer keeps a group of pictures until the next key frame).
    const auto newestSpanUs = [&] {
        const QList<LocalRecordFileEntry> entries = entriesOf(*index);
        qint64 firstUs = 0;
        qint64 lastUs = 0;
        if (entries.isEmpty() ||
            !LULocalRecordFileInfosMng::spanOfFile(entries.last().filePath, &firstUs, &lastUs))
            return qint64(-1);
        return lastUs - firstUs;
    };
    // A file switched before it holds frames ends empty and leaves the index.
    if (!QTest::qWaitFor([&] { return newestSpanUs() >= 0; }, 20000))
        return 6;
    clock.step(61); // the switch period is over at the next tick
    if (!QTest::qWaitFor([&] { return entriesOf(*index).size() == 2; }, 20000))
        return 5;
    // The file to be killed holds a whole group of pictures on the disk.
    if (!QTest::qWaitFor([&] { return newestSpanUs() >= 24 * 40000; }, 30000))
        return 7;
    // And both files' rows are committed: the recorder's tick commits them
    // at its end, and a starved tick may end after the pictures are written.
    // A kill before that is another case (a file with no row).
    const auto committedRows = [] {
        int rows = 0;
        for (const LocalRecordFileEntry &entry : LocalRecordFileInfoTable().selectAll())
            rows += entry.ChannelId == EngineRig::ChannelId;
        return rows;
    };
    if (!QTest::qWaitFor([&] { return committedRows() == 2; }, 30000))
        return 8;
    sayReady();
    return QCoreApplication::exec();
}

} // namespace

class TstRecordCrash : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString root() const { return m_dir.path() + QStringLiteral("/root/"); }

    QStringList recordFilesOnDisk() const
    {
        QStringList files;
        QDirIterator it(root(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            FileSearch::NameFields fields;
            if (FileSearch::parseName(QFileInfo(path).fileName(), &fields) && fields.scheduled &&
                !FileSearch::pictureSuffixes().contains(QFileInfo(path).suffix()))
                files.append(path);
        }
        files.sort();
        return files;
    }

private slots:
    void initTestCase()
    {
        setUp();
        storeRoot(root());
        // The child's PC clock is years from the device's: the rows are to
        // hold the stream's times here.
        ConfigItem<int>(QStringLiteral("localRecord/streamClockToleranceHours"), 24)
            .setValue(1000000);
        appSettings()->sync();
        QCOMPARE(LUSavePathList::instance()->currentSavePath(), root());
    }

    void killedWhileRecording_data()
    {
        QTest::addColumn<int>("recordType");
        QTest::newRow("rf") << 0;
        QTest::newRow("avi") << 1;
        QTest::newRow("mp4") << 2;
    }

    void killedWhileRecording()
    {
        QFETCH(int, recordType);
        exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
        QDir(root()).removeRecursively();
        QVERIFY(QDir().mkpath(root()));
        Service::getSettings()->recordType.setValue(recordType);
        appSettings()->sync();

        ReadyChild child;
        QVERIFY2(child.start(QString::fromLatin1(ChildVariable), QStringLiteral("1"), ChildHangMs),
                 qPrintable(child.error()));
        QVERIFY(child.kill());

        // The next start.
        LULocalRecordFileInfosMng index;
        const QList<LocalRecordFileEntry> entries = entriesOf(index);
        QCOMPARE(entries.size(), 2);
        QStringList indexed;
        qint64 previousLastUs = 0;
        for (const LocalRecordFileEntry &entry : entries) {
            indexed.append(entry.filePath);
            QVERIFY2(entry.closed, qPrintable(entry.filePath));
            qint64 firstUs = 0;
            qint64 lastUs = 0;
            QVERIFY2(LULocalRecordFileInfosMng::spanOfFile(entry.filePath, &firstUs, &lastUs),
                     qPrintable(entry.filePath));
            QCOMPARE(entry.StartTime, dateTimeFromMicroseconds(quint64(firstUs)));
            QCOMPARE(entry.EndTime, dateTimeFromMicroseconds(quint64(lastUs)));
            // The killed file, three seconds long, holds at least its
            // first whole group of pictures (25 frames) and follows on from
            // the first file frame for frame.
            if (previousLastUs) {
                QVERIFY2(lastUs - firstUs >= 24 * 40000, qPrintable(entry.filePath));
                QCOMPARE(firstUs - previousLastUs, qint64(40000));
            }
            previousLastUs = lastUs;
        }
        indexed.sort();
        QCOMPARE(indexed, recordFilesOnDisk());
        // An ".avi" cut off before its trailer has no index (and no
        // duration); this start wrote it anew, and no copy is left over.
        if (recordType == 1) {
            for (const QString &path : std::as_const(indexed)) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(file.readAll().contains("idx1"), qPrintable(path));
            }
        }
        QDirIterator hidden(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (hidden.hasNext()) {
            const QString path = hidden.next();
            QVERIFY2(!QFileInfo(path).fileName().startsWith(QLatin1Char('.')), qPrintable(path));
        }
        // The rows as stored, not only as loaded.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TLocalRecordFileInfo WHERE "
                                      "StartTime = '' OR EndTime = '' OR StartTime IS NULL"))
                     .toLongLong(),
                 0LL);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        // The parent's home, so that both see one database and settings.
        QApplication app(argc, argv);
        return recordChild();
    }
    TestHome testHome;
    QApplication app(argc, argv);
    TstRecordCrash tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_recordcrash.moc"
