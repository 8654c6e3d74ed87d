// The record download dialog by files against the emulator: ticked records
// land one after another in the video folder's day folder as real files;
// Stop, device failures, stalls and lost devices never leave a record
// marked downloaded without its file, nor a partial file under its name.

#include "downloadharness.h"

#include "playback/widget_playback_filedownload.h"

#include "localrecord/filesearch.h"
#include "support/testhome.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace dl;

namespace {

// Ticks rows in the dialog's file table, presses Download and checks that the status in the list,
// the text in the row and the files on disk tell the same story. initTestCase() chooses the day
// and three short records, whose indexes in m_short serve as table rows as well. fault() makes the
// emulator slow down, break off or withhold the end of a download, and m_clock lets the stall time
// pass without waiting for it. A test declares its list before the dialog, which writes the
// statuses into it through a pointer. init() restores the device state and the video folder, and
// cleanup() clears the faults.
constexpr int Channel = 3;
// An upper bound for a whole run, since the waits end as soon as their condition holds.
constexpr int DialogRunMs = 90000;

// Positions in the file table, of which the tests read or set just these three.
enum Column { ColNumber = 0, ColStart = 1, ColStatus = 4 };

} // namespace

class TestDownloadDialog : public QObject
{
    Q_OBJECT

    DevsimFixture m_devsim;
    std::unique_ptr<RecorderChannel> m_rec;
    // now() follows the real time plus an offset that advance() adds to. The offset is not taken
    // back between tests, so tests after a step run on a shifted clock and may rely on time
    // differences alone.
    SteppedClock m_clock;
    QTemporaryDir m_video;
    QDate m_day;
    QList<IndexRecord> m_records; // the day's records of the channel
    // Indexes into m_records in ascending order, valid for the list from dayList() and for the
    // table rows too.
    QList<int> m_short;           // three short ones among them

    // Fresh entries for each test, so a status written by one dialog does not reach another test.
    RulerRecordList dayList() const
    {
        RulerRecordList list;
        for (const IndexRecord &r : m_records)
            list << entryOf(r);
        return list;
    }

    // The dialog files a record under its day, so this is also the folder that init() removes.
    QString dayFolder() const { return m_video.filePath(m_day.toString("yyyyMMdd")); }

    static QTableWidget *table(Widget_Playback_FileDownload &d)
    {
        return d.findChild<QTableWidget *>(QStringLiteral("filetable"));
    }
    static QPushButton *button(Widget_Playback_FileDownload &d, const char *name)
    {
        // Looked up by object name: renaming the control in the dialog breaks the lookup here, and
        // the callers use the pointer as it comes.
        return d.findChild<QPushButton *>(QLatin1String(name));
    }
    static void tick(Widget_Playback_FileDownload &d, int row)
    {
        // Sets the check state on the item itself, which makes the table emit itemChanged.
        table(d)->item(row, ColNumber)->setCheckState(Qt::Checked);
    }
    static QString statusCell(Widget_Playback_FileDownload &d, int row)
    {
        return table(d)->item(row, ColStatus)->text();
    }

    // Adds the given settings to the fixed part of the command; a setting of the same name
    // replaces the fixed one. The fault stays until cleanup() sends mediaClear.
    bool fault(const QJsonObject &settings)
    {
        QJsonObject c{{"cmd", "mediaFault"}, {"device", "rec"}, {"kind", "download"}};
        for (auto it = settings.begin(); it != settings.end(); ++it)
            c.insert(it.key(), it.value());
        return m_devsim.ok(c);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadTexts());
        QJsonObject rec = recorderWithRecordings(QStringLiteral("rec"));
        rec.insert("infoBytes", QJsonObject{{"284", 1}});
        const QString error = startFleet(&m_devsim, {rec});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The day of the channel with the most short records.
        for (QDate d(2024, 3, 1); d <= QDate(2024, 3, 20); d = d.addDays(1)) {
            const QList<IndexRecord> list = indexRecords(m_devsim, "rec", Channel, d);
            QList<int> shortOnes;
            // Up to 90 seconds counts as short, which keeps the real downloads quick.
            for (int i = 0; i < list.size(); ++i)
                if (list[i].start.secsTo(list[i].end) <= 90)
                    shortOnes << i;
            // A day must have more short records than the best so far: of days with equal counts
            // the earliest wins, and a day without any is not taken.
            if (shortOnes.size() > m_short.size()) {
                m_day = d;
                m_records = list;
                m_short = shortOnes;
            }
        }
        QVERIFY2(m_short.size() >= 3, "the emulator's day has three short records");
        // Keeps the first three in index order, so the expected order of the downloads is the
        // order of the rows.
        m_short = m_short.mid(0, 3);

        // Installed before a dialog exists, so that the stall check reads this clock from the
        // start.
        LUClock::setInstance(&m_clock);
        ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
        Service::getSettings()->videoFolder.setValue(m_video.path());
        Service::getSettings()->recordType.setValue(2); // ".mp4", for ffprobe
        m_rec = std::make_unique<RecorderChannel>(m_devsim.port("rec"));
        QVERIFY(m_rec->online(Channel));
    }

    void cleanupTestCase()
    {
        // The device gives up its session before the login behind it is destroyed.
        m_rec->release();
        m_rec.reset();
        // m_clock is a member and goes with the test object, so the global pointer to it is
        // cleared first.
        LUClock::setInstance(nullptr);
        DevCleanup();
    }

    void init()
    {
        closeToasts();
        // deviceLostMidDownloadKeepsRowsPending() leaves the device offline.
        m_rec->device.setLoginState(LUDevice::Online);
        // unusableVideoFolderStartsNothing() leaves the setting on a scratch folder that no longer
        // exists.
        Service::getSettings()->videoFolder.setValue(m_video.path());
        QDir(dayFolder()).removeRecursively();
    }

    void cleanup() { m_devsim.ok(QJsonObject{{"cmd", "mediaClear"}, {"device", "rec"}}); }

    void opensWithTheDaysRecords()
    {
        RulerRecordList list = dayList();
        // Three entries that differ from a fresh one: a daylight-saving marker, a record still
        // pending and one marked as running. They show in the start column, the check box and the
        // status cell.
        list[m_short[0]].item.begin.marker = 1;
        list[m_short[1]].downloadStatus = DownloadPending;
        list[m_short[2]].downloadStatus = DownloadRunning;
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        QCOMPARE(table(dialog)->rowCount(), list.size());
        QVERIFY(table(dialog)->item(m_short[0], ColStart)->text().contains("DST1-"));
        QCOMPARE(table(dialog)->item(m_short[1], ColNumber)->checkState(), Qt::Checked);
        QCOMPARE(statusCell(dialog, m_short[1]), languageText(1133));
        QCOMPARE(statusCell(dialog, m_short[2]), languageText(1134));
        QCOMPARE(table(dialog)->currentRow(), 0);
        QVERIFY(!dialog.findChild<QLabel *>("dspacesizedisplay")->text().isEmpty());
        // The emulated recorder takes requests of pieces (information byte 284).
        QVERIFY(dialog.byTimeOffered());
        QVERIFY(!button(dialog, "stopButton")->isEnabled());
    }

    void dayWithoutRecordsStartsNothing()
    {
        RulerRecordList empty;
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &empty);
        QCOMPARE(table(dialog)->rowCount(), 0);
        // The free space is filled in for a day that has records and stays blank here.
        QVERIFY(dialog.findChild<QLabel *>("dspacesizedisplay")->text().isEmpty());
        button(dialog, "downloadButton")->click();
        QVERIFY(!dialog.isBusy());
    }

    void tickedRecordsDownloadOneAfterAnother()
    {
        RulerRecordList list = dayList();
        // A daylight-saving marker shows in the table but never in the name.
        list[m_short[1]].item.begin.marker = 1;
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        // Percentages by row, in the order they were shown.
        QHash<int, QList<int>> percents;
        QList<int> started;
        // How many files under the video folder the file page must not
        // delete, at each progress report: the one in writing (under the
        // name it gets when its part file is renamed).
        QList<qsizetype> held;
        // The connection is direct, so the lambda runs while the dialog is still handling the
        // report, and the folder it reads is the state at that moment.
        connect(table(dialog), &QTableWidget::itemChanged, this,
                [&](QTableWidgetItem *item) {
                    if (item->column() != ColStatus)
                        return;
                    const QString text = item->text();
                    if (text.endsWith('%')) {
                        // "37%" becomes 37.
                        percents[item->row()] << text.chopped(1).toInt();
                        const QStringList now = filesUnder(m_video.path());
                        held << std::count_if(now.cbegin(), now.cend(), [&](const QString &f) {
                            QString path = m_video.filePath(f);
                            // Takes off the five characters of ".part", so "a.mp4.part" is looked
                            // up as "a.mp4".
                            if (path.endsWith(QLatin1String(".part")))
                                path.chop(5);
                            return FilesInWriting::instance()->contains(path);
                        });
                    }
                    // Notes a row the first time it shows the running text, which gives the order
                    // in which the records started.
                    if (text == languageText(1134) && !started.contains(item->row()))
                        started << item->row();
                });
        for (int row : m_short)
            tick(dialog, row);
        QCOMPARE(dialog.findChild<QLabel *>("sfsizedisplay")->text(),
                 DownloadRange::sizeText(DownloadRange::sizeSum(list, m_short)));
        // Expects some rows to stay unticked, so the chosen day must hold more than the three
        // records used here.
        QCOMPARE(dialog.findChild<QCheckBox *>("checkAllBox")->checkState(),
                 Qt::PartiallyChecked);

        button(dialog, "downloadButton")->click();
        QVERIFY(dialog.isBusy());
        // The page cannot be changed during a run.
        QVERIFY(!dialog.findChild<QPushButton *>("downdateButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), DialogRunMs);

        QCOMPARE(started, m_short);
        QStringList names;
        for (int row : m_short) {
            QCOMPARE(list[row].downloadStatus, qint32(DownloadDone));
            QCOMPARE(statusCell(dialog, row), languageText(1135));
            // A finished record loses its tick, so another press on Download would not fetch it
            // again.
            QCOMPARE(table(dialog)->item(row, ColNumber)->checkState(), Qt::Unchecked);
            QVERIFY2(!percents[row].isEmpty(), "progress shows in the status cell");
            // Equal neighbours pass, falling ones do not: 10, 10, 25 is in order.
            QVERIFY(std::is_sorted(percents[row].begin(), percents[row].end()));
            names << m_records[row].start.toString("yyyyMMddhhmmss");
        }
        const QStringList files = filesUnder(m_video.path());
        QCOMPARE(files.size(), 3);
        QVERIFY(!held.isEmpty());
        // One entry of 1 for each report: five reports must give five ones. A 0 would mean an
        // unprotected file, a 2 that two records were being written at once.
        QCOMPARE(held, QList<qsizetype>(held.size(), 1));
        // Both lists run by time, the files through the sorted names and m_short through the
        // index, so entry i of one belongs to entry i of the other.
        for (int i = 0; i < 3; ++i) {
            const QString path = m_video.filePath(files[i]);
            // The entry must be gone after the run, or the file page would go on refusing to
            // delete the file.
            QVERIFY(!FilesInWriting::instance()->contains(path));
            QVERIFY2(path.startsWith(dayFolder()), qPrintable(path));
            // For the second record this also proves that its marker stayed out of the name.
            QCOMPARE(nameTime(path), names[i]);
            QVERIFY(path.endsWith(".mp4"));
            const IndexRecord &r = m_records[m_short[i]];
            QVERIFY2(qAbs(testsupport::videoSeconds(path) - r.start.secsTo(r.end)) <= 1.0, qPrintable(path));
        }
        QVERIFY(dl::toasts().isEmpty());
        QVERIFY(dialog.findChild<QPushButton *>("downdateButton")->isEnabled());

        // A dialog opened again shows what was downloaded.
        Widget_Playback_FileDownload again(m_rec->channel, m_day, &list);
        for (int row : m_short) {
            QCOMPARE(statusCell(again, row), languageText(1135));
            QCOMPARE(table(again)->item(row, ColNumber)->checkState(), Qt::Unchecked);
        }
    }

    void stopLeavesTheRowPendingAndDownloadResumesIt()
    {
        RulerRecordList list = dayList();
        const int row = m_short[0];
        // Slow enough for Stop to arrive in the middle of the record.
        QVERIFY(fault({{"bytesPerSecond", 20000}}));
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        tick(dialog, row);
        button(dialog, "downloadButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(list[row].downloadStatus, qint32(DownloadRunning), 5000);
        // Stopped once bytes were written: the part file must go too.
        QTRY_VERIFY_WITH_TIMEOUT(statusCell(dialog, row).endsWith('%'), 10000);
        button(dialog, "stopButton")->click();
        // Checked with no event loop in between: the click itself must put the row back to
        // pending.
        QCOMPARE(list[row].downloadStatus, qint32(DownloadPending));
        QCOMPARE(table(dialog)->item(row, ColNumber)->checkState(), Qt::Checked);
        QVERIFY(!dialog.isBusy());
        // A report that comes after Stop changes nothing.
        QCoreApplication::postEvent(&dialog, new QFileEvent(DownloadProgressEventType,
                                                            DODIV_PROGRESS_DONE, nullptr, 1, 0));
        QCoreApplication::sendPostedEvents(&dialog, DownloadProgressEventType);
        QCOMPARE(list[row].downloadStatus, qint32(DownloadPending));
        QTRY_COMPARE_WITH_TIMEOUT(filesUnder(m_video.path()), QStringList(), 5000);

        // Lifts the speed limit, under which the resumed download would crawl. The row kept its
        // tick, so pressing Download is enough.
        cleanup();
        button(dialog, "downloadButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(list[row].downloadStatus, qint32(DownloadDone), DialogRunMs);
        QCOMPARE(filesUnder(m_video.path()).size(), 1);
    }

    // The first ticked record fails in the way of the row; the second must
    // still come, and the first must not show as downloaded.
    void failedRecordDoesNotStopTheRun_data()
    {
        // Each row holds the settings that fault() adds to its command.
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("connection cut") << QJsonObject{{"cutAtPercent", 40}};
        QTest::newRow("device answers failure") << QJsonObject{{"failAtPercent", 30}};
        QTest::newRow("end never sent") << QJsonObject{{"withholdEnd", true}};
    }
    void failedRecordDoesNotStopTheRun()
    {
        QFETCH(QJsonObject, fault);
        RulerRecordList list = dayList();
        const int bad = m_short[0], good = m_short[1];
        // The fetched variable hides the method of the same name, hence this->.
        QVERIFY(this->fault(fault));
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        // The fault ends with the failed record, before the next one starts,
        // however the record failed: a loaded emulator may refuse it before
        // it runs, and the fault must not then reach the next record.
        connect(table(dialog), &QTableWidget::itemChanged, this, [&](QTableWidgetItem *item) {
            if (item->row() != bad || item->column() != ColStatus)
                return;
            // A record that has not been chosen while the dialog is busy is one that has just
            // failed. Before the click the status is the same, but the dialog is idle.
            if (dialog.isBusy() && list[bad].downloadStatus == DownloadNotChosen)
                cleanup();
        });
        tick(dialog, bad);
        tick(dialog, good);
        button(dialog, "downloadButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), DialogRunMs);
        // The failed record goes back to not chosen and keeps its tick, so it can be tried again.
        QCOMPARE(list[bad].downloadStatus, qint32(DownloadNotChosen));
        QCOMPARE(table(dialog)->item(bad, ColNumber)->checkState(), Qt::Checked);
        QCOMPARE(list[good].downloadStatus, qint32(DownloadDone));
        const QStringList files = filesUnder(m_video.path());
        QCOMPARE(files.size(), 1);
        // The single file has to be the second record's, so nothing of the failed one was left
        // behind.
        QCOMPARE(nameTime(files[0]), m_records[good].start.toString("yyyyMMddhhmmss"));
        QVERIFY(dl::toasts().contains(languageText(91800).arg(1)));
    }

    void silentDownloadFailsAfterTheStallTime()
    {
        RulerRecordList list = dayList();
        const int row = m_short[0];
        // So slow that no new percentage comes while the clock is stepped.
        QVERIFY(fault({{"bytesPerSecond", 300}}));
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        tick(dialog, row);
        button(dialog, "downloadButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(list[row].downloadStatus, qint32(DownloadRunning), 5000);
        // The first percentage in, the next is minutes away at this rate:
        // no report comes between the step and the stall check.
        QTRY_VERIFY_WITH_TIMEOUT(statusCell(dialog, row).endsWith('%'), 10000);
        // One second past the limit, which spares the test the real wait.
        m_clock.advance(Widget_Playback_FileDownload::DefaultStallSeconds + 1);
        // The stall check needs the event loop to run, so the change is awaited and not read at
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(list[row].downloadStatus, qint32(DownloadNotChosen), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 3000);
        QVERIFY(dl::toasts().contains(languageText(91800).arg(1)));
        QTRY_COMPARE_WITH_TIMEOUT(filesUnder(m_video.path()), QStringList(), 5000);
    }

    void deviceLostMidDownloadKeepsRowsPending()
    {
        RulerRecordList list = dayList();
        QVERIFY(fault({{"bytesPerSecond", 20000}}));
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        tick(dialog, m_short[0]);
        // This row does not get its turn before the device is lost, and must still end up pending.
        tick(dialog, m_short[1]);
        button(dialog, "downloadButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(list[m_short[0]].downloadStatus, qint32(DownloadRunning), 5000);
        // The connection object marks the device lost, then the stream breaks.
        m_rec->device.setLoginState(LUDevice::Offline);
        QVERIFY(m_devsim.ok(QJsonObject{{"cmd", "mediaCut"}, {"device", "rec"}, {"kind", "download"}}));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), 10000);
        QCOMPARE(list[m_short[0]].downloadStatus, qint32(DownloadPending));
        QCOMPARE(list[m_short[1]].downloadStatus, qint32(DownloadPending));
        QVERIFY(dl::toasts().contains(languageText(91802)));
        QTRY_COMPARE_WITH_TIMEOUT(filesUnder(m_video.path()), QStringList(), 5000);
    }

    void unusableVideoFolderStartsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a file") << "file";
        QTest::newRow("read-only") << "readonly";
    }
    void unusableVideoFolderStartsNothing()
    {
        QFETCH(QString, kind);
        QTemporaryDir scratch;
        // Nothing is created under this path unless a branch below does so, which makes up the
        // "missing" row.
        QString folder = scratch.filePath("video");
        if (kind == "file") {
            QFile f(folder);
            // Opening for writing creates the file, so the path exists but is no folder.
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == "readonly") {
            // Root is not bound by the permission bits, so the folder would be writable after all.
            if (geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QVERIFY(QDir().mkpath(folder));
            // The folder can still be entered and listed, but no file can be created in it.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        // init() sets the usual folder again before the next row.
        Service::getSettings()->videoFolder.setValue(folder);
        RulerRecordList list = dayList();
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        tick(dialog, m_short[0]);
        button(dialog, "downloadButton")->click();
        // The folder is judged within the click, before a request goes out, and the ticked record
        // keeps its status.
        QVERIFY(!dialog.isBusy());
        QCOMPARE(list[m_short[0]].downloadStatus, qint32(DownloadNotChosen));
        QVERIFY(dl::toasts().contains(languageText(91801)));
        // Gives the write right back before scratch removes its tree.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

OCELLUS_TEST_MAIN(TestDownloadDialog)

#include "tst_downloaddialog.moc"
