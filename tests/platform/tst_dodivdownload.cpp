// Downloads of the device network library: by record file and by time
// range, written through the player library's record writers, and the
// downloads that must fail (cut, final word withheld) without leaving a file
// that looks complete.

#include "support/dodiv/dodivfixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"
#include "support/videoseconds.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// The progress reports of one download.
struct Progress
{
    // One callback call. For a record report the structure is copied into record; for other codes
    // value holds the number.
    struct Report
    {
        int code;
        intptr_t value;
        int extra;
        DODivProgressRecord record;
    };
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Report> reports;

    // The callback of a download by record file has no piece number; -1 marks that in the shared
    // list.
    static void onProgress(int code, const void *data, void *user)
    {
        onProgressEx(code, data, -1, user);
    }

    // Callback for downloads by time range, and the common end of both forms. It appends under the
    // mutex and wakes waitEnd.
    static void onProgressEx(int code, const void *data, int extra, void *user)
    {
        auto *p = static_cast<Progress *>(user);
        Report r{code, 0, extra, {}};
        if (code == DODIV_PROGRESS_RECORD)
            std::memcpy(&r.record, data, sizeof r.record);
        else
            r.value = reinterpret_cast<intptr_t>(data);
        // For codes other than the record report, the data pointer is itself the number: 50
        // percent arrives as a pointer of value 50 and must not be read through. The lock is taken
        // only for the shared list.
        std::lock_guard lock(p->mutex);
        p->reports.push_back(r);
        p->cv.notify_all();
    }

    // The final report (290 or 291), 0 when none came in time.
    int waitEnd(int ms = 30000)
    {
        std::unique_lock lock(mutex);
        int end = 0;
        // The whole list is searched each time, so an end that came before the wait began is found
        // at once. If the time runs out, end is still 0.
        cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const Report &r : reports) {
                if (r.code == DODIV_PROGRESS_DONE || r.code == DODIV_PROGRESS_FAILED)
                    end = r.code;
            }
            return end != 0;
        });
        return end;
    }

    // Takes the mutex itself, so it must not be called while the caller holds it; std::mutex
    // cannot be locked twice by one thread.
    int count(int code)
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(reports.begin(), reports.end(),
                                 [code](const Report &r) { return r.code == code; }));
    }
};

// Builds the target of a download. The structure starts as zeros, which end the copied path, so
// the path has to be shorter than its field.
DODivDownloadFile fileOf(const QString &path, int kind)
{
    DODivDownloadFile f{};
    const QByteArray p = path.toUtf8();
    std::memcpy(f.path, p.constData(), size_t(p.size()));
    f.container_kind = uint32_t(kind);
    return f;
}

// Lists the files in the directory whatever their names, so a partial file under another name than
// the requested one is found too.
QStringList leftovers(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files);
}

} // namespace

class TestDodivDownload : public DodivPlayerTest
{
    Q_OBJECT

protected:
    // Adds the device that the tests here log in to and download from.
    QJsonArray moreDevices() const override { return {recordingDevice("rec")}; }

private slots:
    // Qt Test runs this after each test and each data row, so a fault set for one row does not
    // reach the next.
    void cleanup() { devsim.ok(cmd("mediaClear", "rec")); }

    void byFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("mp4") << "clip.mp4" << 4;
        QTest::newRow("avi") << "clip.avi" << 2;
        QTest::newRow("rf") << "clip.rf" << 1;
        // With no extension to go by, only kind 4 can tell the library to write an MP4.
        QTest::newRow("no extension: the kind decides") << "clip" << 4;
    }

    void byFile()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        const auto found = shortRecord(devsim, "rec", 40, 10, 40);
        QVERIFY(found);
        const auto &[channel, record] = *found;
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const DODivRecordItem item = itemOf(record);
        const DODivDownloadFile file = fileOf(path, kind);
        Progress progress;
        DODivDownloadParam param{uint32_t(channel), &item, &file, &Progress::onProgress,
                                 &progress};
        DODivHandle handle = DODivStartDownloadRecord(login.handle, &param);
        // Declared after progress, dir and login, so it runs before they are destroyed, also when
        // a check returns early. After the explicit stop below it runs a second time on the same
        // handle, which the library has to accept.
        const auto stop = qScopeGuard([&] { DODivStopDownloadRecord(&handle); });
        QVERIFY(handle);
        QCOMPARE(progress.waitEnd(), int(DODIV_PROGRESS_DONE));
        DODivStopDownloadRecord(&handle);
        // One file under exactly the requested name: nothing temporary is left, and no extension
        // was added to "clip".
        QCOMPARE(leftovers(dir), QStringList{name});
        const double want = double(record.start.secsTo(record.end));
        if (name == QLatin1String("clip")) {
            QFile f(path); // written as the kind names it
            QVERIFY(f.open(QIODevice::ReadOnly));
            // An MP4 file begins with a box whose type, in bytes 4 to 7, is "ftyp".
            QCOMPARE(f.read(12).mid(4, 4), QByteArray("ftyp"));
        } else {
            QCOMPARE(testsupport::videoSeconds(path), want);
        }
        // Percentages rise to 100, one record report, then the end once.
        std::lock_guard lock(progress.mutex);
        // Starting at -1 lets a first report of 0 pass. The comparison is strict, so a repeated
        // percentage fails like a falling one.
        intptr_t last = -1;
        for (const auto &r : progress.reports) {
            if (r.code == DODIV_PROGRESS_PERCENT) {
                QVERIFY(r.value > last);
                last = r.value;
            }
        }
        QCOMPARE(last, intptr_t(100));
        // The end has to be the last report; a percentage after it would fail here.
        QCOMPARE(progress.reports.back().code, int(DODIV_PROGRESS_DONE));
    }

    void byTimeRange()
    {
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        const auto record = longRecord(devsim, "rec", 3, 120);
        QVERIFY(record);
        QTemporaryDir dir;
        // Three pieces of one record, each into its own file.
        const int spans[3][2] = {{2, 7}, {20, 23}, {40, 46}};
        DODivRecordItem items[3];
        DODivDownloadFile files[3];
        for (int i = 0; i < 3; ++i) {
            // A copy of the record with only its times narrowed, so the other fields still name
            // the same recording.
            IndexRecord piece = *record;
            piece.start = record->start.addSecs(spans[i][0]);
            piece.end = record->start.addSecs(spans[i][1]);
            items[i] = itemOf(piece);
            // items and files go in pairs: piece i is written to file i. Both arrays must outlive
            // the download, as param only points to them.
            files[i] = fileOf(dir.filePath(QStringLiteral("piece%1.mp4").arg(i)), 4);
        }
        Progress progress;
        DODivDownloadTimeParam param;
        std::memset(&param, 0, sizeof param);
        param.channel = 3;
        param.items = items;
        param.files = files;
        param.count = 3;
        param.flag = 1;
        // The form with the extra argument, which carries the index of the piece.
        param.callback = &Progress::onProgressEx;
        param.user = &progress;
        DODivHandle handle = DODivStartDownloadRecordEx(login.handle, &param);
        const auto stop = qScopeGuard([&] { DODivStopDownloadRecord(&handle); });
        QVERIFY(handle);
        QCOMPARE(progress.waitEnd(), int(DODIV_PROGRESS_DONE));
        DODivStopDownloadRecord(&handle);
        for (int i = 0; i < 3; ++i) {
            // Each length differs from the others, so pieces written to the wrong files would
            // show.
            QCOMPARE(testsupport::videoSeconds(dir.filePath(QStringLiteral("piece%1.mp4").arg(i))),
                     double(spans[i][1] - spans[i][0]));
        }
        QCOMPARE(leftovers(dir).size(), 3);
        // Each piece's progress names it; each finished piece is reported.
        std::lock_guard lock(progress.mutex);
        int pieceDone = 0, lastExtra = 0;
        for (const auto &r : progress.reports) {
            if (r.code == DODIV_PROGRESS_PERCENT) {
                // The index may stay or rise but not fall: 0, 0, 1, 2 passes, while 0, 2, 1 does
                // not.
                QVERIFY(r.extra >= lastExtra && r.extra < 3);
                lastExtra = r.extra;
            }
            if (r.code == DODIV_PROGRESS_RECORD) {
                QCOMPARE(int(r.record.total), 3);
                // Finished pieces are numbered from 1, so the three reports must say 1, 2 and 3 in
                // that order.
                QCOMPARE(int(r.record.value), ++pieceDone);
            }
        }
        QCOMPARE(pieceDone, 3);
        // Percentages must have come for the last piece too, whose index is 2.
        QCOMPARE(lastExtra, 2);
    }

    void failedDownloadsLeaveNoFile_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("cut half way") << QJsonObject{{"cutAtPercent", 50}};
        QTest::newRow("final word withheld") << QJsonObject{{"withholdEnd", true}};
        // One byte a second leaves gaps longer than the 800 ms time-out set in the test, so the
        // device counts as silent.
        QTest::newRow("device goes quiet") << QJsonObject{{"bytesPerSecond", 1}};
    }

    void failedDownloadsLeaveNoFile()
    {
        QFETCH(QJsonObject, fault);
        const auto found = shortRecord(devsim, "rec", 40, 10, 40);
        QVERIFY(found);
        const auto &[channel, record] = *found;
        // The row gives only the fault itself; the kind that directs it at downloads is added
        // here. The fault must be in place before the download starts.
        fault.insert("kind", "download");
        QVERIFY(devsim.ok(cmd("mediaFault", "rec", fault)));
        // The time-out of a device that sends nothing more.
        DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, 800);
        Login login(port("rec"), "admin", AdminPassword);
        // The login is made between the two calls because it takes the time-out in force at that
        // moment. Setting the usual value back before the first check keeps a failure from leaving
        // 800 ms to later tests.
        DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, TestRequestTimeoutMs);
        QVERIFY(login.online());
        QTemporaryDir dir;
        const DODivRecordItem item = itemOf(record);
        const DODivDownloadFile file = fileOf(dir.filePath("clip.mp4"), 4);
        Progress progress;
        DODivDownloadParam param{uint32_t(channel), &item, &file, &Progress::onProgress,
                                 &progress};
        DODivHandle handle = DODivStartDownloadRecord(login.handle, &param);
        const auto stop = qScopeGuard([&] { DODivStopDownloadRecord(&handle); });
        QVERIFY(handle);
        QCOMPARE(progress.waitEnd(), int(DODIV_PROGRESS_FAILED));
        // Nothing marks "no second final word"; one would come from the
        // round after the first, within this span.
        QTest::qWait(100);
        QCOMPARE(progress.count(DODIV_PROGRESS_DONE), 0);
        QCOMPARE(progress.count(DODIV_PROGRESS_FAILED), 1);
        // Checked before the stop, so the library must have removed the partial file on its own
        // when the download failed.
        QCOMPARE(leftovers(dir), QStringList());
        DODivStopDownloadRecord(&handle);
        // A failed download must leave the session alone: the login's own code is still the only
        // one.
        QCOMPARE(login.events.codesNow(), std::vector<int>{DODIV_STATUS_ONLINE});
    }

    // A progress callback that holds the download's thread longer than the
    // device's time-out: what the device sent meanwhile is still read.
    void slowCallbackIsNotASilentDevice()
    {
        const auto found = shortRecord(devsim, "rec", 40, 10, 40);
        QVERIFY(found);
        const auto &[channel, record] = *found;
        DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, 800);
        // The short time-out stays for the whole test, and the guard puts the usual one back even
        // when a check returns early.
        const auto restore =
            qScopeGuard([] { DODivSetOption(DODIV_OPT_REQUEST_TIMEOUT_MS, TestRequestTimeoutMs); });
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        QTemporaryDir dir;
        const DODivRecordItem item = itemOf(record);
        const DODivDownloadFile file = fileOf(dir.filePath("clip.mp4"), 4);
        Progress progress;
        // Captures nothing, so it converts to the plain function pointer the library takes;
        // progress comes in through user.
        const DODivProgressCallback holding = [](int code, const void *data, void *user) {
            // Holds only the first percentage, for 2000 ms against a time-out of 800. This works
            // because the count is read before the report is stored; stored first, the count would
            // be 1 and nothing would be held.
            if (code == DODIV_PROGRESS_PERCENT && static_cast<Progress *>(user)->count(code) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            Progress::onProgress(code, data, user);
        };
        DODivDownloadParam param{uint32_t(channel), &item, &file, holding, &progress};
        DODivHandle handle = DODivStartDownloadRecord(login.handle, &param);
        const auto stop = qScopeGuard([&] { DODivStopDownloadRecord(&handle); });
        QVERIFY(handle);
        QCOMPARE(progress.waitEnd(), int(DODIV_PROGRESS_DONE));
        QCOMPARE(progress.count(DODIV_PROGRESS_FAILED), 0);
    }

    void stopLeavesNoFile()
    {
        // A long record, so that the download is still running when it is stopped.
        const auto record = longRecord(devsim, "rec", 3, 600);
        QVERIFY(record);
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        QTemporaryDir dir;
        const DODivRecordItem item = itemOf(*record);
        const DODivDownloadFile file = fileOf(dir.filePath("long.mp4"), 4);
        Progress progress;
        DODivDownloadParam param{3, &item, &file, &Progress::onProgress, &progress};
        DODivHandle handle = DODivStartDownloadRecord(login.handle, &param);
        const auto stop = qScopeGuard([&] { DODivStopDownloadRecord(&handle); });
        QVERIFY(handle);
        // Waits for a second percentage, so the stop falls into a download that is really moving
        // and not into its start.
        QTRY_VERIFY(progress.count(DODIV_PROGRESS_PERCENT) > 1);
        DODivStopDownloadRecord(&handle);
        // Taken after the stop has returned: reports that came before that are allowed, one added
        // later makes the comparison below fail.
        const size_t reports = progress.reports.size();
        // Percentages were coming all along: a late one would show within
        // this span, and nothing else marks "none".
        QTest::qWait(100);
        QCOMPARE(progress.reports.size(), reports);
        // The part written so far must be gone, although no failure was reported to trigger that.
        QCOMPARE(leftovers(dir), QStringList());
    }

    void refusedDownloads()
    {
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        QTemporaryDir dir;
        // A minute on a day for which the device has no recording, described in the same form as a
        // real record.
        IndexRecord none;
        none.start = QDateTime(QDate(2024, 3, 25), QTime(10, 0));
        none.end = none.start.addSecs(60);
        const DODivRecordItem item = itemOf(none);
        // Not const, unlike in the other tests, because the path is overwritten for the second
        // attempt. param points to this object and so sees the change.
        DODivDownloadFile file = fileOf(dir.filePath("x.mp4"), 4);
        Progress progress;
        DODivDownloadParam param{3, &item, &file, &Progress::onProgress, &progress};
        // No record starts there; a path without its end is not taken.
        QCOMPARE(DODivStartDownloadRecord(login.handle, &param), 0u);
        // Fills the field to its last byte, which leaves no zero to end the path.
        std::memset(file.path, 'a', sizeof file.path);
        QCOMPARE(DODivStartDownloadRecord(login.handle, &param), 0u);
        // A refused start returns handle 0, so there is nothing to stop, and it must not have
        // created the file either.
        QCOMPARE(leftovers(dir), QStringList());
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivDownload)
#include "tst_dodivdownload.moc"
