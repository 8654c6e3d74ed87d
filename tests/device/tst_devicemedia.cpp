// The media side of a device session through the facade, against the
// emulator: live pictures in a window, the record search, playback,
// downloads, local recording and capture of a live stream, talk and the
// device log.
#include "support/devicefixture.h"

#include "device/maker/makerhandles.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"

#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <QTest>

#include <cstring>

namespace {

// Most of the window shows the channel's colour.
bool showsColour(QWidget &window, const testmedia::Rgb &want)
{
    // `grab()` renders the widget into a pixmap; the overload for images then judges its pixels,
    // so only what the widget really painted counts.
    return showsColour(window.grab().toImage(), want);
}

// Fills a fixed path field of a request struct. At most 259 bytes are copied, so the last of the
// 260 stays zero and the field is terminated whatever the length: a 300-byte path is cut to its
// first 259 bytes.
void copyPath(char (&field)[260], const QString &path)
{
    // The path goes in as bytes in the file system's encoding, so the limit below counts bytes,
    // not characters.
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), 259)));
}

// A live preview into a window of its own, as a preview pane starts it.
struct LivePane
{
    LivePane()
    {
        window.resize(352, 288);
        window.show();
    }
    // True once the stream shows its first frame.
    bool start(QLUFactory *session, int channel, int streamType, int buffering)
    {
        // The pane, not the window, receives the status events; the window only takes the
        // pictures. Request and target are locals, so they hold just for the call below.
        const PreviewRequest request{channel, streamType, 0, 1, 15, &pane, buffering};
        const PreviewWindow target{&window, 0, 0, 0};
        handle = DevStartPreview(session, &request, &target);
        // A null handle ends the check at once, without waiting for an event that no stream would
        // send.
        return handle && pane.waitForCode(PreviewStatusEventType, DODIV_STREAM_SHOWING);
    }

    QWidget window;
    EventRecorder pane;
    // Stays null until `start()` has run. The struct does not stop the stream itself: the tests
    // hand this to `DevStopPreview()` while the window and the pane still exist.
    PlayHandle *handle = nullptr;
};

} // namespace

// One emulated fleet serves the whole class, started before the first test and shared by all of
// them. Each test makes its own login, so none depends on a session that another one left behind.
class TestDeviceMedia : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void previewPaintsTheChannel_data();
    void previewPaintsTheChannel();
    void localRecordAndCaptureOfALiveStream();
    void recordSearchItemsArriveBeforeItReturns();
    void playbackRunsToItsEnd();
    void downloadReportsPercentAndDone();
    void talkEchoesUntilTheDeviceEndsIt();
    void deviceLog();

private:
    quint16 port(const char *device) const { return devsim.port(QLatin1String(device)); }
    DevsimFixture devsim;
};

void TestDeviceMedia::initTestCase()
{
    // An empty string means the fleet is up; anything else is the reason, which the next line
    // prints. "rec" is added here for the search, playback and download tests.
    const QString error = startFleet(&devsim, {recorderWithRecordings(QStringLiteral("rec"))});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDeviceMedia::cleanupTestCase()
{
    DevCleanup();
}

void TestDeviceMedia::previewPaintsTheChannel_data()
{
    QTest::addColumn<int>("channel");
    // Each row uses another channel, so the colour check in the test also proves that the picture
    // belongs to the channel asked for.
    QTest::addColumn<int>("streamType");
    QTest::newRow("main stream") << 2 << 0;
    QTest::newRow("sub stream") << 3 << 1;
    // What the live view asks of recorders with IP cameras.
    QTest::newRow("third stream") << 1 << 2;
}

void TestDeviceMedia::previewPaintsTheChannel()
{
    QFETCH(int, channel);
    QFETCH(int, streamType);
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    LivePane live;
    QVERIFY(live.start(login.session, channel, streamType, 0));
    // The window is polled instead of grabbed once, because the status event alone does not prove
    // that the pixels are already on the widget.
    QTRY_VERIFY_WITH_TIMEOUT(showsColour(live.window, testmedia::channelColour(channel)), 5000);

    int width = 0, height = 0, bits = 0;
    QCOMPARE(DevGetPlayPicSize(login.session, live.handle->playerInstance, &width, &height, &bits),
             0);
    // Only stream type 0 has the large picture; types 1 and 2 both come at 352 by 288.
    QCOMPARE(QSize(width, height), streamType == 0 ? QSize(704, 576) : QSize(352, 288));

    DevStopPreview(login.session, live.handle);
    // Counted after the stop has returned, so events sent while it was stopping do not fail the
    // comparison below.
    const int seen = int(live.pane.events.size());
    // Frames came every 40 ms: an event after the stop would show here.
    QTest::qWait(200);
    QCOMPARE(int(live.pane.events.size()), seen);
}

void TestDeviceMedia::localRecordAndCaptureOfALiveStream()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    LivePane live;
    QVERIFY(live.start(login.session, 1, 1, 2));
    // Recording and capture address the player of the stream, not the preview handle, so both work
    // on the stream that is already running.
    const PlayerInstance instance = live.handle->playerInstance;

    QTemporaryDir dir;
    LocalRecordRequest record;
    std::memset(&record, 0, sizeof record);
    record.kind = 1;
    copyPath(record.recordPath, dir.filePath(QStringLiteral("live.mp4")));
    // Starting the record also yields a still picture at this path; its existence is checked once
    // the record has stopped.
    copyPath(record.picturePath, dir.filePath(QStringLiteral("live.png")));
    QCOMPARE(DevStartLocalRecordFile(login.session, instance, &record), 0);
    // The file grows a group of pictures at a time once the player passed
    // the next key frame: grown twice past its header, it holds more than
    // a second of the stream.
    const QString file = dir.filePath(QStringLiteral("live.mp4"));
    qint64 size = 0;
    // The first pass only needs a file that is no longer empty; the second and third each need
    // growth over the size just read. Every pass has its own 20 seconds.
    for (int growth = 0; growth < 3; ++growth) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > size, 20000);
        size = QFileInfo(file).size();
    }
    qint64 first = 0, last = 0;
    QCOMPARE(DevStopLocalRecord(login.session, instance, &first, &last, 0, 0), 0);
    // The stop call fills in the first and last time of the record. The second promised above is
    // 1000000 units here, so the times are in microseconds.
    QVERIFY2(last - first >= 1000000, qPrintable(QString::number(last - first)));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("live.mp4"))).size() > 0);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("live.png"))));

    CaptureRequest capture;
    std::memset(&capture, 0, sizeof capture);
    copyPath(capture.path, dir.filePath(QStringLiteral("shot.png")));
    // The player instance makes this a picture of the live stream, which is why the shot has the
    // 352 by 288 of stream type 1.
    QCOMPARE(DevCapture(login.session, &capture, 1, instance), 0);
    QImage shot(dir.filePath(QStringLiteral("shot.png")));
    QCOMPARE(shot.size(), QSize(352, 288));
    DevStopPreview(login.session, live.handle);
}

void TestDeviceMedia::recordSearchItemsArriveBeforeItReturns()
{
    FacadeLogin login(port("rec"));
    QVERIFY(login.online());
    EventRecorder page;
    const int channel = 3;
    const QDate first(2024, 3, 1);
    DODivRecordCondition month;
    std::memset(&month, 0, sizeof month);
    // The month search takes a mask of channels: channel 3 is bit 3, so the value is 8. The day
    // search further down takes the plain number instead.
    month.channel = 1u << channel;
    month.begin = deviceTime(QDateTime(first, QTime(0, 0)));
    month.end = deviceTime(QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
    month.type_mask = -1;
    RecordQueryRequest query;
    std::memset(&query, 0, sizeof query);
    query.kind = DODIV_SEARCH_MONTH;
    // The condition is copied into the query's own bytes. A later change to `month` would not
    // reach the query without another copy.
    std::memcpy(query.condition, &month, sizeof month);
    query.userValue = 8;
    query.receiver = &page;
    QCOMPARE(DevQueryRecord(login.session, &query, 1), 1);
    QCOMPARE(DevQueryRecord(login.session, &query, 0), 0);
    // No event loop ran: the days were sent during the call.
    const QList<SeenEvent> days = page.ofType(RecordSearchDayEventType);
    // `first()` must not be called on an empty list, so this check has to come before the day is
    // read.
    QVERIFY(!days.isEmpty());
    DODivRecordDay day;
    // The event carries raw bytes, which need not be aligned for the struct; copying them out
    // avoids reading through a cast pointer.
    std::memcpy(&day, days.first().data.constData(), sizeof day);
    const QDate firstDay(day.year, day.month, day.day);
    QCOMPARE(days.first().user, qintptr(8));

    // Starting from the month's condition keeps its type mask; the channel form and the time span
    // are replaced.
    DODivRecordCondition oneDay = month;
    oneDay.channel = channel;
    oneDay.begin = deviceTime(QDateTime(firstDay, QTime(0, 0)));
    oneDay.end = deviceTime(QDateTime(firstDay, QTime(23, 59, 59)));
    query.kind = DODIV_SEARCH_DAY;
    std::memcpy(query.condition, &oneDay, sizeof oneDay);
    QCOMPARE(DevQueryRecord(login.session, &query, 0), 0);
    const QList<SeenEvent> items = page.ofType(RecordSearchItemEventType);
    // The emulator's own index of that channel and day gives the expected number, so no count is
    // fixed in the test.
    QCOMPARE(items.size(), indexRecords(devsim, QStringLiteral("rec"), channel, firstDay).size());
    QCOMPARE(items.first().data.size(), qsizetype(sizeof(DODivRecordItem)));
}

void TestDeviceMedia::playbackRunsToItsEnd()
{
    const auto record = longRecord(devsim, QStringLiteral("rec"), 2, 60);
    QVERIFY(record);
    FacadeLogin login(port("rec"));
    QVERIFY(login.online());
    QWidget window;
    window.resize(352, 288);
    window.show();
    EventRecorder pane;
    RecordPlayRequest request;
    std::memset(&request, 0, sizeof request);
    request.channel = 2;
    request.recordType = -1;
    // Playback starts 2 seconds into the recording and stops at 14, so 12 seconds are asked for
    // and the end comes from the request, not from the recording running out.
    request.begin = deviceTime(record->start.addSecs(2));
    request.end = deviceTime(record->start.addSecs(14));
    request.userValue = 6;
    request.receiver = &pane;
    const PreviewWindow target{&window, 0, PlayWindowStartNow, 0};
    PlayHandle *handle = DevStartRecordPlay(login.session, &request, &target);
    QVERIFY(handle);
    // Fast, so the player fills up and asks for more on the way.
    QCOMPARE(DevSetPlayMode(login.session, handle->playerInstance, RODEDE_MODE_FAST2 + 2, 0, 0, 0),
             0);
    QVERIFY(pane.waitForCode(PlayStatusEventType, RODEDE_MSG_END, 20000));
    QCOMPARE(pane.ofType(PlayStatusEventType).last().user, qintptr(6));
    // No retry is needed: the player has reported its end, and the last picture is still on the
    // window.
    QVERIFY(showsColour(window, testmedia::channelColour(2)));
    DevStopRecordPlay(login.session, handle, 0);
}

void TestDeviceMedia::downloadReportsPercentAndDone()
{
    const auto found = shortRecord(devsim, QStringLiteral("rec"), 8, 5, 30);
    QVERIFY(found);
    // These names refer into `found`, which therefore has to live as long as they are used.
    const auto &[channel, record] = *found;
    FacadeLogin login(port("rec"));
    QVERIFY(login.online());
    QTemporaryDir dir;
    const DODivRecordItem item = itemOf(record);
    DODivDownloadFile file;
    std::memset(&file, 0, sizeof file);
    copyPath(file.path, dir.filePath(QStringLiteral("clip.mp4")));
    file.container_kind = 4;
    EventRecorder dialog;
    // The request only points to `item` and `file`; both stay in scope until the download has been
    // stopped. The 4 before the receiver is the user value that each event must bring back.
    const DownloadRequest request{quint32(channel), &item, &file, 4, &dialog};
    TransferHandle download = DevStartDownloadRecord(login.session, &request);
    QVERIFY(download);
    QVERIFY(dialog.waitForCode(DownloadProgressEventType, DODIV_PROGRESS_DONE, 30000));
    DevStopDownloadRecord(login.session, download);
    // Starting below zero lets a first report of 0 percent pass. Reports must rise strictly: 0,
    // 40, 100 is fine, while a repeated 40 fails.
    int lastPercent = -1;
    for (const SeenEvent &e : dialog.events) {
        QCOMPARE(e.user, qintptr(4));
        if (e.code == DODIV_PROGRESS_PERCENT) {
            QVERIFY(e.value > lastPercent);
            lastPercent = e.value;
        }
    }
    QCOMPARE(lastPercent, 100);
    // The done event closes the sequence: not even a late percentage may follow it.
    QCOMPARE(dialog.events.last().code, int(DODIV_PROGRESS_DONE));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("clip.mp4"))).size() > 0);
}

void TestDeviceMedia::talkEchoesUntilTheDeviceEndsIt()
{
    FacadeLogin login(port("dvr"));
    QVERIFY(login.online());
    EventRecorder page;
    const TalkRequest request{&page, 11};
    TransferHandle talk = DevStartDualTalk(login.session, &request);
    QVERIFY(talk);
    // The microphone's frames (silence without one) come back from the
    // device into the talk's player.
    const PlayerInstance player = static_cast<TalkHandle *>(talk)->playerInstance;
    // The macro evaluates its expression anew on each try, so the lambda, called on the spot,
    // fetches fresh statistics every time.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            rodede::InstanceStats s;
            rodede::instanceStats(player, &s);
            return s.framesIn >= 5;
        }(),
        5000);
    QVERIFY(devsim.ok(QJsonObject{{"cmd", "talkEnd"}, {"device", "dvr"}}));
    QVERIFY(page.waitForCode(TalkEventType, QTalkEvent::DeviceEndedTalk));
    QCOMPARE(page.events.last().user, qintptr(11));
    // The handle is still given back after the device ended the talk; the event alone does not
    // replace the stop call.
    DevStopDualTalk(login.session, talk);
}

void TestDeviceMedia::deviceLog()
{
    FacadeLogin login(port("cam"));
    QVERIFY(login.online());
    EventRecorder page;
    const QDateTime now = QDateTime::currentDateTime();
    // A day on either side of now keeps the entries inside the span even if the device's clock
    // differs by some hours.
    const DODivLogCondition all{logTime(now.addDays(-1)), logTime(now.addDays(1)), 255, 255, 0};
    const LogQueryRequest request{&all, 0, &page};
    QVERIFY(DevQueryLog(login.session, &request));
    // Unlike the record search, the log query is waited for: its reply comes as an event.
    QVERIFY(page.waitFor(QueryLogEventType));
    const SeenEvent reply = page.events.first();
    QCOMPARE(reply.namedReceiver, &page);
    DODivLogReply head;
    // Checked before the copy, which would otherwise read past the end of a short reply.
    QVERIFY(reply.data.size() >= qsizetype(sizeof head));
    std::memcpy(&head, reply.data.constData(), sizeof head);
    QVERIFY(head.count > 0);
    // The records follow the head without a gap: 3 records of 100 bytes would make the reply 300
    // bytes longer than the head. The count is widened before multiplying.
    QCOMPARE(reply.data.size(), qsizetype(sizeof head) + qsizetype(head.count) * head.record_size);
}

// The class with `Q_OBJECT` is defined in this source file, so its moc output has to be included
// after it.
OCELLUS_TEST_MAIN(TestDeviceMedia)
#include "tst_devicemedia.moc"
