// The live video popup of the alarm list and the map against an emulated
// recorder: its stream, its buttons by the user's rights, capture and
// record files, the magnifier click, PTZ and colour requests, the colour
// panel beside it and a stop that happens once; a pattern command carries
// the number 1 to recorders of kind 3.
#include "support/devicefixture.h"

#include "core/filesinwriting.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "livepreview/lupreviewvideoforemap.h"
#include "livepreview/luvideocontrolbar.h"
#include "livepreview/previewrgbpanel.h"
#include "livepreview/previewvideo.h"
#include "livepreview/widget_mainview_ptz.h"
#include "support/groupsfixture.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {
// Gives the first channel with that number in any group, or null. The number is unique only while
// init()'s single node is there; the pattern test adds a second node with its own channel 0 and
// therefore searches by device name.
LUGroupChannel *channelNo(int no)
{
    for (LUGroup *group : Service::getGroupsModel()->groups()) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                if (channel->NO == no)
                    return channel;
            }
        }
    }
    return nullptr;
}

// Counts the stored rows at this moment, which works right after an action because initTestCase()
// stops the writer thread.
qint64 operationRows()
{
    return value(QStringLiteral("SELECT COUNT(*) FROM TOperationLog")).toLongLong();
}
} // namespace

// init() builds database and models afresh before each test function, but the emulated recorders
// run through the whole test. What one function stores on a device can therefore be met by a later
// one: the preset check on channel 1 expects an empty list at its start.
class TestVideoPopup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void playsAndStopsOnce();
    void buttonsFollowRights();
    void captureAndRecordFiles();
    void closedAfterDeviceLeftEndsRecord();
    void plainClickResetsMagnifier();
    void ptzAndColourReachDevice();
    void patternNumberByDeviceKind_data();
    void patternNumberByDeviceKind();
    void colourPanelBesideWindow();

private:
    qint64 framesSent(int channel);

    DevsimFixture m_devsim;
};

void TestVideoPopup::initTestCase()
{
    setUp();
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    // Both recorders are started here, but init() adds only dvr8 to the database; nvr4 joins in
    // the pattern test alone.
    const QString error = startFleet(
        &m_devsim,
        {DevsimFixture::device("dvr8", "dvr", {}, {}, {{"users", users}, {"channels", 4}}),
         DevsimFixture::device("nvr4", "nvr", {}, {}, {{"users", users}, {"channels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    LULogWriter::stopThread(); // entries stored as they are logged
}

void TestVideoPopup::init()
{
    reset();
    login(LUUser::SuperUser);
    const qint64 dvr = addDevice(QStringLiteral("dvr8"), QStringLiteral("127.0.0.1"),
                                 m_devsim.port(QStringLiteral("dvr8")), 4);
    // Stores the password the emulator expects, without which the wait for Online below would run
    // out.
    exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, dvr});
    const qint64 node = addGroupDevice(addGroup(QStringLiteral("Demo"), 0), dvr,
                                       QStringLiteral("DVR"), 0);
    for (int n = 0; n < 4; ++n)
        addChannel(node, QStringLiteral("d%1").arg(n), n, n);
    startModels();
    // Only one device has been added, so first() is dvr8.
    QTRY_COMPARE_WITH_TIMEOUT(Service::getDevicesModel()->devices().first()->getLoginState(),
                              int(LUDevice::Online), 15000);
    // Clears messages left by the previous function or by logging in, since later checks read
    // whatever toasts are open.
    testsupport::closeToasts();
}

void TestVideoPopup::cleanupTestCase()
{
    reset();
}

// Asks the emulator instead of the player, so it proves that the stream was really sent. Frames of
// all streams on the channel are added up: two streams with 10 and 5 give 15, none gives 0.
qint64 TestVideoPopup::framesSent(int channel)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "liveSent"}, {"device", "dvr8"}});
    qint64 frames = 0;
    for (const QJsonValue &stream : reply.value(QStringLiteral("streams")).toArray()) {
        if (stream[QStringLiteral("channel")].toInt() == channel)
            frames += stream[QStringLiteral("frames")].toInteger();
    }
    return frames;
}

void TestVideoPopup::playsAndStopsOnce()
{
    // The bar shows while the pointer is over the popup: the pointer is
    // kept in the screen's far corner, away from it.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    auto popup = std::make_unique<LUPreviewVideoForEmap>(channelNo(1));
    popup->move(0, 0);
    popup->show();
    QVERIFY(popup->video()->playHandle());
    QTRY_VERIFY_WITH_TIMEOUT(framesSent(1) > 0, 10000);
    QVERIFY(!popup->controlBar()->isVisible());

    // Taken after the start of play, so that only rows written by closing are counted.
    const qint64 logged = operationRows();
    // Closed twice and then destroyed: the three together may add just one row to the log.
    popup->closeVideo();
    popup->closeVideo();
    // Both accessors return null once the video is closed, so nothing may be called through them
    // from here on.
    QVERIFY(!popup->video());
    QVERIFY(!popup->controlBar());
    popup.reset();
    QCOMPARE(operationRows(), logged + 1);
}

void TestVideoPopup::buttonsFollowRights()
{
    {
        // The inner scope destroys this popup before the next login changes the user's rights.
        LUPreviewVideoForEmap popup(channelNo(0));
        LUVideoControlBar *bar = popup.controlBar();
        QVERIFY(bar->captureButton()->isEnabled());
        QVERIFY(bar->recordButton()->isEnabled());
        // isHidden() is used because the popup is never shown: isVisible() would be false for
        // every button and prove nothing.
        QVERIFY(bar->ptzButton()->isHidden());
        QVERIFY(bar->colourButton()->isHidden());
        QVERIFY(bar->soundButton()->isHidden());
    }
    login(LUUser::Operator, false, QStringLiteral("viewer"));
    LUPreviewVideoForEmap popup(channelNo(0));
    LUVideoControlBar *bar = popup.controlBar();
    QVERIFY(!bar->captureButton()->isEnabled());
    QVERIFY(!bar->recordButton()->isEnabled());
    // The slots check the right themselves.
    bar->doStartCapture();
    bar->doStartOrStopRecord();
    // The refusal is shown as a toast, and no record may have begun.
    QTRY_VERIFY(testsupport::toasted(1482));
    QVERIFY(!popup.video()->isRecording());
}

void TestVideoPopup::captureAndRecordFiles()
{
    LUPreviewVideoForEmap popup(channelNo(2));
    popup.show();
    LUVideoControlBar *bar = popup.controlBar();
    QTRY_VERIFY_WITH_TIMEOUT(framesSent(2) > 0 && popup.video()->isPlaying(), 10000);
    // The picture needs a played frame: the pane names it by the stream time.
    // The picture needs a decoded frame; until then the pane says it failed.
    const auto captured = [bar] {
        // Each attempt closes the old toasts first, so the first one found belongs to this
        // capture. Its text is taken as a file path; a failure message names no file, has size 0
        // and leads to another attempt.
        testsupport::closeToasts();
        bar->doStartCapture();
        const QStringList shown = testsupport::toasts();
        return !shown.isEmpty() && QFileInfo(shown.first()).size() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(captured(), 10000);
    bar->doStartOrStopRecord();
    QVERIFY(popup.video()->isRecording());
    // Read while the record runs, and kept to check the file after it has ended.
    const QString record = popup.video()->recordPath();
    // Waits for data on disk before stopping, so that the record is not ended while still empty.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 10000);
    bar->doStartOrStopRecord();
    QVERIFY(!popup.video()->isRecording());
    QVERIFY(QFileInfo::exists(record));
}

void TestVideoPopup::closedAfterDeviceLeftEndsRecord()
{
    LUDevice *device = Service::getDevicesModel()->devices().first();
    auto popup = std::make_unique<LUPreviewVideoForEmap>(channelNo(3));
    popup->show();
    QTRY_VERIFY_WITH_TIMEOUT(framesSent(3) > 0 && popup->video()->isPlaying(), 10000);
    // A record starts once the stream has brought a decodable picture.
    const auto recording = [&popup] {
        // The call toggles, and this lambda is polled: without the check a later poll would stop
        // the record that an earlier one had started.
        if (!popup->video()->isRecording())
            popup->controlBar()->doStartOrStopRecord();
        return popup->video()->isRecording();
    };
    QTRY_VERIFY_WITH_TIMEOUT(recording(), 10000);
    const QString record = popup->video()->recordPath();
    QTRY_VERIFY_WITH_TIMEOUT(FilesInWriting::instance()->contains(record), 10000);

    // The recorder goes away for three seconds while the record is still being written.
    QVERIFY(m_devsim.ok({{"cmd", "reboot"}, {"device", "dvr8"}, {"seconds", 3}}));
    // The popup must be closed after the loss has been noticed; otherwise this would be an
    // ordinary close with the device online.
    QTRY_VERIFY_WITH_TIMEOUT(device->getLoginState() != LUDevice::Online, 15000);
    popup->closeVideo();
    // Closing has to take the file off the list even though the device can no longer answer.
    QVERIFY(!FilesInWriting::instance()->contains(record));
    popup.reset();
    // The emulator is shared, so the function waits until the recorder is back before the next one
    // needs it.
    QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), 20000);
}

void TestVideoPopup::plainClickResetsMagnifier()
{
    LUPreviewVideoForEmap popup(channelNo(3));
    popup.show();
    QVERIFY(popup.video()->playHandle());
    popup.controlBar()->doSwitchMagnifierMode();
    QVERIFY(popup.video()->isZooming());
    // Press and release at the same point count as a plain click: the zoom mode stays on and only
    // the view area is reset.
    QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(popup.video()->isZooming());
    // The corners (0, 0) and (-1, -1) make QRect's null rectangle: its width is -1 - 0 + 1 = 0.
    QCOMPARE(popup.video()->viewArea(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    // Pressed, moved and released: no reset.
    QTest::mousePress(&popup, Qt::LeftButton, {}, QPoint(5, 5));
    // A move event has no button of its own; the held left button is passed in the second
    // argument, which makes this a drag. sendEvent() delivers it before the release follows.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), popup.mapToGlobal(QPointF(20, 20)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&popup, &move);
    QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(popup.video()->isZooming());
}

void TestVideoPopup::ptzAndColourReachDevice()
{
    LUPreviewVideoForEmap popup(channelNo(1));
    LUVideoControlBar *bar = popup.controlBar();
    bar->ptzPresetCtrl(0, 91);
    const QJsonObject ptz = m_devsim.command({{"cmd", "ptz"}, {"device", "dvr8"}, {"channel", 1}});
    // Preset 0 of the bar arrives as 1: the device's numbers are one higher.
    QCOMPARE(ptz.value(QStringLiteral("presets")).toArray(), QJsonArray({1}));
    // The PTZ page is built when first opened, its requests wired to the
    // channel's device.
    QVERIFY(!bar->ptzPanel());
    bar->openPtzPanel();
    QVERIFY(bar->ptzDialog()->isVisible());
    QVERIFY(bar->ptzPanel());
    // Emitting the panel's signal tests the wiring without a click. Index 1 becomes preset 2, and
    // the emulator still holds the 1 from above.
    emit bar->ptzPanel()->ptzPresetCtrlReq(1, 91);
    QCOMPARE(m_devsim.command({{"cmd", "ptz"}, {"device", "dvr8"}, {"channel", 1}})
                 .value(QStringLiteral("presets"))
                 .toArray(),
             QJsonArray({1, 2}));
    bar->ptzDialog()->hide();
    bar->ptzCruiseCtrl(0, 0);
    QVERIFY(m_devsim.command({{"cmd", "ptz"}, {"device", "dvr8"}, {"channel", 1}})
                .value(QStringLiteral("cruising"))
                .toBool());

    PreviewRgbPanel *panel = bar->colourPanel();
    bar->loadColourValues();
    QList<int> asked;
    for (int row = 0; row < PreviewRgbPanel::RowCount; ++row)
        asked << panel->slider(PreviewRgbPanel::Row(row))->maximum() / 2 + row;
    panel->setValues(quint8(asked[0]), quint8(asked[1]), quint8(asked[2]), quint8(asked[3]),
                     quint8(asked[4]), 0);
    bar->doRgbRefresh();
    // Zeroing the panel makes sure that the values compared below were read back from the device
    // and are not the ones still set here.
    panel->setValues(0, 0, 0, 0, 0, 0);
    bar->loadColourValues();
    quint8 c = 0, b = 0, ct = 0, s = 0, sh = 0;
    panel->values(c, b, ct, s, sh);
    QCOMPARE(QList<int>({c, b, ct, s, sh}), asked);
}

// Each row asks for pattern 5 and names the number the emulator should report, together with the
// device kind that decides it.
void TestVideoPopup::patternNumberByDeviceKind_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sent");
    QTest::newRow("recorder of kind 0: the panel's number") << "dvr8" << 0 << 5;
    QTest::newRow("recorder of kind 3: always 1") << "nvr4" << 3 << 1;
}

void TestVideoPopup::patternNumberByDeviceKind()
{
    QFETCH(QString, device);
    QFETCH(int, kind);
    QFETCH(int, sent);
    // init() has already added dvr8. Any other recorder gets its rows here, and the models are
    // made again to pick them up.
    if (device != QLatin1String("dvr8")) {
        const qint64 id = addDevice(device, QStringLiteral("127.0.0.1"), m_devsim.port(device), 4);
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, id});
        const qint64 node = addGroupDevice(addGroup(QStringLiteral("Other"), 1), id, device, 0);
        addChannel(node, QStringLiteral("n0"), 0, 0);
        startModels();
    }
    // Looked up only now, as startModels() may just have replaced the items. The owner is tested
    // for null before its name is read.
    LUGroupChannel *channel = nullptr;
    for (LUGroup *group : Service::getGroupsModel()->groups())
        for (LUGroupDevice *node : group->groupDevices())
            if (node->channels().size() > 0 && node->channels().first()->ownerDevice() &&
                node->channels().first()->ownerDevice()->Name == device)
                channel = node->channels().first();
    QVERIFY(channel);
    LUDevice *owner = channel->ownerDevice();
    QTRY_COMPARE_WITH_TIMEOUT(owner->getLoginState(), int(LUDevice::Online), 15000);
    // Checks the table's assumption first, so that a wrong device kind is not mistaken for a wrong
    // pattern number.
    QCOMPARE(int(owner->deviceType), kind);
    LUPreviewVideoForEmap popup(channel);
    popup.controlBar()->ptzCruiseCtrl(0, 5);
    const QJsonObject ptz = m_devsim.command(
        {{"cmd", "ptz"}, {"device", device}, {"channel", int(channel->NO)}});
    QVERIFY(ptz.value(QStringLiteral("cruising")).toBool());
    QCOMPARE(ptz.value(QStringLiteral("pattern")).toInt(), sent);
}

void TestVideoPopup::colourPanelBesideWindow()
{
    auto *content = new LUPreviewVideoForEmap(channelNo(0));
    Dialog_Base window(content, QStringLiteral("popup"));
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    window.adjustSize();
    // Puts the window against the right edge, leaving no room beside it there. On a desktop 800
    // wide, a window of 400 goes to x 799 - 400 = 399.
    window.move(screen.right() - window.width(), 100);
    window.show();
    content->controlBar()->showRgbPanel();
    PreviewRgbPanel *panel = content->controlBar()->colourPanel();
    QVERIFY(panel->isVisible());
    // Left of the popup, its right edge at the popup's left edge (the
    // offscreen platform may shift a framed window by its frame).
    QVERIFY2(qAbs(panel->x() - (window.x() - 230)) <= 2 && qAbs(panel->y() - window.y()) <= 2,
             qPrintable(QStringLiteral("panel at %1,%2, window at %3,%4")
                            .arg(panel->x()).arg(panel->y()).arg(window.x()).arg(window.y())));
    panel->hide();
}

OCELLUS_TEST_MAIN(TestVideoPopup)
#include "tst_videopopup.moc"
