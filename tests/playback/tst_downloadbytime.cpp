// Download by time range against the emulator: the records that share time
// with the range go to the device as one request of pieces, each piece
// into a file named after its own beginning that spans just that piece.

#include "downloadharness.h"

#include "playback/widget_playback_filedownload.h"

#include "device/devicecustomevents.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/ludatetimeedit.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>

using namespace dl;

namespace {

// Drives the download dialog's time range page through its own controls and compares the outcome
// with the emulator's index. findDay() picks a channel and a day whose records suit the tests, and
// initTestCase() logs the recorder in on that channel. A test then copies the records with
// dayList(), enters a range with pickRange(), presses Download and waits until isBusy() turns
// false. What it checks is the status written back into its list, the piece counter, the toasts
// and the files in m_video. init() empties that folder and cleanup() lifts the emulator's faults,
// so one test does not colour the next.
constexpr int RunMs = 120000;

struct Range
{
    QDateTime begin, end;
};

// Every text the dialog's piece counter showed, in order. The counter
// changes only while the dialog takes a progress report, so each report is
// handed to the dialog here and the counter read right after it: a loaded
// machine cannot hide a state between two looks.
class CounterLog : public QObject
{
public:
    explicit CounterLog(Widget_Playback_FileDownload &dialog) : m_dialog(dialog)
    {
        // Takes the text that stands before the first report, such as "0 / 3".
        note();
        m_dialog.installEventFilter(this);
    }
    ~CounterLog() override { m_dialog.removeEventFilter(this); }

    QStringList seen()
    {
        // One more look, for a text that was set outside a progress report.
        note();
        return m_seen;
    }

protected:
    // Passes other events on untouched. A progress report is delivered here by hand, and returning
    // true keeps Qt from delivering it a second time.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_dialog || event->type() != QEvent::Type(DownloadProgressEventType))
            return false;
        // QWidget makes event() protected while QObject has it public. The call is virtual, so it
        // still reaches the dialog's own handler.
        static_cast<QObject &>(m_dialog).event(event);
        note();
        return true;
    }

private:
    // Keeps a text only when it differs from the last one: "1 / 3", "1 / 3", "2 / 3" is logged as
    // two entries.
    void note()
    {
        const QString text = m_dialog.findChild<QLabel *>("label_downNo")->text();
        if (m_seen.isEmpty() || m_seen.last() != text)
            m_seen << text;
    }

    Widget_Playback_FileDownload &m_dialog;
    QStringList m_seen;
};

} // namespace

class TestDownloadByTime : public QObject
{
    Q_OBJECT

    DevsimFixture m_devsim;
    // Built late, because its constructor needs the port that the emulator has after its start.
    std::unique_ptr<RecorderChannel> m_rec;
    QTemporaryDir m_video;
    int m_channel = -1;
    QDate m_day;
    QList<IndexRecord> m_records;
    int m_k = -1;   // records k, k+1 (short) and k+2 follow each other
    int m_gap = -1; // a gap of at least 30 s follows record m_gap

    // A new list for each dialog, since the dialog writes download statuses into it. The order is
    // that of m_records, so m_k and m_gap index both.
    RulerRecordList dayList() const
    {
        RulerRecordList list;
        for (const IndexRecord &r : m_records)
            list << entryOf(r);
        return list;
    }

    // Switches to the time page first, then turns the duration box on, then enters begin and end.
    // The box is clicked only while it is off, because a click on a checked box would clear it.
    static void pickRange(Widget_Playback_FileDownload &d, const QDateTime &b, const QDateTime &n)
    {
        d.findChild<QPushButton *>("downdateButton")->click();
        auto *box = d.findChild<QCheckBox *>("durationBox");
        if (!box->isChecked())
            box->click();
        d.findChild<LuDateTimeEdit *>("m_pDateStart")->setDateTime(b);
        d.findChild<LuDateTimeEdit *>("m_pDateEnd")->currentDateTimeChanged(n);
    }
    static QString counter(Widget_Playback_FileDownload &d)
    {
        return d.findChild<QLabel *>("label_downNo")->text();
    }

    // Tries channels 0 to 7 and, for each, 1 to 20 March 2024, and stops at the first day that has
    // both a record triple and a gap. Returns false when no day has both, and the members then
    // keep their initial values.
    bool findDay()
    {
        for (int ch = 0; ch < 8; ++ch) {
            for (QDate d(2024, 3, 1); d <= QDate(2024, 3, 20); d = d.addDays(1)) {
                const QList<IndexRecord> list = indexRecords(m_devsim, "rec", ch, d);
                int k = -1, gap = -1;
                // The bound i + 2 keeps all three records inside the list, and a day with fewer
                // than three is passed over.
                for (int i = 0; i + 2 < list.size() && k < 0; ++i) {
                    // Records of 40, 50 and 35 seconds qualify. The outer ones need 30 seconds
                    // because the tests cut ranges of up to 22 seconds into them; the middle one
                    // is fetched whole, so it is kept short.
                    const qint64 middle = list[i + 1].start.secsTo(list[i + 1].end);
                    if (middle <= 60 && list[i].start.secsTo(list[i].end) >= 30 &&
                        list[i + 2].start.secsTo(list[i + 2].end) >= 30)
                        k = i;
                }
                // The gap row asks for 5 to 20 seconds after the record's end, so a gap of 30
                // seconds leaves at least 10 before the next record.
                for (int i = 0; i + 1 < list.size() && gap < 0; ++i)
                    if (list[i].end.secsTo(list[i + 1].start) >= 30)
                        gap = i;
                if (k >= 0 && gap >= 0) {
                    // The five members are set together, so the indexes fit the records they point
                    // into.
                    m_channel = ch;
                    m_day = d;
                    m_records = list;
                    m_k = k;
                    m_gap = gap;
                    return true;
                }
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadTexts());
        QJsonObject rec = recorderWithRecordings(QStringLiteral("rec"));
        // Makes the dialog offer the time range page, which pickRange() needs.
        rec.insert("infoBytes", QJsonObject{{"284", 1}});
        const QString error = startFleet(&m_devsim, {rec});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Has to come before online(), which builds the channel from m_channel.
        QVERIFY2(findDay(), "a day with three records in a row and a gap");
        ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
        Service::getSettings()->videoFolder.setValue(m_video.path());
        // Selects mp4 files, whose length videoSeconds() can measure.
        Service::getSettings()->recordType.setValue(2);
        m_rec = std::make_unique<RecorderChannel>(m_devsim.port("rec"));
        QVERIFY(m_rec->online(m_channel));
    }

    void cleanupTestCase()
    {
        // Takes the session back from the device before the login that owns it is destroyed.
        // DevCleanup() follows once no login is left.
        m_rec->release();
        m_rec.reset();
        DevCleanup();
    }

    void init()
    {
        closeToasts();
        // The folder is made again under the same path, so the videoFolder setting stays valid.
        QDir(m_video.path()).removeRecursively();
        QDir().mkpath(m_video.path());
    }

    // A fault would otherwise stay in force for the next test. This runs after a failed test too.
    void cleanup() { m_devsim.ok(QJsonObject{{"cmd", "mediaClear"}, {"device", "rec"}}); }

    void notOfferedWithoutPieceRequests()
    {
        // A device whose information byte 284 is 0 gets the file page only.
        DevsimFixture plain;
        QVERIFY(plain.start(QJsonObject{{"devices", QJsonArray{recorderWithRecordings("rec")}}}));
        RecorderChannel other(plain.port("rec"));
        QVERIFY(other.online(0));
        // The records of the other recorder do here, since they merely fill the table and nothing
        // is downloaded.
        RulerRecordList list = dayList();
        Widget_Playback_FileDownload dialog(other.channel, m_day, &list);
        QVERIFY(!dialog.byTimeOffered());
        QVERIFY(dialog.findChild<QPushButton *>("downdateButton")->isHidden());
        // Calls the slot directly, past the hidden button: the dialog must stay on the file page
        // even then.
        dialog.slot_1();
        QCOMPARE(dialog.mode(), Widget_Playback_FileDownload::ByFiles);
        other.release();
    }

    // Ranges that are refused or need nothing: a toast (or none), no
    // request, the dialog idle.
    void rangesThatRequestNothing_data()
    {
        QTest::addColumn<QString>("kind");
        // The number of the expected language text; 0 means that no toast may show.
        QTest::addColumn<int>("toast");
        QTest::newRow("begin not before end") << "reversed" << 1136;
        QTest::newRow("outside the played day") << "otherday" << 1763;
        QTest::newRow("gap between records") << "gap" << 0;
        QTest::newRow("everything downloaded before") << "done" << 1138;
        QTest::newRow("edits left untouched") << "untouched" << 1136;
    }
    void rangesThatRequestNothing()
    {
        QFETCH(QString, kind);
        QFETCH(int, toast);
        RulerRecordList list = dayList();
        const IndexRecord &r = m_records[m_k];
        // Seconds 5 to 15 of a record at least 30 seconds long, so the plain range lies inside it.
        // The rows below bend it to their case.
        Range range{r.start.addSecs(5), r.start.addSecs(15)};
        if (kind == "reversed")
            range = {range.end, range.begin};
        else if (kind == "otherday")
            range = {range.begin.addDays(1), range.end.addDays(1)};
        else if (kind == "gap")
            range = {m_records[m_gap].end.addSecs(5), m_records[m_gap].end.addSecs(20)};
        else if (kind == "done") {
            // The range covers exactly the one record marked as done, so nothing is left to fetch.
            range = {r.start, r.end};
            list[m_k].downloadStatus = DownloadDone;
        }
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        // Opens the time page and leaves both edits at their first values, which must be refused
        // like a begin that is not before its end.
        if (kind == "untouched")
            dialog.findChild<QPushButton *>("downdateButton")->click();
        else
            pickRange(dialog, range.begin, range.end);
        // Clears what was shown while the range was being entered, so that the log below starts
        // with the click on Download.
        closeToasts();
        // A toast lives its own three seconds, which a starved test can
        // spend in the span below: the toasts are counted as they show.
        testsupport::ToastLog shown;
        dialog.findChild<QPushButton *>("downloadButton")->click();
        // Read straight after the click with no event loop between, so a request that started and
        // ended quickly could not pass for a refusal.
        QVERIFY(!dialog.isBusy());
        // Refused: no file may appear; nothing marks that but a span.
        QTest::qWait(300);
        QVERIFY(filesUnder(m_video.path()).isEmpty());
        if (toast)
            QVERIFY2(shown.texts().contains(languageText(toast)),
                     qPrintable(shown.texts().join('|')));
        else
            QVERIFY2(shown.texts().isEmpty(), qPrintable(shown.texts().join('|')));
        if (kind == "gap") {
            QCOMPARE(counter(dialog), QStringLiteral("0 / 0"));
            QCOMPARE(dialog.findChild<QLabel *>("sfsizedisplay")->text(), QStringLiteral("0.00M"));
        }
        if (kind == "done")
            QCOMPARE(list[m_k].downloadStatus, qint32(DownloadDone));
        // The clock times match record m_k and the date does not, so this fails if the date is
        // ignored.
        if (kind == "otherday")
            QCOMPARE(list[m_k].downloadStatus, qint32(DownloadNotChosen));
    }

    void rangeInsideOneRecord()
    {
        RulerRecordList list = dayList();
        const IndexRecord &r = m_records[m_k];
        // Twelve seconds out of the record, starting 10 seconds into it.
        const QDateTime b = r.start.addSecs(10), n = r.start.addSecs(22);
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        pickRange(dialog, b, n);
        QCOMPARE(counter(dialog), QStringLiteral("0 / 1"));
        // The record's size by its share of time: 12 seconds of a 60 second record of 6,000,000
        // bytes count as 1,200,000. The product is formed in double, and the fraction is dropped
        // at the very end.
        const quint64 prorated = quint64(double(r.size) * 12 / r.start.secsTo(r.end));
        QCOMPARE(dialog.findChild<QLabel *>("sfsizedisplay")->text(),
                 DownloadRange::sizeText(prorated));
        dialog.findChild<QPushButton *>("downloadButton")->click();
        QVERIFY(dialog.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), RunMs);
        QCOMPARE(list[m_k].downloadStatus, qint32(DownloadDone));
        QCOMPARE(counter(dialog), languageText(1135));
        QCOMPARE(dialog.findChild<QProgressBar *>("durationBar")->value(), 100);
        const QStringList files = filesUnder(m_video.path());
        QCOMPARE(files.size(), 1);
        // The name carries the beginning of the range, which is 10 seconds after that of the
        // record.
        QCOMPARE(nameTime(files[0]), b.toString("yyyyMMddhhmmss"));
        // A range starts at the key frame at or before its beginning.
        const double seconds = testsupport::videoSeconds(m_video.filePath(files[0]));
        QVERIFY2(seconds >= 12 - 0.1 && seconds <= 13 + 0.1, qPrintable(QString::number(seconds)));
    }

    void rangeOverThreeRecordsCountsItsPieces()
    {
        RulerRecordList list = dayList();
        const IndexRecord &first = m_records[m_k], &middle = m_records[m_k + 1],
                          &last = m_records[m_k + 2];
        // Three pieces: the last 8 seconds of the first record, the whole middle one and the first
        // 8 seconds of the last.
        const QDateTime b = first.end.addSecs(-8), n = last.start.addSecs(8);
        // Slow enough that every piece shows its number.
        const qint64 bytes = middle.size + (first.size + last.size) / 3;
        QVERIFY(m_devsim.ok(QJsonObject{{"cmd", "mediaFault"}, {"device", "rec"},
                                        {"kind", "download"}, {"bytesPerSecond", bytes / 5}}));
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        pickRange(dialog, b, n);
        QCOMPARE(counter(dialog), QStringLiteral("0 / 3"));
        // Created once the range is set, so the log opens with "0 / 3" and not with the counter's
        // earlier text.
        CounterLog log(dialog);
        dialog.findChild<QPushButton *>("downloadButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), RunMs);
        const QStringList seen = log.seen();
        const QStringList wanted{"1 / 3", "2 / 3", "3 / 3", languageText(1135)};
        QStringList pieceCounts = seen;
        pieceCounts.removeAll(QStringLiteral("0 / 3"));
        // Compares the whole sequence, so a piece number that is skipped, repeated later or out of
        // order fails.
        QCOMPARE(pieceCounts, wanted);
        for (int i = m_k; i <= m_k + 2; ++i)
            QCOMPARE(list[i].downloadStatus, qint32(DownloadDone));

        const QStringList files = filesUnder(m_video.path());
        QCOMPARE(files.size(), 3);
        // filesUnder() sorts by name and the names carry the time as yyyyMMddhhmmss, so the files
        // stand in the order of the pieces.
        const QList<QPair<QDateTime, double>> expected{
            {b, 8.0}, {middle.start, double(middle.start.secsTo(middle.end))}, {last.start, 8.0}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(nameTime(files[i]), expected[i].first.toString("yyyyMMddhhmmss"));
            const double seconds = testsupport::videoSeconds(m_video.filePath(files[i]));
            // Up to one second more than asked is accepted for the key frame before the beginning,
            // with 0.1 second of tolerance: 8 seconds may measure 7.9 to 9.1.
            QVERIFY2(seconds >= expected[i].second - 0.1 && seconds <= expected[i].second + 1.1,
                     qPrintable(files[i] + ": " + QString::number(seconds)));
        }
    }

    void failedRequestMarksNothingDownloaded()
    {
        RulerRecordList list = dayList();
        const IndexRecord &first = m_records[m_k], &last = m_records[m_k + 2];
        // The break comes halfway through a request for three pieces. As they share that request,
        // none may count as downloaded, whatever had arrived by then.
        QVERIFY(m_devsim.ok(QJsonObject{{"cmd", "mediaFault"}, {"device", "rec"},
                                        {"kind", "download"}, {"failAtPercent", 50}}));
        Widget_Playback_FileDownload dialog(m_rec->channel, m_day, &list);
        pickRange(dialog, first.end.addSecs(-8), last.start.addSecs(8));
        testsupport::ToastLog shown;
        dialog.findChild<QPushButton *>("downloadButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isBusy(), RunMs);
        for (int i = m_k; i <= m_k + 2; ++i)
            QCOMPARE(list[i].downloadStatus, qint32(DownloadNotChosen));
        // The toast names the number of failed records, all three here.
        QVERIFY2(shown.texts().contains(languageText(91800).arg(3)),
                 qPrintable(shown.texts().join('|')));
        // Waits, because the files may go a little after the dialog turns idle.
        QTRY_COMPARE_WITH_TIMEOUT(filesUnder(m_video.path()), QStringList(), 5000);
    }
    // Pictures of the dialog on both pages mid-download, framed as the window
    // shows it; OCELLUS_PLAYBACK_SHOTS names the folder.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("OCELLUS_PLAYBACK_SHOTS");
        if (folder.isEmpty())
            QSKIP("OCELLUS_PLAYBACK_SHOTS is not set");
        QDir().mkpath(folder);
        // Declared before the dialog, so it outlives the content, which keeps working on it
        // through the pointer.
        RulerRecordList list = dayList();
        // Slowed down so that the pictures, taken 2.5 seconds after the click, show a download
        // under way.
        QVERIFY(m_devsim.ok(QJsonObject{{"cmd", "mediaFault"}, {"device", "rec"},
                                        {"kind", "download"}, {"bytesPerSecond", 400000}}));
        auto *content = new Widget_Playback_FileDownload(m_rec->channel, m_day, &list);
        Dialog_Base dialog(content, languageText(1155));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *table = content->findChild<QTableWidget *>();
        QVERIFY(table);
        for (int row = m_k; row <= m_k + 2; ++row)
            table->item(row, 0)->setCheckState(Qt::Checked);
        auto *download = content->findChild<QPushButton *>("downloadButton");
        auto *stop = content->findChild<QPushButton *>("stopButton");
        download->click();
        QTest::qWait(2500);
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/download-by-file.png")));
        if (stop)
            stop->click();
        // The button that switches to the time page is disabled during a run, and a click on it
        // would do nothing, so the file download has to end first.
        QTRY_VERIFY_WITH_TIMEOUT(!content->isBusy(), 10000);
        pickRange(*content, m_records[m_k].end.addSecs(-8), m_records[m_k + 2].start.addSecs(8));
        download->click();
        QTest::qWait(2500);
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/download-by-time.png")));
        if (stop)
            stop->click();
        QTRY_VERIFY_WITH_TIMEOUT(!content->isBusy(), 10000);
    }
};

OCELLUS_TEST_MAIN(TestDownloadByTime)

#include "tst_downloadbytime.moc"
