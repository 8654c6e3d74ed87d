// The player's record switch that the scheduled records use: the old file
// ends just before a key frame, the next one starts with it, every frame
// lands in exactly one file, and the finished file's times come back.

#include "rodede/media.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"

#include "support/testhome.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

// Counted in microseconds, like the packet times read back from the files, so a frame's index is
// its distance from this value divided by the frame duration.
const int64_t StartUs = 1710111590000000LL; // 2024-03-10 23:59:50 UTC

// What a finished file turned out to hold, video packets only. With `video` at 0 the other fields
// keep their defaults and say nothing about the file.
struct FileFrames
{
    int video = 0;
    bool startsWithKey = false;
    int64_t firstUs = 0;
    int64_t lastUs = 0;
};

// Reads the file from start to end in stored order. A file that can't be opened gives the same
// result as one without video, so a count of 0 doesn't prove that the file exists.
FileFrames framesOf(const QString &path)
{
    FileFrames seen;
    auto reader = rodede::MediaReader::open(path.toStdString());
    if (!reader)
        return seen;
    rodede::MediaPacket packet;
    while (reader->next(&packet)) {
        if (!packet.isVideo())
            continue;
        // The counter doubles as the marker for the first video packet, so it may only be raised
        // after this check.
        if (seen.video == 0) {
            seen.startsWithKey = packet.key;
            seen.firstUs = packet.timeUs;
        }
        seen.lastUs = packet.timeUs;
        ++seen.video;
    }
    return seen;
}

// Feeds frames and waits until the instance has taken them all.
bool feed(RODedePort port, testmedia::StreamReplayer &stream, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> frame = stream.next();
        int result;
        int tries = 0;
        // A full queue is waited out by offering the same frame again, so no frame is skipped and
        // the counts of the tests stay exact. After 2000 refusals, about four seconds of sleeping,
        // the result is still RODEDE_E_FULL and the feed fails; any other error ends the loop at
        // once.
        while ((result = RODedeInputNetFrame(port, frame.data(), int(frame.size()))) ==
                   RODEDE_E_FULL &&
               ++tries < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (result != RODEDE_OK)
            return false;
    }
    QElapsedTimer waited;
    waited.start();
    rodede::InstanceStats stats;
    // An accepted frame is only queued. Without this wait a switch called after the feed could
    // come while frames are still pending, and its place in the stream would depend on timing.
    while (waited.elapsed() < 10000 && rodede::instanceStats(port, &stats) &&
           stats.framesHandled < stats.framesIn)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop also ends after ten seconds, so the counters are compared once more to tell a
    // drained queue from a timeout.
    return stats.framesHandled == stats.framesIn;
}

// The block points into the buffer of `path` and copies nothing. The byte array must outlive the
// block and stay unchanged, which is why callers keep their paths in named variables and never
// pass a temporary.
RODedeLocalRecordBlock blockFor(const QByteArray &path)
{
    RODedeLocalRecordBlock block{};
    block.recordPath = path.constData();
    return block;
}

} // namespace

// Each test has its own play instance and temporary directory, and they share only the library's
// initialisation. The files are read back after the recording was stopped and the instance
// destroyed.
class TstRecordSwitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK); }

    void switchKeepsEveryFrame_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("framesBefore");
        // The loop has a key frame every 25 frames; the first one is frame 0.
        QTest::newRow("rf, mid group") << ".rf" << 37;
        // The container formats get the same frame count as the row before, so a difference
        // between them can't come from where the switch falls.
        QTest::newRow("mp4, mid group") << ".mp4" << 37;
        QTest::newRow("avi, mid group") << ".avi" << 37;
        // 26 frames are frames 0 to 25, so the last one fed is itself a key frame. The old file
        // gets frames 0 to 24 and the new one starts with frame 25.
        QTest::newRow("rf, right after a key frame") << ".rf" << 26;
        // 50 frames are frames 0 to 49, so the first frame fed after the switch is a key frame.
        QTest::newRow("rf, just before a key frame") << ".rf" << 50;
    }

    void switchKeepsEveryFrame()
    {
        QFETCH(QString, extension);
        QFETCH(int, framesBefore);
        QTemporaryDir dir;
        const QByteArray first = dir.filePath(QStringLiteral("first") + extension).toUtf8();
        const QByteArray second = dir.filePath(QStringLiteral("second") + extension).toUtf8();
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QVERIFY(port);
        auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        testmedia::StreamReplayer stream(loop, StartUs);

        const RODedeLocalRecordBlock firstBlock = blockFor(first);
        // Recording starts before the first frame is fed, so frame 0, a key frame, opens the first
        // file and the sums below can count from zero.
        QCOMPARE(RODedeStartlocalrecordFile(port, &firstBlock), RODEDE_OK);
        QVERIFY(feed(port, stream, framesBefore));
        int64_t oldFirst = 0;
        int64_t oldLast = 0;
        const RODedeLocalRecordBlock secondBlock = blockFor(second);
        // The old file's times are returned here, when no later frame exists yet. After 37 frames
        // (0 to 36) the cut can thus only fall at key frame 25, which was already fed: the old
        // file keeps frames 0 to 24 and the new one takes over from 25.
        QCOMPARE(RODedeSwitchlocalrecordFile(port, &secondBlock, &oldFirst, &oldLast), RODEDE_OK);
        const int framesAfter = 40;
        QVERIFY(feed(port, stream, framesAfter));
        int64_t newFirst = 0;
        int64_t newLast = 0;
        QCOMPARE(RODedeStoplocalrecord(port, &newFirst, &newLast), RODEDE_OK);
        RODedeDestroyPlayInstance(port);

        const FileFrames a = framesOf(QString::fromUtf8(first));
        const FileFrames b = framesOf(QString::fromUtf8(second));
        QVERIFY(a.startsWithKey);
        QVERIFY(b.startsWithKey);
        // For 37 frames before the switch this is 25 + 52 = 77. A frame written to both files or
        // to neither would change the sum.
        QCOMPARE(a.video + b.video, framesBefore + framesAfter);
        // The old file's last frame is the one right before the new file's
        // key frame.
        QCOMPARE(b.firstUs - a.lastUs, loop->frameDurationUs());
        // Turns the new file's first time into a frame index and checks that it falls on a group
        // boundary, independent of the key flag that the reader reports.
        QCOMPARE((b.firstUs - StartUs) / loop->frameDurationUs() % loop->gop(), 0);
        // The times returned by the switch and the stop must equal those in the files.
        QCOMPARE(oldFirst, a.firstUs);
        QCOMPARE(oldLast, a.lastUs);
        QCOMPARE(newFirst, b.firstUs);
        QCOMPARE(newLast, b.lastUs);
    }

    // A second switch before the next key frame (a period switch in the
    // tick of a midnight split): the file between gets no frame, the one
    // after it starts with the held key frame, none is lost.
    void twoSwitchesInOneGroup()
    {
        QTemporaryDir dir;
        QList<QByteArray> paths;
        for (const char *name : {"first.rf", "between.rf", "third.rf"})
            paths << dir.filePath(QString::fromLatin1(name)).toUtf8();
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        testmedia::StreamReplayer stream(loop, StartUs);
        const RODedeLocalRecordBlock firstBlock = blockFor(paths[0]);
        QCOMPARE(RODedeStartlocalrecordFile(port, &firstBlock), RODEDE_OK);
        QVERIFY(feed(port, stream, 37));
        int64_t times[2] = {0, 0};
        const RODedeLocalRecordBlock between = blockFor(paths[1]);
        QCOMPARE(RODedeSwitchlocalrecordFile(port, &between, &times[0], &times[1]), RODEDE_OK);
        // Frames 37 to 41 hold no key frame, so the group that began at frame 25 is still running
        // at the second switch.
        QVERIFY(feed(port, stream, 5));
        const RODedeLocalRecordBlock third = blockFor(paths[2]);
        QCOMPARE(RODedeSwitchlocalrecordFile(port, &third, &times[0], &times[1]), RODEDE_OK);
        // The first switch left the first file's times in this array, so a zero here shows that
        // the second call wrote its own result.
        QCOMPARE(times[0], int64_t(0)); // the file between holds nothing
        QVERIFY(feed(port, stream, 40));
        QCOMPARE(RODedeStoplocalrecord(port, &times[0], &times[1]), RODEDE_OK);
        RODedeDestroyPlayInstance(port);

        const FileFrames a = framesOf(QString::fromUtf8(paths[0]));
        const FileFrames c = framesOf(QString::fromUtf8(paths[2]));
        QCOMPARE(framesOf(QString::fromUtf8(paths[1])).video, 0);
        QVERIFY(c.startsWithKey);
        // Frames 0 to 24 are in the first file and 25 to 81 in the third: 25 + 57 = 82.
        QCOMPARE(a.video + c.video, 37 + 5 + 40);
        QCOMPARE(c.firstUs - a.lastUs, loop->frameDurationUs());
    }

    void failedSwitchKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QByteArray first = dir.filePath(QStringLiteral("first.rf")).toUtf8();
        // Uses the recorded file as if it were a directory. By the time of this switch first.rf
        // exists as a plain file, so nothing can be created below it.
        const QByteArray nowhere = dir.filePath(QStringLiteral("first.rf/inside.rf")).toUtf8();
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        testmedia::StreamReplayer stream(testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1),
                                         StartUs);
        // No frame has a time of -1, so a value still at -1 after the failed calls shows that they
        // left the output untouched.
        int64_t times[2] = {-1, -1};
        const RODedeLocalRecordBlock none = blockFor(first);
        // Without a running recording there is nothing to switch, and the call must not start one:
        // the normal start on the same path succeeds afterwards.
        QCOMPARE(RODedeSwitchlocalrecordFile(port, &none, &times[0], &times[1]), RODEDE_FAIL);

        const RODedeLocalRecordBlock firstBlock = blockFor(first);
        QCOMPARE(RODedeStartlocalrecordFile(port, &firstBlock), RODEDE_OK);
        QVERIFY(feed(port, stream, 30));
        const RODedeLocalRecordBlock bad = blockFor(nowhere);
        QCOMPARE(RODedeSwitchlocalrecordFile(port, &bad, &times[0], &times[1]), RODEDE_FAIL);
        QCOMPARE(times[0], -1);
        QVERIFY(feed(port, stream, 20));
        QCOMPARE(RODedeStoplocalrecord(port, &times[0], &times[1]), RODEDE_OK);
        RODedeDestroyPlayInstance(port);
        // The 30 frames before the failed switch and the 20 after it are all in the one file.
        QCOMPARE(framesOf(QString::fromUtf8(first)).video, 50);
    }
};

OCELLUS_TEST_MAIN_CORE(TstRecordSwitch)
#include "tst_recordswitch.moc"
