// Media of the second device family through the facade, against the
// emulator: record search, one-window and synchronous playback, seek, play
// modes, the device clock, downloads, raw and library recordings, local
// files through the file player, talk and the LAN discovery.
#include "support/secondfixture.h"

#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"

#include "core/settings.h"
#include "rodede/rodede.h"
#include "testmedia/testmedia.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int LocalFile = 256;

QDateTime timeOf(const DODivDateTime &t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

qint64 usOf(const DODivDateTime &t)
{
    return timeOf(t).toMSecsSinceEpoch() * 1000;
}

void copyPath(char (&field)[260], const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), 259)));
}

RecordQueryRequest searchRequest(int kind, quint32 channel, QDate from, QDate to, int type,
                                 QObject *receiver)
{
    RecordQueryRequest r{};
    r.kind = kind;
    DODivRecordCondition c{};
    c.channel = channel;
    c.begin = deviceTime(QDateTime(from, QTime(0, 0)));
    c.end = deviceTime(QDateTime(to, QTime(0, 0)));
    c.type_mask = type;
    std::memcpy(r.condition, &c, sizeof c);
    r.userValue = 5;
    r.receiver = receiver;
    return r;
}

// A video window that shows a playback or a live stream.
struct Window : QWidget
{
    Window() { resize(352, 288), show(); }
    bool shows(int channel) { return showsColour(grab().toImage(), testmedia::channelColour(channel)); }
};

quint16 freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

} // namespace

class TestSecondMedia : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchByMonthAndDay();
    void playbackOfOneChannel();
    void synchronousPlayback();
    void deviceClock();
    void downloadWithProgress();
    void downloadAcrossTwoFilesRefused();
    void downloadThroughAFullPlayerIsWhole();
    void localFilesThroughTheFilePlayer_data();
    void localFilesThroughTheFilePlayer();
    void talkEchoes();
    void discoveryFindsTheFamily();

private:
    // The records of a channel on the day, as the search delivers them.
    QList<DODivRecordItem> dayRecords(QLUFactory *session, quint32 channel, QDate day);
    // The records of the channel's last day with records in March 2024.
    QList<DODivRecordItem> someRecords(QLUFactory *session, quint32 channel);
    // The shortest of channel 0's records there, which downloads fastest.
    std::optional<DODivRecordItem> shortestRecord(QLUFactory *session);
    quint16 port(const char *device) const { return devsim.port(QLatin1String(device)); }

    DevsimFixture devsim;
};

void TestSecondMedia::initTestCase()
{
    const QString error = startFleet(&devsim, {secondFamilyDevice(QStringLiteral("nvd")),
                                               secondFamilyDevice(QStringLiteral("big"), 16)});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSecondMedia::cleanupTestCase()
{
    DevCleanup();
}

QList<DODivRecordItem> TestSecondMedia::dayRecords(QLUFactory *session, quint32 channel, QDate day)
{
    EventRecorder receiver;
    const RecordQueryRequest r =
        searchRequest(DODIV_SEARCH_DAY, channel, day, day, -1, &receiver);
    QList<DODivRecordItem> out;
    if (DevQueryRecord(session, &r, 0) != 0)
        return out;
    for (const SeenEvent &e : receiver.ofType(RecordSearchItemEventType)) {
        DODivRecordItem item;
        std::memcpy(&item, e.data.constData(), qMin<size_t>(sizeof item, size_t(e.data.size())));
        out.append(item);
    }
    return out;
}

std::optional<DODivRecordItem> TestSecondMedia::shortestRecord(QLUFactory *session)
{
    const QList<DODivRecordItem> records = someRecords(session, 0);
    const auto shortest =
        std::min_element(records.cbegin(), records.cend(), [](const auto &a, const auto &b) {
            return usOf(a.end) - usOf(a.begin) < usOf(b.end) - usOf(b.begin);
        });
    return shortest == records.cend() ? std::nullopt : std::optional(*shortest);
}

QList<DODivRecordItem> TestSecondMedia::someRecords(QLUFactory *session, quint32 channel)
{
    EventRecorder receiver;
    const RecordQueryRequest month = searchRequest(DODIV_SEARCH_MONTH, channel, QDate(2024, 3, 1),
                                                   QDate(2024, 3, 1), -1, &receiver);
    // Which step came back empty is said, so that a rare failure can be read
    // from the log alone.
    if (DevQueryRecord(session, &month, 0) != 0) {
        qWarning("the month search of channel %u failed\n%s", channel,
                 qPrintable(devsim.logText().right(2000)));
        return {};
    }
    if (!receiver.count(RecordSearchDayEventType)) {
        qWarning("the month search of channel %u found no day", channel);
        return {};
    }
    const QByteArray last = receiver.ofType(RecordSearchDayEventType).last().data;
    const QDate day(2024, 3, int(last[7]));
    const QList<DODivRecordItem> records = dayRecords(session, channel, day);
    if (records.isEmpty())
        qWarning("the day search of channel %u on %s found nothing\n%s", channel,
                 qPrintable(day.toString(Qt::ISODate)), qPrintable(devsim.logText().right(2000)));
    return records;
}

void TestSecondMedia::searchByMonthAndDay()
{
    SecondLogin login(port("nvd"));
    QVERIFY(login.online());
    EventRecorder receiver;
    const RecordQueryRequest month = searchRequest(DODIV_SEARCH_MONTH, 1, QDate(2024, 3, 1),
                                                   QDate(2024, 3, 1), -1, &receiver);
    // Items are all there when the search returns.
    QCOMPARE(DevQueryRecord(login.session, &month, 0), 0);
    const QList<SeenEvent> days = receiver.ofType(RecordSearchDayEventType);
    QVERIFY(days.size() > 5);
    for (const SeenEvent &d : days) {
        QCOMPARE(d.data.size(), 12);
        QCOMPARE(qFromLittleEndian<quint16>(d.data.constData() + 4), quint16(2024));
        QCOMPARE(int(d.data[6]), 3);
        QVERIFY(d.data[7] >= 1 && d.data[7] <= 20);
    }

    const QDate day(2024, 3, int(days.first().data[7]));
    const QList<DODivRecordItem> records = dayRecords(login.session, 1, day);
    QVERIFY(!records.isEmpty());
    for (const DODivRecordItem &r : records) {
        QCOMPARE(r.size, 28);
        QCOMPARE(timeOf(r.begin).date(), day);
        QVERIFY(timeOf(r.begin) < timeOf(r.end));
        QVERIFY(r.record_type == 1 || r.record_type == 2);
    }

    // A record type the family does not know is refused before anything is sent.
    EventRecorder none;
    const RecordQueryRequest odd = searchRequest(DODIV_SEARCH_DAY, 1, day, day, 3, &none);
    QCOMPARE(DevQueryRecord(login.session, &odd, 0), 1);
    QCOMPARE(none.events.size(), 0);
}

void TestSecondMedia::playbackOfOneChannel()
{
    SecondLogin login(port("nvd"));
    QVERIFY(login.online());
    const int channel = 2;
    const QList<DODivRecordItem> records = someRecords(login.session, channel);
    QVERIFY(!records.isEmpty());
    const DODivRecordItem &record = records.first();

    Window window;
    EventRecorder receiver;
    RecordPlayRequest request{};
    request.channel = channel;
    request.recordType = -1;
    request.begin = record.begin;
    request.end = record.end;
    request.userValue = 9;
    request.receiver = &receiver;
    const PreviewWindow target{&window, 0, PlayWindowStartNow, 0};
    PlayHandle *handle = DevStartRecordPlay(login.session, &request, &target);
    QVERIFY(handle);
    const PlayerInstance player = handle->playerInstance;
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(channel), 8000);
    // The position is that of the picture shown, on the device's clock.
    QTRY_VERIFY_WITH_TIMEOUT(DevGetCurPlayedTime(login.session, player, 1, 0) >= usOf(record.begin),
                             5000);
    QVERIFY(DevGetCurPlayedTime(login.session, player, 1, 0) < usOf(record.begin) + 20000000);

    // Seek: the position moves to the new place.
    const qint64 target30 = usOf(record.begin) + 30 * 1000000LL;
    DevRecordPlaySeek(login.session, handle, target30);
    QTRY_VERIFY_WITH_TIMEOUT(DevGetCurPlayedTime(login.session, player, 1, 0) >= target30 - 1000000,
                             5000);

    // Play modes: known ones are done, others refused.
    QCOMPARE(DevSetPlayMode(login.session, player, 16, 0, 0, 0), 0);
    QCOMPARE(DevSetPlayMode(login.session, player, 1, 0, 0, 0), 0);
    QCOMPARE(DevSetPlayMode(login.session, player, 2, 0, 0, 0), 1);

    // The raw stream written by the adapter: a second start keeps the file.
    QTemporaryDir dir;
    LocalRecordRequest raw{};
    raw.streamKind = 1;
    copyPath(raw.recordPath, dir.filePath(QStringLiteral("raw.bin")));
    QCOMPARE(DevStartLocalRecordFile(login.session, player, &raw), 0);
    QCOMPARE(DevStartLocalRecordFile(login.session, player, &raw), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath(QStringLiteral("raw.bin"))).size() > 10000,
                             5000);
    QCOMPARE(DevStopLocalRecord(login.session, player, nullptr, nullptr, 1, 0), 0);
    const qint64 size = QFileInfo(dir.filePath(QStringLiteral("raw.bin"))).size();
    // The stream goes on after the stop: once the position moved a second
    // on, the frames of that second came in, and none of them was written.
    const qint64 stoppedAt = DevGetCurPlayedTime(login.session, player, 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        DevGetCurPlayedTime(login.session, player, 1, 0) >= stoppedAt + 1000000, 30000);
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("raw.bin"))).size(), size);

    DevStopRecordPlay(login.session, handle, 0);
    QCOMPARE(DevGetCurPlayedTime(login.session, player, 1, 0), qint64(0));
}

void TestSecondMedia::synchronousPlayback()
{
    SecondLogin login(port("big"));
    QVERIFY(login.online());
    // A time at which channels 1 and 4 both have a record.
    auto daysOf = [&](quint32 channel) {
        EventRecorder r;
        const RecordQueryRequest month = searchRequest(DODIV_SEARCH_MONTH, channel,
                                                       QDate(2024, 3, 1), QDate(2024, 3, 1), -1, &r);
        DevQueryRecord(login.session, &month, 0);
        QSet<int> days;
        for (const SeenEvent &e : r.ofType(RecordSearchDayEventType))
            days.insert(e.data[7]);
        return days;
    };
    const QList<int> both = QList<int>(daysOf(1).intersect(daysOf(4)).values());
    QVERIFY(!both.isEmpty());
    const QDate day(2024, 3, both.first());
    const QList<DODivRecordItem> ones = dayRecords(login.session, 1, day);
    const QList<DODivRecordItem> fours = dayRecords(login.session, 4, day);
    QVERIFY(!ones.isEmpty() && !fours.isEmpty());
    QList<DODivRecordItem> first{qMax(usOf(ones.first().begin), usOf(fours.first().begin)) ==
                                         usOf(ones.first().begin)
                                     ? ones.first()
                                     : fours.first()};
    EventRecorder receiver;
    const PlayInstanceRequest groupRequest{&receiver, 3};
    QLUFactory *session = login.session;
    PlayHandle *group = DevCreatePlayInstance(1, &session, &groupRequest, 0);
    QVERIFY(group);

    auto member = [&](int channel, QWidget *window) {
        RecordPlayRequest r{};
        r.channel = channel;
        r.recordType = -1;
        r.begin = first.first().begin;
        r.end = first.first().end;
        r.receiver = &receiver;
        const PreviewWindow target{window, 0, PlayWindowSyncMember, 0};
        return DevStartRecordPlay(login.session, &r, &target);
    };

    // More than fifteen windows are refused.
    QList<std::shared_ptr<Window>> windows;
    QList<PlayHandle *> members;
    for (int channel = 0; channel < 16; ++channel) {
        windows.append(std::make_shared<Window>());
        members.append(member(channel, windows.last().get()));
        QVERIFY(members.last());
        QCOMPARE(members.last()->playerInstance, channel + 1);
    }
    QCOMPARE(DevStartPlay(login.session, group, 0), 1);
    // Back to channels 1 and 4 (slots 2 and 5).
    QCOMPARE(DevDestroyPlayInstance(&session, group, 0), 0);
    for (PlayHandle *m : members)
        DevStopRecordPlay(login.session, m, 0);
    group = DevCreatePlayInstance(1, &session, &groupRequest, 0);
    Window one, four;
    PlayHandle *m1 = member(1, &one);
    PlayHandle *m4 = member(4, &four);
    QCOMPARE(DevStartPlay(login.session, group, 0), 0);
    QVERIFY(group->playerInstance > 1);
    QTRY_VERIFY_WITH_TIMEOUT(one.shows(1), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(four.shows(4), 8000);
    // Channels address their windows through their slots.
    QCOMPARE(DevOpenSound(login.session, m4->playerInstance, 0, 0), 0);
    QCOMPARE(DevOpenSound(login.session, 7, 0, 0), 1);
    // The played time moves once the player's thread has had a core for a
    // few frames: on two cores under full load that took more than 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(DevGetCurPlayedTime(login.session, m1->playerInstance, 1, 0) > 0,
                             20000);

    // A member stopped during the group does nothing; the order ends it.
    DevStopRecordPlay(login.session, m1, 0);
    QCOMPARE(m1->playerInstance, 2);
    DevStopPlay(login.session, group, 0);
    QCOMPARE(DevDestroyPlayInstance(&session, group, 0), 0);
    DevStopRecordPlay(login.session, m1, 0);
    DevStopRecordPlay(login.session, m4, 0);
}

void TestSecondMedia::deviceClock()
{
    SecondLogin login(port("nvd"));
    QVERIFY(login.online());
    // The device's local time, as microseconds of a UTC clock.
    const auto localUs = [] {
        const QDateTime now = QDateTime::currentDateTime();
        return QDateTime(now.date(), now.time(), Qt::UTC).toMSecsSinceEpoch() * 1000;
    };
    constexpr qint64 Second = 1000000;
    const qint64 before = localUs();
    const qint64 got = DevGetCurPlayedTime(login.session, 1, 0, 0);
    const qint64 after = localUs();
    // The device read its clock (in whole seconds) between the two, however
    // long the answer took.
    QVERIFY2(got >= before - before % Second && got <= after - after % Second + Second,
             qPrintable(QStringLiteral("%1 ms after the ask, %2 ms before the answer")
                            .arg((got - before) / 1000)
                            .arg((after - got) / 1000)));
}

void TestSecondMedia::downloadWithProgress()
{
    SecondLogin login(port("nvd"));
    QVERIFY(login.online());
    const std::optional<DODivRecordItem> record = shortestRecord(login.session);
    QVERIFY(record);
    QTemporaryDir dir;
    DODivDownloadFile file{};
    copyPath(file.path, dir.filePath(QStringLiteral("record.mp4")));
    EventRecorder receiver;
    const DownloadRequest request{0, &*record, &file, 21, &receiver};
    TransferHandle download = DevStartDownloadRecord(login.session, &request);
    QVERIFY(download);
    QVERIFY(receiver.waitForCode(DownloadProgressEventType, 290, 30000));
    // The final state repeats each second until the download is stopped.
    const int ends = int(receiver.ofType(DownloadProgressEventType).size());
    QVERIFY(receiver.waitFor(DownloadProgressEventType, ends + 1));
    QCOMPARE(receiver.ofType(DownloadProgressEventType).last().code, 290);
    for (const SeenEvent &e : receiver.ofType(DownloadProgressEventType)) {
        QCOMPARE(e.user, qintptr(21));
        if (e.code == 295)
            QVERIFY(e.value >= 0 && e.value <= 100);
    }
    DevStopDownloadRecord(login.session, download);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("record.mp4"))).size() > 0);
    // A report posted by the poll's last tick before the stop may still be
    // in the queue (a starved wait returns between a tick and its delivery):
    // it belongs to the count, and only a later one would be a fault.
    QCoreApplication::sendPostedEvents(&receiver);
    const int seen = int(receiver.events.size());
    // Reports were coming all along; nothing marks "no more" but the
    // reports of a download started after the stop: once that one repeated
    // its final state, the stopped one had its turns to report too.
    copyPath(file.path, dir.filePath(QStringLiteral("again.mp4")));
    EventRecorder later;
    const DownloadRequest again{0, &*record, &file, 22, &later};
    TransferHandle next = DevStartDownloadRecord(login.session, &again);
    QVERIFY(next);
    QVERIFY(later.waitForCode(DownloadProgressEventType, 290));
    const int laterEnds = int(later.ofType(DownloadProgressEventType).size());
    QVERIFY(later.waitFor(DownloadProgressEventType, laterEnds + 1));
    DevStopDownloadRecord(login.session, next);
    QCOMPARE(int(receiver.events.size()), seen);
}

// The download's player is full most of the time when the players may buffer
// next to nothing: its frames wait and the device holds the stream, and
// the file is the same as one written with room to spare.
void TestSecondMedia::downloadThroughAFullPlayerIsWhole()
{
    SecondLogin login(port("nvd"));
    QVERIFY(login.online());
    const std::optional<DODivRecordItem> record = shortestRecord(login.session);
    QVERIFY(record);
    QTemporaryDir dir;
    const auto downloaded = [&](const QString &name) {
        DODivDownloadFile file{};
        copyPath(file.path, dir.filePath(name));
        EventRecorder receiver;
        const DownloadRequest request{0, &*record, &file, 31, &receiver};
        TransferHandle download = DevStartDownloadRecord(login.session, &request);
        if (!download)
            return QByteArray();
        // Through a full player the download crawls on a loaded machine
        // (a percent in several seconds): it is waited for as long as its
        // percent moves on.
        bool ended = false;
        const auto percent = [&] {
            int most = -1;
            for (const SeenEvent &e : receiver.ofType(DownloadProgressEventType)) {
                ended = ended || e.code == 290;
                if (e.code == 295)
                    most = std::max(most, e.value);
            }
            return most;
        };
        for (int before = -2; percent() > before && !ended;) {
            before = percent();
            (void)QTest::qWaitFor([&] { return percent() > before || ended; }, DeviceHangMs);
        }
        const bool done = ended;
        DevStopDownloadRecord(login.session, download);
        QFile written(dir.filePath(name));
        return done && written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    };
    const QByteArray roomy = downloaded(QStringLiteral("roomy.mp4"));
    QVERIFY(!roomy.isEmpty());
    const auto budgetBack = qScopeGuard([] { RODedeSetBufferBudget(0); });
    RODedeSetBufferBudget(1);
    const QByteArray tight = downloaded(QStringLiteral("tight.mp4"));
    QCOMPARE(tight.size(), roomy.size());
    QVERIFY(tight == roomy);
}

void TestSecondMedia::downloadAcrossTwoFilesRefused()
{
    SecondLogin login(port("nvd"));
    QVERIFY(login.online());
    const QList<DODivRecordItem> records = someRecords(login.session, 0);
    QVERIFY(records.size() >= 2);
    DODivRecordItem span = records[0];
    span.end = records[1].end;
    QTemporaryDir dir;
    DODivDownloadFile file{};
    copyPath(file.path, dir.filePath(QStringLiteral("span.mp4")));
    EventRecorder receiver;
    const DownloadRequest request{0, &span, &file, 1, &receiver};
    QVERIFY(!DevStartDownloadRecord(login.session, &request));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("span.mp4"))));
}

void TestSecondMedia::localFilesThroughTheFilePlayer_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("raw H.264") << "local.264";
    QTest::newRow("mp4") << "local.mp4";
}

void TestSecondMedia::localFilesThroughTheFilePlayer()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const int channel = 1;
    {
        // The family's library records a live stream to the file.
        SecondLogin login(port("nvd"));
        QVERIFY(login.online());
        Window window;
        EventRecorder pane;
        const PreviewRequest live{channel, 1, 0, 1, 15, &pane, 0};
        const PreviewWindow target{&window, 0, 0, 0};
        PlayHandle *handle = DevStartPreview(login.session, &live, &target);
        QVERIFY(handle);
        QTRY_VERIFY_WITH_TIMEOUT(window.shows(channel), 8000);
        LocalRecordRequest record{};
        copyPath(record.recordPath, path);
        QCOMPARE(DevStartLocalRecordFile(login.session, handle->playerInstance, &record), 0);
        // The family's writer shows no length while it writes; every
        // picture drawn from now on came after the start and went to the
        // file too. Four seconds of the device's 25 pictures a second (a
        // device that falls behind skips ahead, so the file spans more):
        // the file begins at the next key frame, up to a second after the
        // start, and must still span two whole seconds; three left that
        // at the edge, 51 frames for exactly 2.00 s.
        EventRecorder drawn;
        QCOMPARE(DevRegisterDrawFun(
                     login.session, handle->playerInstance,
                     [](QPainter *, int32_t, int32_t, void *, int32_t, int32_t) {}, &drawn,
                     &window),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(drawn.count(RMDrawRectEventType) >= 4 * 25, 20000);
        QCOMPARE(
            DevRegisterDrawFun(login.session, handle->playerInstance, nullptr, nullptr, &window),
            0);
        QCOMPARE(DevStopLocalRecord(login.session, handle->playerInstance, nullptr, nullptr, 0, 0),
                 0);
        DevStopPreview(login.session, handle);
    }
    QVERIFY(QFileInfo(path).size() > 0);

    Window window;
    EventRecorder receiver;
    PlayFileRequest request{};
    request.receiver = &receiver;
    request.userValue = 6;
    copyPath(request.path, path);
    const PreviewWindow target{&window, 0, PlayWindowStartNow, 0};
    QLUFactory *session = DevOpenPlayFile(1, &target, &request);
    QVERIFY(session);
    // Closed whatever check fails: a player left open outlives the test.
    const auto close = qScopeGuard([session] {
        DevClosePlayFile(session);
        DevLogout(session);
    });
    const PlayerInstance player = request.playerInstance;
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(channel), 8000);
    qint64 start = -1, end = -1;
    QTRY_VERIFY_WITH_TIMEOUT(DevGetPlayFileTimeRange(session, player, &start, &end) == 0 &&
                                 end >= 2,
                             20000);
    QCOMPARE(start, qint64(0));
    // Seeks within the length; one and a half seconds is second 1.
    QCOMPARE(DevSetCurPlayedTime(session, player, 1500000, 0), 0);
    QCOMPARE(DevSetCurPlayedTime(session, player, (end + 5) * 1000000, 0), 1);
    QCOMPARE(DevSetPlayMode(session, player, 17, LocalFile, 0, 0), 0);
    QCOMPARE(DevSetPlayMode(session, player, 2, LocalFile, 0, 0), 1);
    QCOMPARE(DevOpenSound(session, player, LocalFile, 0), 0);

    CaptureRequest capture{};
    const QString picture = dir.filePath(QStringLiteral("file.png"));
    copyPath(capture.path, picture);
    const qint32 marker = LocalFile;
    std::memcpy(reinterpret_cast<char *>(&capture) + 280, &marker, sizeof marker);
    QCOMPARE(DevCapture(session, &capture, 1, player), 0);
    QTRY_VERIFY(QFileInfo(picture).size() > 0);
    // The file plays to its end, where its position stays: the player
    // tells the position four times a second, so it is waited for.
    QVERIFY(receiver.waitForCode(PlayStatusEventType, 11));
    QTRY_VERIFY(DevGetCurPlayedTime(session, player, LocalFile, 0) >= 1000000);
}

void TestSecondMedia::talkEchoes()
{
    SecondLogin login(port("nvd"));
    QVERIFY(login.online());
    EventRecorder receiver;
    const TalkRequest request{&receiver, 1};
    TransferHandle talk = DevStartDualTalk(login.session, &request);
    QVERIFY(talk);
    QTRY_VERIFY_WITH_TIMEOUT(
        devsim.command({{"cmd", "state"}, {"device", "nvd"}}).value("talkEchoes").toInt() > 5,
        5000);
    DevStopDualTalk(login.session, talk);
}

void TestSecondMedia::discoveryFindsTheFamily()
{
    const quint16 local = freeUdpPort();
    setConfigValue(QStringLiteral("device/discoveryAddress"), QStringLiteral("127.0.0.1"));
    setConfigValue(QStringLiteral("device/discoveryPort"),
                   devsim.command({{"cmd", "list"}}).value("discovery").toInt());
    setConfigValue(QStringLiteral("device/discoveryLocalPort"), local);
    EventRecorder receiver;
    const SearchReceiver search{&receiver, 8};
    QCOMPARE(DevStartSearchDevice(1, &search), 0);
    QVERIFY(receiver.waitFor(SearchDeviceEventType, 2));
    QCOMPARE(DevStopSearchDevice(1), 0);
    QMap<int, int> channelsByPort;
    for (const SeenEvent &e : receiver.ofType(SearchDeviceEventType)) {
        QCOMPARE(e.data.size(), 448);
        QCOMPARE(e.data.mid(204, 7), QByteArray("NAPIDV\0", 7));
        QCOMPARE(e.data.mid(0, 10), QByteArray("127.0.0.1\0", 10));
        channelsByPort.insert(qFromLittleEndian<qint32>(e.data.constData() + 116),
                              qFromLittleEndian<qint32>(e.data.constData() + 276));
    }
    QCOMPARE(channelsByPort.value(port("nvd")), 4);
    QCOMPARE(channelsByPort.value(port("big")), 16);

    // A local port in use: the family's search fails; both families' search
    // runs with the maker's alone.
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::AnyIPv4, local));
    QCOMPARE(DevStartSearchDevice(1, &search), 1);
    QCOMPARE(DevStartSearchDevice(-1, &search), 0);
    QCOMPARE(DevStopSearchDevice(-1), 0);
}

OCELLUS_TEST_MAIN(TestSecondMedia)
#include "tst_secondmedia.moc"
