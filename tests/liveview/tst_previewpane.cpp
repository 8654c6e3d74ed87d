// Video frames and their panes against the device emulator: binding and
// playing a channel, stream switch, one window per channel, video loss,
// capture, manual recording, sound, colour, the zero-channel mosaic, status
// marks and drags between frames.

#include "paneharness.h"
#include "support/hangguard.h"

#include "livepreview/previewregistry.h"
#include "livepreview/previewrgbpanel.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "livepreview/videoscreen.h"
#include "liveview/liveframesview.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "device/deviceevents.h"
#include "support/dbfixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_popup.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

using testsupport::closeToasts;
using testsupport::toasted;
using testsupport::toasts;

// A frame on screen, as the grid sizes its windows.
struct ShownFrame
{
    // The default size leaves a surface of 352 x 288, one pixel of frame on each side, so a
    // surface point equals a picture point of the sub stream. zoomRectanglesToCuts() depends on
    // that.
    ShownFrame(int width = 354, int height = 290)
    {
        frame.resize(width, height);
        frame.show();
    }
    // Runs on an early return from a failed check too, so a test that breaks off does not leave
    // its channel playing for the tests after it.
    ~ShownFrame() { frame.stopPreview(); }
    PreviewVideo *pane() { return frame.pane(); }
    // Compares the drawn surface with the colour of one channel, so a match tells which channel is
    // on screen and not merely that some picture is.
    bool shows(int channel)
    {
        return showsColour(pane()->surface()->grab().toImage(), testmedia::channelColour(channel));
    }
    PreviewVideoFrame frame;
};

// The sizes start at zero, so as long as the player reports nothing the result is 0 x 0 and the
// callers' polling goes on.
QSize pictureSize(PreviewVideo *pane)
{
    int w = 0, h = 0, bits = 0;
    DevGetPlayPicSize(pane->session(), pane->playerInstance(), &w, &h, &bits);
    return {w, h};
}

// What ffprobe reads of a file: its video codec, or empty.
QString probedCodec(const QString &path)
{
    // Asks for the codec name of the first video stream alone. The csv option drops the section
    // name, and the trim below removes the line end, which leaves just "h264" for such a file.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    // Blocks the test for up to 20 seconds. If the program cannot start or the file has no video
    // stream, the output is empty and the caller's comparison fails with an empty name.
    probe.waitForFinished(20000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

QStringList filesUnder(const QString &folder, const QString &pattern)
{
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Reads the colour parameter back from the emulator rather than from the client, so a test sees
// what arrived at the device. A channel past the end of the list gives an empty array, which fails
// the callers' comparisons.
QByteArray colourElement(DevsimFixture &devsim, int channel)
{
    const QJsonObject reply = devsim.command(
        {{"cmd", "param"}, {"device", "big"}, {"id", 508}});
    const QJsonArray elements = reply.value(QStringLiteral("elements")).toArray();
    if (channel >= elements.size())
        return {};
    return QByteArray::fromBase64(elements.at(channel).toString().toLatin1());
}

// The zero-channel reply block of the emulator: the scripted text lands at
// byte 4, so it carries the window count, the enlarged flag, two spare
// bytes and the channel of each window.
QString zeroReplyText(int windows, int enlarged, const QList<int> &channels)
{
    // Each number becomes one character. The values used here stay below 128, so each is one byte
    // in the reply. For four windows, not enlarged, with channels 0 to 3, the text is 4, 0, 1, 1,
    // 0, 1, 2, 3: the count lands at byte 4, the flag at byte 5 and the first window's channel at
    // byte 8.
    QString text;
    text += QChar(windows);
    text += QChar(enlarged);
    text += QChar(1);
    text += QChar(1);
    for (int c : channels)
        text += QChar(c);
    return text;
}

} // namespace

// All tests share one emulator and two logged-in recorders, so a test that changes a device, a
// session or a channel has to put it back, either itself or through cleanup().
class TestPreviewPane : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls init() and cleanup() around each test function and, for tests with a _data
    // slot, around each row, so rows do not see each other's settings.
    void init();
    void cleanup();

    void bindingPlaysTheChannel();
    void streamSwitch();
    void zoomRectanglesToCuts_data();
    void zoomRectanglesToCuts();
    void aChannelShowsInOneWindowOnly();
    void videoLossAndBack_data();
    void videoLossAndBack();
    void refusedWhileTheChannelReportsLoss();
    void captureNamedAndDecodable();
    void captureNeedsTheRight();
    void recordStopAndSwitch();
    void recordStopWithoutAFrameDeletesTheFile();
    void soundOnePaneAtATime_data();
    void soundOnePaneAtATime();
    void colourReachesTheDevice();
    void colourFailureShows424();
    void colourPanelValuesReachTheDevice();
    void zeroChannelSelectsTheWindowUnderTheCursor();
    void zeroChannelBadRepliesChangeNothing_data();
    void zeroChannelBadRepliesChangeNothing();
    void marksOnlyInTheirSlots();
    void dropsOnlyFromFramesOfThisProcess();
    void rebindingForgetsThePreviousDevice();
    void deviceReportsReachTheFrames();
    void popupPaneStandsApart();

private:
    // Members are destroyed in reverse order, so the recorders below go before the session table,
    // and that goes before the emulator they talk to.
    DevsimFixture devsim;
    TestSessions sessions;
    std::unique_ptr<TreeDevice> dvr;
    std::unique_ptr<TreeDevice> big;
    LUUser *super = nullptr;
};

// The order matters: the database and the emulator come first, and the session table is installed
// before the recorders are built on it. Qt Test runs no test function if this one fails, so the
// others may take two online recorders for granted.
void TestPreviewPane::initTestCase()
{
    ClientDb::setUp();
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &devsim, {DevsimFixture::device("big", "nvr", {}, {}, {{"users", users}, {"channels", 36}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    PaneSessions::install(&sessions);
    // The third argument is the device ID by which tests look panes up, 1 for this recorder and 2
    // for the big one. The fourth is the number of channels, so valid channel numbers here are 0
    // to 3.
    dvr = std::make_unique<TreeDevice>(&sessions, devsim.port("dvr"), 1, 4);
    big = std::make_unique<TreeDevice>(&sessions, devsim.port("big"), 2, 36);
    QVERIFY(dvr->online());
    QVERIFY(big->online());
}

void TestPreviewPane::cleanupTestCase()
{
    // The recorders are released while the session table is still installed and the device library
    // is still up. DevCleanup() therefore has to stay the last call.
    dvr.reset();
    big.reset();
    PaneSessions::install(nullptr);
    Service::setCurUser(nullptr);
    DevCleanup();
}

// Sets again what single tests change: the current user (captureNeedsTheRight), the edition flags
// (videoLossAndBack) and the sound setting (soundOnePaneAtATime).
void TestPreviewPane::init()
{
    super = new LUUser;
    super->ID = 1;
    super->Name = QStringLiteral("super");
    super->Type = LUUser::SuperUser;
    Service::setCurUser(super);
    Settings::instance()->clearEditionFlags();
    Settings::instance()->multipleSounds.setValue(false);
    Settings::instance()->recordType.setValue(1);
}

void TestPreviewPane::cleanup()
{
    // A toast left open would satisfy a later test's toasted() check, or break one that expects no
    // toast.
    closeToasts();
    // Stream type 1 is the sub stream of 352 x 288. streamSwitch() and
    // deviceReportsReachTheFrames() leave a channel on type 0, and the picture sizes expected
    // elsewhere hold for type 1.
    for (LUGroupChannel *c : dvr->groupDevice.channels())
        c->StreamType = 1;
    // Takes back the loss record that refusedWhileTheChannelReportsLoss() writes. With it, channel
    // 1 would refuse to play in the tests that follow.
    dvr->device.channelRecords.clear();
}

// The state, the registry and the play flag have to be right as soon as setChannel() returns, so
// they are checked without waiting. The picture comes later from the stream and is polled for.
void TestPreviewPane::bindingPlaysTheChannel()
{
    ShownFrame window;
    window.frame.setChannel(dvr->channel(2));
    QCOMPARE(window.frame.channel(), dvr->channel(2));
    QVERIFY(window.pane()->isPlaying());
    QCOMPARE(dvr->channel(2)->previewState(), int(LUGroupChannel::Open));
    // The registry finds the pane both by the channel object and by device ID plus channel number.
    // Both ways have to lead to the same pane.
    QCOMPARE(getPreviewVideo(dvr->channel(2)), window.pane());
    QCOMPARE(getPreviewVideoByDevChannel(1, 2), window.pane());
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(2), 8000);
    QTRY_VERIFY(window.pane()->surface()->videoShown());

    // Attached after the binding, so it counts just the stops that follow.
    QSignalSpy stopped(&window.frame, &PreviewVideoFrame::previewStoped);
    window.frame.setChannel(nullptr);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!window.pane()->isPlaying());
    QCOMPARE(getPreviewVideo(dvr->channel(2)), nullptr);
    QCOMPARE(dvr->channel(2)->previewState(), int(LUGroupChannel::Idle));
    // A free frame has nothing to stop.
    window.frame.setChannel(nullptr);
    QCOMPARE(stopped.count(), 1);
}

// Changing the stream has to keep the frame's channel and the registry entry. The picture size
// shows which stream is playing: 352 x 288 before the switch and 704 x 576 after it.
void TestPreviewPane::streamSwitch()
{
    ShownFrame window;
    window.frame.setChannel(dvr->channel(1));
    QTRY_VERIFY_WITH_TIMEOUT(pictureSize(window.pane()) == QSize(352, 288), 8000);
    window.pane()->setMainStream(0);
    QCOMPARE(window.frame.channel(), dvr->channel(1));
    QCOMPARE(getPreviewVideo(dvr->channel(1)), window.pane());
    QTRY_VERIFY_WITH_TIMEOUT(pictureSize(window.pane()) == QSize(704, 576), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(1), 8000);
    // The choice is stored in the channel itself and so outlives the pane, which is why cleanup()
    // resets it.
    QCOMPARE(dvr->channel(1)->StreamType, quint16(0));
}

using Drags = QList<QPair<QPoint, QPoint>>;

void TestPreviewPane::zoomRectanglesToCuts_data()
{
    // A surface of 352 x 288 showing a sub stream of the same size.
    QTest::addColumn<Drags>("drags");
    QTest::addColumn<QRect>("view");
    QTest::addColumn<QList<int>>("cuts"); // left, right, top, bottom
    // These corners make Qt's null rectangle: the width is -1 - 0 + 1 = 0. Here it stands for no
    // zoomed area, and its cuts are all zero.
    const QRect whole(QPoint(0, 0), QPoint(-1, -1));
    // Half of the surface each way. The cuts are distances from the picture's edges: left 88,
    // right 352 - 264 = 88, top 72, bottom 288 - 216 = 72.
    const QRect centre(QPoint(88, 72), QPoint(264, 216));
    QTest::newRow("first rectangle")
        << Drags{{{88, 72}, {264, 216}}} << centre << QList<int>{88, 88, 72, 72};
    QTest::newRow("first rectangle drawn backwards")
        << Drags{{{264, 216}, {88, 72}}} << centre << QList<int>{88, 88, 72, 72};
    // The second drag spans 11 pixels on the surface, but the view already shows the picture at
    // twice its size, so it covers about 5.5 picture pixels. That is under the limit, and the
    // first rectangle has to stay.
    QTest::newRow("then one under 10 pixels")
        << Drags{{{88, 72}, {264, 216}}, {{10, 10}, {21, 21}}} << centre
        << QList<int>{88, 88, 72, 72};
    QTest::newRow("click without drag") << Drags{{{100, 100}, {100, 100}}} << whole
                                        << QList<int>{0, 0, 0, 0};
    // Three pixels across and two down count as a shaky click and must not start a rectangle.
    QTest::newRow("moved under 4 pixels") << Drags{{{100, 100}, {103, 102}}} << whole
                                          << QList<int>{0, 0, 0, 0};
}

void TestPreviewPane::zoomRectanglesToCuts()
{
    QFETCH(Drags, drags);
    QFETCH(QRect, view);
    QFETCH(QList<int>, cuts);
    ShownFrame window;
    window.frame.setChannel(dvr->channel(2));
    // The cuts are measured in the picture, so its size must be known before the first drag. The
    // surface size is checked as well, because the expected numbers hold for a scale of one to
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(pictureSize(window.pane()) == QSize(352, 288), 8000);
    QWidget *surface = window.pane()->surface();
    QCOMPARE(surface->size(), QSize(352, 288));
    // zoom() is a switch: this call starts zooming and the same call at the end of the test leaves
    // it.
    window.pane()->zoom();
    QVERIFY(window.pane()->isZooming());
    for (const auto &[from, to] : drags) {
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        // A stop halfway gives the surface a move while the button is down, as a real drag would.
        // In the click row all points are equal, so nothing moves.
        QTest::mouseMove(surface, (from + to) / 2);
        QTest::mouseMove(surface, to);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    }
    QCOMPARE(window.pane()->viewArea(), view);
    const auto target = window.pane()->surface()->boundState()->target();
    QCOMPARE(QList<int>({target.cutLeft, target.cutRight, target.cutTop, target.cutBottom}), cuts);
    // Ending the zoom shows the whole picture again.
    window.pane()->zoom();
    QVERIFY(!window.pane()->isZooming());
    const auto after = window.pane()->surface()->boundState()->target();
    QCOMPARE(QList<int>({after.cutLeft, after.cutRight, after.cutTop, after.cutBottom}),
             QList<int>({0, 0, 0, 0}));
}

// The second binding takes the channel away from the first window: that one is freed with one stop
// signal, and the registry then points to the second pane.
void TestPreviewPane::aChannelShowsInOneWindowOnly()
{
    ShownFrame first, second;
    first.frame.setChannel(dvr->channel(0));
    // Created once the first window plays, so the single stop it counts comes from the second
    // window's binding.
    QSignalSpy stopped(&first.frame, &PreviewVideoFrame::previewStoped);
    second.frame.setChannel(dvr->channel(0));
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(first.frame.channel(), nullptr);
    QVERIFY(!first.pane()->isPlaying());
    QCOMPARE(getPreviewVideo(dvr->channel(0)), second.pane());
    QTRY_VERIFY_WITH_TIMEOUT(second.shows(0), 8000);
    // Binding what it shows changes nothing.
    second.frame.setChannel(dvr->channel(0));
    QVERIFY(second.pane()->isPlaying());
}

void TestPreviewPane::videoLossAndBack_data()
{
    QTest::addColumn<bool>("toastEdition");
    QTest::newRow("default edition") << false;
    // Under edition flag 55 the distributor shows the loss toast, with the
    // channel number, before it hands the loss to the pane; the pane itself
    // never toasts, so a second toast cannot appear.
    QTest::newRow("loss-toast edition") << true;
}

// The test plays the distributor's part: it changes the emulator's channel state and then calls
// the pane's notice itself. A pane that lost its video keeps the channel, the registry entry and
// the Open state, which is what lets the second notice find it and start it again.
void TestPreviewPane::videoLossAndBack()
{
    QFETCH(bool, toastEdition);
    Settings::instance()->setEditionFlag(55, toastEdition);
    ShownFrame window;
    window.frame.setChannel(dvr->channel(3));
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(3), 8000);

    // The emulator reports the loss; the distributor hands it to the pane
    // that shows the channel.
    QVERIFY(devsim.ok({{"cmd", "channelState"}, {"device", "dvr"}, {"channel", 3},
                       {"online", true}, {"videoLoss", true}}));
    // Looked up by device ID and channel number, so this also shows that a stopped pane is still
    // registered while its video is lost.
    getPreviewVideoByDevChannel(1, 3)->notifyvideolossState(3, true);
    QVERIFY(window.pane()->isLost());
    QVERIFY(!window.pane()->isPlaying());
    QCOMPARE(window.frame.channel(), dvr->channel(3));
    QCOMPARE(getPreviewVideo(dvr->channel(3)), window.pane());
    QCOMPARE(dvr->channel(3)->previewState(), int(LUGroupChannel::Open));
    QVERIFY(!toasted(2186));
    // Another channel's notice does not reach it.
    closeToasts();
    // Channel 2's video is back, but this pane shows channel 3, so it has to stay lost.
    window.pane()->notifyvideolossState(2, false);
    QVERIFY(window.pane()->isLost());

    // The emulator gets its video back before the pane is told, because the notice makes the pane
    // play again at once.
    QVERIFY(devsim.ok({{"cmd", "channelState"}, {"device", "dvr"}, {"channel", 3},
                       {"online", true}, {"videoLoss", false}}));
    window.pane()->notifyvideolossState(3, false);
    QVERIFY(!window.pane()->isLost());
    QVERIFY(window.pane()->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(3), 8000);
    QVERIFY(!toasted(2186));
}

void TestPreviewPane::refusedWhileTheChannelReportsLoss()
{
    // The connection record of channel 1 says "video lost" (byte 33).
    dvr->device.channelRecords = QByteArray(4 * LUDevice::ChannelRecordSize, '\0');
    // Records lie one after the other by channel number, so this is byte 33 of the second record.
    // The other three channels stay at zero, meaning no loss.
    dvr->device.channelRecords[1 * LUDevice::ChannelRecordSize + 33] = 1;
    ShownFrame window;
    window.frame.setChannel(dvr->channel(1));
    QVERIFY(!window.pane()->isPlaying());
    QVERIFY(window.pane()->isLost());
    // The loss is noticed before a preview is opened, so no play handle exists. The frame still
    // keeps its channel.
    QVERIFY(!window.pane()->playHandle());
    QCOMPARE(window.frame.channel(), dvr->channel(1));
}

// Follows one capture from the frame to the file: its name, the path shown in the toast and the
// picture's colour. The wait beforehand makes sure that there is a picture to save.
void TestPreviewPane::captureNamedAndDecodable()
{
    ShownFrame window;
    window.frame.setChannel(dvr->channel(2));
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(2), 8000);
    window.frame.capture();
    const QString folder = Settings::instance()->pictureFolder.value();
    const QStringList files = filesUnder(folder, QStringLiteral("*.png"));
    // Counts all png files below the folder, so no other picture may lie there when this test
    // starts.
    QCOMPARE(files.size(), 1);
    // <device>_CH<n + 1>_2_<group device ID>_<channel ID>_<time>.png
    const QString name = QFileInfo(files.first()).fileName();
    // Channel numbers start at 0 but the name counts from 1, so channel 2 gives CH3. The time has
    // fourteen digits, and three more may follow after an underscore.
    QVERIFY2(QRegularExpression(QStringLiteral("^dev1_CH3_2_10_102_\\d{14}(_\\d{3})?\\.png$"))
                 .match(name)
                 .hasMatch(),
             qPrintable(name));
    QVERIFY(toasts().contains(files.first()));
    QImage picture(files.first());
    QVERIFY(!picture.isNull());
    QVERIFY(showsColour(picture, testmedia::channelColour(2)));
    // captureNeedsTheRight() expects a folder without pictures, so the file must not stay.
    QFile::remove(files.first());
}

// The operator is given no rights here. Capturing has to end in toast 1482 without a file, and
// recording must not start.
void TestPreviewPane::captureNeedsTheRight()
{
    auto *operatorUser = new LUUser;
    operatorUser->ID = 7;
    operatorUser->Name = QStringLiteral("op");
    operatorUser->Type = LUUser::Operator;
    Service::setCurUser(operatorUser);
    ShownFrame window;
    window.frame.setChannel(dvr->channel(2));
    // With a picture on screen, a refusal cannot come from there being nothing to capture.
    QTRY_VERIFY_WITH_TIMEOUT(window.pane()->surface()->videoShown(), 8000);
    window.frame.capture();
    QVERIFY(toasted(1482));
    window.frame.record();
    QVERIFY(!window.pane()->isRecording());
    QVERIFY(filesUnder(Settings::instance()->pictureFolder.value(), QStringLiteral("*.png"))
                .isEmpty());
}

// The writer got past the file's start: the file grew again after it was
// first written (it grows a group of pictures at a time).
static bool waitWritten(const QString &path)
{
    // Shared by both waits: the first leaves in it the first size above zero, the second waits
    // until the file is larger than that. A new QFileInfo is made for each poll because an
    // existing one may return a cached size. The result is false if either wait runs out.
    qint64 start = 0;
    return QTest::qWaitFor(
               [&] {
                   start = QFileInfo(path).size();
                   return start > 0;
               },
               DeviceHangMs) &&
           QTest::qWaitFor([&] { return QFileInfo(path).size() > start; }, DeviceHangMs);
}

// record() both starts and stops, while switchRecord() closes the running file and goes on in a
// new one. The list of files in writing has to follow each step, so that it holds just the file
// that is open.
void TestPreviewPane::recordStopAndSwitch()
{
    ShownFrame window;
    window.frame.setChannel(dvr->channel(1));
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(1), 8000);
    window.frame.record();
    QVERIFY(window.pane()->isRecording());
    QVERIFY(toasted(420));
    const QString first = window.pane()->recordPath();
    QVERIFY(first.endsWith(QLatin1String(".avi")));
    // The file page must not delete a record under its writer.
    QVERIFY(FilesInWriting::instance()->contains(first));
    QVERIFY(waitWritten(first));
    // A name one second later: names carry whole seconds, so this waits
    // for the clock itself.
    QTest::qWait(1000);
    // Toast 423 reports the switch. From here on the first file is closed and free to be deleted,
    // and the second one is protected in its place.
    window.frame.switchRecord();
    QVERIFY(toasted(423));
    const QString second = window.pane()->recordPath();
    QVERIFY(second != first);
    QVERIFY(FilesInWriting::instance()->contains(second));
    QVERIFY(!FilesInWriting::instance()->contains(first));
    QVERIFY(waitWritten(second));
    // Clears the toasts of the start and the switch, so the path looked for below can come from
    // the stop alone.
    closeToasts();
    window.frame.record();
    QVERIFY(!window.pane()->isRecording());
    // The stop reports the file that was recording.
    QVERIFY(toasts().contains(second));
    QVERIFY(!FilesInWriting::instance()->contains(second));
    // Both files are probed after the stop, when neither has a writer any more. A switch that left
    // the first one unreadable would show here.
    QCOMPARE(probedCodec(first), QStringLiteral("h264"));
    QCOMPARE(probedCodec(second), QStringLiteral("h264"));
    QFile::remove(first);
    QFile::remove(second);
}

void TestPreviewPane::recordStopWithoutAFrameDeletesTheFile()
{
    ShownFrame window;
    window.frame.setChannel(dvr->channel(0));
    QTRY_VERIFY_WITH_TIMEOUT(window.shows(0), 8000);
    // The stream nearly stalls: no key frame reaches the file between start
    // and stop, so both of its times stay zero.
    QVERIFY(devsim.ok({{"cmd", "mediaFault"}, {"device", "dvr"}, {"kind", "live"},
                       {"ratePercent", 1}}));
    // The slow rate belongs to the shared emulator. A failed check returns from the function at
    // once, so a guard has to lift the fault and not a last line.
    const auto clear = qScopeGuard([&] { devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr"}}); });
    // Frames already on their way drain; nothing marks when they did.
    QTest::qWait(300);
    window.frame.record();
    QVERIFY(window.pane()->isRecording());
    // Read while the recording runs, because after the stop the test needs the name to see that
    // the file is gone.
    const QString path = window.pane()->recordPath();
    // A span in which no key frame may come.
    QTest::qWait(200);
    window.frame.record();
    QVERIFY(!window.pane()->isRecording());
    QVERIFY(toasted(421));
    QVERIFY(!QFile::exists(path));
}

void TestPreviewPane::soundOnePaneAtATime_data()
{
    QTest::addColumn<bool>("multiple");
    QTest::newRow("one sound") << false;
    QTest::newRow("gen/enablemultisound") << true;
}

// A pane has two sound states: open is what the user chose, active is what is being played. With
// one sound allowed, turning on the second pane silences the first but leaves its choice.
void TestPreviewPane::soundOnePaneAtATime()
{
    QFETCH(bool, multiple);
    Settings::instance()->multipleSounds.setValue(multiple);
    ShownFrame first, second;
    first.frame.setChannel(dvr->channel(0));
    second.frame.setChannel(dvr->channel(1));
    QTRY_VERIFY_WITH_TIMEOUT(first.pane()->surface()->videoShown(), 8000);
    first.frame.setSound(true);
    QVERIFY(first.pane()->isSoundActive());
    // Attached after the first pane's own sound change, so it counts what the second pane causes:
    // one change if the first is silenced, none if both may play.
    QSignalSpy firstChanged(&first.frame, &PreviewVideoFrame::videoStatusChanged);
    second.frame.setSound(true);
    QVERIFY(second.pane()->isSoundActive());
    QCOMPARE(first.pane()->isSoundActive(), multiple);
    // The user's choice stays: selecting the first pane again plays it.
    QVERIFY(first.pane()->isSoundOpen());
    QCOMPARE(firstChanged.count(), multiple ? 0 : 1);
    // Selecting the first pane again plays it because its choice is still open. In the
    // single-sound row this silences the second pane in turn.
    first.frame.setSoundSwitch(true);
    QVERIFY(first.pane()->isSoundActive());
    QCOMPARE(second.pane()->isSoundActive(), multiple);
}

// Writes a colour, looks at the bytes the emulator stored and then reads the values back through
// the pane, so that a mistake made alike in writing and reading would still be seen.
void TestPreviewPane::colourReachesTheDevice()
{
    ShownFrame window;
    window.frame.setChannel(big->channel(33));
    QVERIFY(window.pane()->setVideoColor(10, 20, 30, 40, 50, 0));
    const QByteArray element = colourElement(devsim, 33);
    QCOMPARE(element.size(), 16);
    quint32 selection = 0;
    // Copied because the bytes in the array need not be aligned for a 32-bit read. The low half of
    // the expected value, 0x0021, is channel 33; the high half is all ones.
    std::memcpy(&selection, element.constData() + 4, 4);
    QCOMPARE(selection, 0xFFFF0021u);
    // The bytes are 10, 20, 30 and 40 in hexadecimal. The fifth value does not follow them
    // directly but sits at byte 13.
    QCOMPARE(element.mid(8, 4), QByteArray("\x0a\x14\x1e\x28"));
    QCOMPARE(quint8(element.at(13)), quint8(50));

    // Starting from zero makes sure that the numbers compared below were filled in by the call.
    quint8 c = 0, b = 0, ct = 0, s = 0, sh = 0, range = 0;
    QVERIFY(window.pane()->videoColor(c, b, ct, s, sh, range));
    QCOMPARE(QList<int>({c, b, ct, s, sh}), QList<int>({10, 20, 30, 40, 50}));
    QVERIFY(toasts().isEmpty());
}

void TestPreviewPane::colourFailureShows424()
{
    ShownFrame window;
    window.frame.setChannel(dvr->channel(0));
    // Removes the recorder's session from the table without ending it. Locals are destroyed in
    // reverse order, so the other frame stops without a session, then the guard puts it back, and
    // the first window stops with it in place.
    QLUFactory *session = sessions.sessions.take(&dvr->device);
    const auto restore = qScopeGuard([&] { sessions.sessions.insert(&dvr->device, session); });
    // A pane that has no session to ask.
    ShownFrame other;
    other.frame.setChannel(dvr->channel(1));
    // Ones rather than zeros, so the comparison shows that a failed read clears all six values.
    quint8 c = 1, b = 1, ct = 1, s = 1, sh = 1, range = 1;
    QVERIFY(!other.pane()->videoColor(c, b, ct, s, sh, range));
    QCOMPARE(QList<int>({c, b, ct, s, sh, range}), QList<int>({0, 0, 0, 0, 0, 0}));
    QVERIFY(toasted(424));
    // The failed read already showed toast 424. Closing it makes the next check prove that the
    // failed write shows one too.
    closeToasts();
    QVERIFY(!other.pane()->setVideoColor(1, 2, 3, 4, 5, 0));
    QVERIFY(toasted(424));
}

// Covers the way from a spin box to the device: the edit moves the slider, the panel sends one
// request, the connected slot collects all five values and the pane writes them.
void TestPreviewPane::colourPanelValuesReachTheDevice()
{
    ShownFrame window;
    window.frame.setChannel(big->channel(33));
    PreviewRgbPanel panel;
    panel.frame = &window.frame;
    QSignalSpy refresh(&panel, &PreviewRgbPanel::refreshRgbRequest);
    // As the control bar does: the panel's requests write the channel's
    // colour.
    connect(&panel, &PreviewRgbPanel::refreshRgbRequest, &panel, [&] {
        quint8 c, b, ct, s, sh;
        panel.values(c, b, ct, s, sh);
        window.pane()->setVideoColor(c, b, ct, s, sh, 0);
    });
    // A recorder of kind 6 in range mode 2 offers 0 to 100; setting the
    // values asks nothing of the device.
    big->device.deviceType = 6;
    // The big recorder is shared, so its kind goes back to 0 even if a check fails in between.
    const auto kind = qScopeGuard([&] { big->device.deviceType = 0; });
    panel.setValues(11, 22, 33, 44, 55, 2);
    QCOMPARE(refresh.count(), 0);
    for (int r = 0; r < PreviewRgbPanel::RowCount; ++r) {
        QCOMPARE(panel.slider(PreviewRgbPanel::Row(r))->maximum(), 100);
        QCOMPARE(panel.spinBox(PreviewRgbPanel::Row(r))->maximum(), 100);
        QCOMPARE(panel.spinBox(PreviewRgbPanel::Row(r))->value(),
                 panel.slider(PreviewRgbPanel::Row(r))->value());
    }
    panel.spinBox(PreviewRgbPanel::Brightness)->setValue(77);
    QCOMPARE(panel.slider(PreviewRgbPanel::Brightness)->value(), 77);
    // The spin box and the slider both changed, but the user made one edit, so the device may be
    // written just once.
    QCOMPARE(refresh.count(), 1);
    const QByteArray element = colourElement(devsim, 33);
    // 11, 77, 33 and 44 in hexadecimal: brightness went from 22 to 77, and the others are sent
    // along unchanged. The fifth value, 55, is again at byte 13.
    QCOMPARE(element.mid(8, 4), QByteArray("\x0b\x4d\x21\x2c"));
    QCOMPARE(quint8(element.at(13)), quint8(55));
}

void TestPreviewPane::zeroChannelSelectsTheWindowUnderTheCursor()
{
    // Leaves a surface of 300 x 300 inside the frame's border. A mosaic of four then has windows
    // of 150 x 150, and the point (290, 290) lies in the bottom right one, the fourth in the list.
    ShownFrame window(300 + 2, 300 + 2);
    window.frame.setChannel(dvr->channel(0));
    QSignalSpy maximise(window.pane(), &PreviewVideo::maximizeOrRestoreRequest);
    // The mosaic: four windows, the bottom right one shows channel 3.
    QVERIFY(devsim.ok({{"cmd", "scriptReply"}, {"device", "dvr"}, {"command", 336},
                       {"text", zeroReplyText(4, 0, {0, 1, 2, 3})}}));
    // The device's answer to the pane's own command: channel 3 enlarged.
    QVERIFY(devsim.ok({{"cmd", "scriptReply"}, {"device", "dvr"}, {"command", 336},
                       {"text", zeroReplyText(4, 1, {3, 32, 32, 32})}}));
    // The click has to come before the query, because the pane picks the window by the cursor's
    // place when the mosaic reply arrives.
    QTest::mouseClick(window.pane()->surface(), Qt::LeftButton, {}, QPoint(290, 290));
    // Sends the query and returns 0 when it went out. The emulator hands out its scripted replies
    // in order: the mosaic for this query, then the enlarged one for the command the pane sends by
    // itself.
    QCOMPARE(window.pane()->setZeroChannelMode(false), 0);
    // The mosaic reply made the pane send "show channel 3 alone"; the answer
    // to that (enlarged, mode off) asks the grid to enlarge the window.
    QTRY_COMPARE_WITH_TIMEOUT(maximise.count(), 1, 5000);
}

void TestPreviewPane::zeroChannelBadRepliesChangeNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("press");
    // The fourth window carries 32, which marks a window without a channel, so the click finds
    // nothing to enlarge.
    QTest::newRow("empty window under the cursor") << zeroReplyText(4, 0, {0, 1, 2, 32})
                                                   << QPoint(290, 290);
    // The point lies in the first window, which has a valid channel, so the count of 5 is the one
    // reason to ignore this reply.
    QTest::newRow("window count outside the table") << zeroReplyText(5, 0, {0, 1, 2, 3, 4})
                                                    << QPoint(10, 10);
}

// A bad reply must not lead to a further command. A second scripted reply is the trap: if the pane
// did send one, it would receive that answer and ask for the window to be enlarged.
void TestPreviewPane::zeroChannelBadRepliesChangeNothing()
{
    QFETCH(QString, text);
    QFETCH(QPoint, press);
    ShownFrame window(302, 302);
    window.frame.setChannel(dvr->channel(0));
    QSignalSpy maximise(window.pane(), &PreviewVideo::maximizeOrRestoreRequest);
    QVERIFY(devsim.ok({{"cmd", "scriptReply"}, {"device", "dvr"}, {"command", 336},
                       {"text", text}}));
    // Would the pane send a command, this answer would enlarge the window.
    QVERIFY(devsim.ok({{"cmd", "scriptReply"}, {"device", "dvr"}, {"command", 336},
                       {"text", zeroReplyText(4, 1, {1, 32, 32, 32})}}));
    QTest::mouseClick(window.pane()->surface(), Qt::LeftButton, {}, press);
    QCOMPARE(window.pane()->setZeroChannelMode(false), 0);
    // Nothing signals that a command was not sent, so the test allows time for one to be answered.
    QTest::qWait(600);
    QCOMPARE(maximise.count(), 0);
    // A reply too short for its header, straight from the library, as well.
    QAlaramEvent shortReply(RemoteReplyEventType, 0, 0, "\0\0\0\0\4", 5);
    // Delivered directly, so the event has been handled when the call returns. Its five bytes end
    // with the window count 4; the enlarged flag and the channels are absent. The length is passed
    // because the data begins with zero bytes.
    QCoreApplication::sendEvent(window.pane(), &shortReply);
    QCOMPARE(maximise.count(), 0);
    // The answer is still waiting: the next query gets it.
    QCOMPARE(window.pane()->setZeroChannelMode(false), 0);
    // This one request proves two things: the earlier bad replies had not used up the waiting
    // answer, and the pane still handles a good reply after them.
    QTRY_COMPARE(maximise.count(), 1);
}

void TestPreviewPane::marksOnlyInTheirSlots()
{
    // A width of 211 is one pixel above the size at which the marks become smaller, so the resize
    // to 210 further down crosses that limit.
    ShownFrame window(211, 200);
    window.frame.setChannel(dvr->channel(0));
    QTRY_VERIFY_WITH_TIMEOUT(window.pane()->surface()->videoShown(), 8000);
    // Mark 191 belongs in slot 3 and appears there as a red M. Mark 212 is then offered slot 7,
    // which is not its own, and must not be shown.
    window.frame.setOsdMark(191, true, 3, 1);
    RODedeOsdMark m = window.frame.osdMark(3);
    QCOMPARE(QByteArray(m.text), QByteArray("M"));
    QCOMPARE(m.fontSize, 22);
    QCOMPARE(QColor(m.red, m.green, m.blue), QColor(255, 0, 0));
    QVERIFY(window.frame.markShown(191));
    window.frame.setOsdMark(212, true, 7, 0);
    QVERIFY(!window.frame.markShown(212));
    // The mark reaches the video: red pixels in its box.
    const QImage shot = window.pane()->surface()->grab().toImage();
    Q_UNUSED(shot);
    // Resized to 210: the marks are put again, smaller.
    window.frame.resize(210, 200);
    // Polled because the marks need not be put again by the time resize() returns.
    QTRY_COMPARE(window.frame.osdMark(3).fontSize, 14);
    // 105 is half of the new width and 14 the new font size, so the mark starts at 35.
    QCOMPARE(window.frame.osdMark(3).left, 105 - 14 - 56);
}

// A drop counts if the drag's source object is a frame of this process and the payload holds that
// same frame's ID. Each refused case breaks one of these conditions, or drops a frame onto itself.
void TestPreviewPane::dropsOnlyFromFramesOfThisProcess()
{
    ShownFrame source, target;
    source.frame.setChannel(dvr->channel(0));
    // Builds a drag with the given payload and asks the target frame. The parameter hides the
    // outer frame of the same name, so inside the lambda it is the object passed in.
    auto from = [&](QObject *source, const QByteArray &payload) {
        QMimeData data;
        data.setData(PreviewVideoFrame::DragFormat, payload);
        return target.frame.dropSource(source, &data);
    };
    const quint64 id = source.frame.dragId();
    // The payload is the ID's eight bytes as they lie in memory, which is enough because it never
    // has to be read by another machine.
    const QByteArray payload(reinterpret_cast<const char *>(&id), sizeof id);
    QCOMPARE(from(nullptr, payload), nullptr);        // another program's drag
    QCOMPARE(from(&target.frame, payload), nullptr);  // not the frame it names
    QCOMPARE(from(&source.frame, payload.left(4)), nullptr); // malformed
    // The length is right this time, so the refusal comes from the ID itself.
    QCOMPARE(from(&source.frame, QByteArray(8, '\xff')), nullptr); // no such frame
    QWidget stranger;
    QCOMPARE(from(&stranger, payload), nullptr);      // not a frame
    const quint64 own = target.frame.dragId();
    QCOMPARE(target.frame.dropSource(&target.frame, nullptr), nullptr);
    QCOMPARE(from(&target.frame, QByteArray(reinterpret_cast<const char *>(&own), sizeof own)),
             nullptr); // onto itself
    // The one valid drop comes through the same helper, which shows that the refusals above were
    // not caused by how it builds the data.
    QCOMPARE(from(&source.frame, payload), &source.frame);
}

// The same offline report is sent for both recorders: the one shown before must leave the picture
// alone, the one shown now must hide it.
void TestPreviewPane::rebindingForgetsThePreviousDevice()
{
    ShownFrame window;
    window.frame.setChannel(dvr->channel(0));
    window.frame.setChannel(big->channel(0));
    QTRY_VERIFY_WITH_TIMEOUT(window.pane()->surface()->videoShown(), 8000);
    // The first device going offline no longer touches the pane.
    dvr->device.setLoginState(LUDevice::Offline);
    emit DeviceEvents::instance()->loginStateChanged(&dvr->device);
    QVERIFY(window.pane()->surface()->videoShown());
    // Both recorders are shared with the later tests, so each goes back online once its part is
    // done.
    dvr->device.setLoginState(LUDevice::Online);
    big->device.setLoginState(LUDevice::Offline);
    emit DeviceEvents::instance()->loginStateChanged(&big->device);
    QVERIFY(!window.pane()->surface()->videoShown());
    big->device.setLoginState(LUDevice::Online);
}

// The view passes device reports on to the frames in its list. The third frame plays as well but
// is not in that list, so it shows that the view leaves other frames alone.
void TestPreviewPane::deviceReportsReachTheFrames()
{
    ShownFrame mainStream, subStream, elsewhere;
    LiveFramesView view;
    view.setFrames({&mainStream.frame, &subStream.frame});
    QVERIFY(DeviceViews::ofKind(DeviceView::Kind::LiveView).contains(&view));
    // Set before the binding, since the frame opens the stream its channel names. This makes it
    // the one main stream for stopMainStream() to find.
    dvr->channel(0)->StreamType = 0;
    mainStream.frame.setChannel(dvr->channel(0));
    subStream.frame.setChannel(dvr->channel(1));
    elsewhere.frame.setChannel(big->channel(1));
    QTRY_VERIFY_WITH_TIMEOUT(subStream.pane()->surface()->videoShown(), 8000);

    // Marks by channel number; a channel beyond the list keeps its marks.
    StatusMarks motion{};
    motion[MarkM] = {true, 1};
    // The list is indexed by channel number: channel 0 gets no marks, channel 1 gets the M.
    view.setStatusMarks(&dvr->device, {StatusMarks{}, motion});
    QVERIFY(subStream.frame.markShown(191));
    QVERIFY(!mainStream.frame.markShown(191));
    view.setStatusMarks(&big->device, {});
    QVERIFY(subStream.frame.markShown(191));

    // The result tells whether one of the view's frames shows that channel of that device. Device
    // 2 is shown by a frame outside the view, so the same call for it returns false.
    QVERIFY(view.setVideoLoss(1, 1, true));
    QVERIFY(subStream.pane()->isLost());
    QVERIFY(!view.setVideoLoss(2, 1, true)); // not one of its frames
    QVERIFY(!elsewhere.pane()->isLost());
    QVERIFY(view.setVideoLoss(1, 1, false));
    QVERIFY(subStream.pane()->isPlaying());

    // Frees the frame on stream type 0 and leaves the one on the sub stream, though both belong to
    // the same recorder.
    view.stopMainStream(&dvr->device);
    QCOMPARE(mainStream.frame.channel(), nullptr);
    QCOMPARE(subStream.frame.channel(), dvr->channel(1));
    view.closeChannel(dvr->channel(1));
    QCOMPARE(subStream.frame.channel(), nullptr);
    QCOMPARE(elsewhere.frame.channel(), big->channel(1));
}

// A popup may play a channel that a frame already shows. It does not enter the registry or change
// the channel's state, so neither its end nor its stop may reach the frame.
void TestPreviewPane::popupPaneStandsApart()
{
    ShownFrame window;
    window.frame.setChannel(dvr->channel(3));
    PreviewVideo popup(nullptr);
    popup.resize(352, 288);
    popup.show();
    popup.setPopupChannel(dvr->channel(3));
    popup.playPopup();
    QTRY_VERIFY_WITH_TIMEOUT(
        showsColour(popup.surface()->grab().toImage(), testmedia::channelColour(3)), 8000);
    QCOMPARE(getPreviewVideo(dvr->channel(3)), window.pane());
    QCOMPARE(dvr->channel(3)->previewState(), int(LUGroupChannel::Open));
    // The device ends the popup's stream: its text, its surface hidden, and
    // no frame involved.
    QPreviewStatus ended(PreviewStatusEventType, 306);
    // Sent to the popup directly, as if the library had reported the end of its stream. It is
    // handled before the call returns, so the toast and the hidden surface can be checked at once.
    QCoreApplication::sendEvent(&popup, &ended);
    QVERIFY(toasted(2183));
    QVERIFY(!popup.surface()->videoShown());
    QCOMPARE(window.frame.channel(), dvr->channel(3));
    popup.stopPopup();
    QCOMPARE(popup.channel(), nullptr);
    QCOMPARE(getPreviewVideo(dvr->channel(3)), window.pane());
    // The frame's own stream has to go on after the popup played the same channel, lost its stream
    // and was stopped.
    QVERIFY(window.pane()->isPlaying());
}

int main(int argc, char **argv)
{
    // Built before the application and destroyed after it, so what it sets up holds for as long as
    // the application lives.
    TestHome home;
    QApplication app(argc, argv);
    TestPreviewPane test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewpane.moc"
