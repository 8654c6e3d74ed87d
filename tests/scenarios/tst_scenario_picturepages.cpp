// Shapes over the moving picture in the composed client against the demo
// fleet: a privacy zone drawn over the NVR's channel and found again; a
// camera's region of interest dragged, its level set and kept, an untouched
// region surviving three saves byte for byte; the image page's flip
// written at once and a slider only on Save.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/configrecords.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/rubberwidget.h"
#include "remoteconfig/framework/slider.h"
#include "remoteconfig/display/privacyzonepage.h"
#include "remoteconfig/display/imagecontrol.h"
#include "remoteconfig/display/videoroi.h"
#include "widgets/dialog_base.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace ScenarioPages;

namespace {

// Each index goes to pressPage beside the type of the page expected there, so a change in the
// window's page order has to be followed here.
constexpr int PrivacyIndex = 2;
constexpr int ImageIndex = 35;
constexpr int RoiIndex = 44;

// The recorder's channel states arrived: the window offers the pages that
// need a capable channel only then.
bool channelsKnown(Widget_MainView *page, const QString &name)
{
    // Made for polling: a row not there yet, a row of another kind or one without a device gives
    // false, not a failure, and the caller asks again. Only channel 0 is looked at.
    const QModelIndex index = ScenarioClient::rowAt(page->tree(), {"Demo", name});
    auto *model = qobject_cast<LUGroupsModel *>(page->tree()->model());
    auto *row = model ? qobject_cast<LUGroupDevice *>(model->itemFromIndex(index)) : nullptr;
    return row && row->device() &&
           row->device()->channelConnectState(0) == LUDevice::ChannelConnected;
}

// The operator's drag over a preview: press, moves in steps, release.
void drag(QWidget *area, QPoint from, QPoint to)
{
    // The steps are fractions of the whole way, so the last move lands exactly on the end point.
    // From (100, 80) to (320, 240) the way is (220, 160): the first move is at (144, 112), the
    // fifth at (320, 240).
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 5; ++i) {
        const QPoint at = from + (to - from) * i / 5;
        // A move has no button that caused it, so the left one is named only among the buttons
        // held down; that is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &move);
    }
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
}

// A picture of the preview with its shapes, for the operator's eye.
void keepShot(QWidget *widget, const QString &name)
{
    // The folder lies under the directory the test is started from, and a later run writes over
    // the pictures of the same name.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("scenario-shots"));
    QDir().mkpath(folder);
    widget->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// One client and one fleet serve all test functions, which Qt Test runs in the order of their
// declaration. What one function saves on a device is still there for the next.
class TestScenarioPicturePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after each test function, while cleanupTestCase runs once after the last.
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void privacyZoneDrawnAndKept();
    void regionOfInterestKept();
    void imageFlipAtOnceSliderOnSave();

private:
    // Null until the client has a live view page, so initTestCase polls it before anything uses
    // it.
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    // Shows the dialog before the handler works on it, as the handlers send mouse events and take
    // pictures of its widgets. The handler's result is passed on as the dialog's. Everything is
    // captured by reference, so this counts on the handler having run by the time the call
    // returns.
    bool openRemoteConfig(const QString &device, ScenarioClient::DialogHandler handler)
    {
        return m_client.openRemoteConfig(device, [&](Dialog_Base *dialog) {
            dialog->show();
            return handler(dialog);
        });
    }
    QList<QByteArray> elements(const QString &device, int id);

    ScenarioClient m_client;
};

void TestScenarioPicturePages::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    // The live view comes first because the waits below read the states of the devices from its
    // tree.
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), Nvr), OnlineTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), Camera), OnlineTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(channelsKnown(livePage(), Nvr), OnlineTimeoutMs);
}

// Reads a parameter from the fleet's device, past the client, so a check sees what was stored and
// not what a page believes. The elements come as base64 text; a reply without them gives an empty
// list.
QList<QByteArray> TestScenarioPicturePages::elements(const QString &device, int id)
{
    const QJsonObject reply =
        m_client.fleet().command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

void TestScenarioPicturePages::privacyZoneDrawnAndKept()
{
    // QVERIFY returns without a value and so cannot stand in a handler that returns an int. The
    // handlers note what they saw in locals like this one, and the checks follow once the dialog
    // is closed.
    bool moving = false;
    QVERIFY(openRemoteConfig(Nvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<PrivacyZonePage>(window, PrivacyIndex);
        if (!page || !page->previewing())
            return int(RESULT_CANCEL);
        moving = ScenarioClient::pictureMoves(page->previewArea(), 30000);
        QTest::mouseClick(page->maskingSwitch(), Qt::LeftButton);
        drag(page->previewArea(), {100, 80}, {320, 240});
        keepShot(page->previewArea(), QStringLiteral("privacy-drawn"));
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    QVERIFY(moving);
    PrivacyZoneRecord stored;
    std::memcpy(&stored, elements(Nvr, DODIV_PARAM_PRIVACY_ZONES).value(0).constData(),
                sizeof stored);
    QCOMPARE(stored.zones[0].enabled, 1u);
    // The drag is scaled by 704/550 in whole numbers: its start at x 100 becomes 128, and its
    // width, 320 - 100 = 220, becomes 281, the fraction of 281.6 dropped.
    QCOMPARE(stored.zones[0].left, 100 * 704 / 550);
    QCOMPARE(stored.zones[0].width, 220 * 704 / 550);
    int zones = 0;
    bool previewing = false;
    QVERIFY(openRemoteConfig(Nvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<PrivacyZonePage>(window, PrivacyIndex);
        if (!page)
            return int(RESULT_CANCEL);
        // Nothing is drawn or saved this time, so the zone counted here can only have come from
        // the device.
        zones = int(page->zones().size());
        // Without a preview the wait of up to 30 seconds for a moving picture is skipped.
        previewing = page->previewing() && ScenarioClient::pictureMoves(page->previewArea(), 30000);
        keepShot(page->previewArea(), QStringLiteral("privacy-reopened"));
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(zones, 1);
    QVERIFY(previewing);
}

void TestScenarioPicturePages::regionOfInterestKept()
{
    QRect drawn;
    bool moving = false;
    QVERIFY(openRemoteConfig(Camera, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<VideoRoi>(window, RoiIndex);
        if (!page || !page->previewing())
            return int(RESULT_CANCEL);
        moving = ScenarioClient::pictureMoves(page->previewArea(), 30000);
        // The region is picked before the drag, so that the rectangle and the level belong to the
        // entry that is picked again after reopening.
        page->regionList()->setCurrentIndex(2);
        drag(page->previewArea(), {200, 60}, {300, 160});
        page->levelList()->setFocus();
        page->levelList()->setCurrentIndex(4);
        // setCurrentIndex from code does not emit activated, which a combo box keeps for a choice
        // by the user, so the signal is sent by hand.
        emit page->levelList()->activated(4);
        // Taken while the page still exists, as the measure for every reopening below.
        drawn = page->rect();
        keepShot(page->previewArea(), QStringLiteral("roi-drawn"));
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    QVERIFY(moving);
    QVERIFY(drawn.isValid());
    // The bytes after the one save that changed something; each later save is compared with these.
    const QList<QByteArray> afterFirst = elements(Camera, DODIV_PARAM_ROI);
    // Reopened: as left; two more saves leave every byte as it was.
    for (int round = 0; round < 3; ++round) {
        QRect shown;
        int level = -1;
        QVERIFY(openRemoteConfig(Camera, [&](Dialog_Base *dialog) {
            auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
            auto *page = pressPage<VideoRoi>(window, RoiIndex);
            if (!page)
                return int(RESULT_CANCEL);
            page->regionList()->setCurrentIndex(2);
            shown = page->rect();
            level = page->levelList()->currentIndex();
            // Saves with nothing edited, through the page itself and not the window's save; 0 is
            // success.
            return page->setParam() == 0 ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
        }));
        QCOMPARE(level, 4);
        // The rectangle may be off by one pixel, but always against the one first drawn, so small
        // shifts cannot add up from round to round. The stored bytes get no such tolerance.
        QVERIFY(qAbs(shown.left() - drawn.left()) <= 1 && qAbs(shown.width() - drawn.width()) <= 1);
        QCOMPARE(elements(Camera, DODIV_PARAM_ROI), afterFirst);
    }
}

void TestScenarioPicturePages::imageFlipAtOnceSliderOnSave()
{
    // Asks the fleet anew at each call, so the same expression gives the record before, during and
    // after the dialog.
    const auto channel0 = [&] {
        ImageControlRecord r;
        std::memcpy(&r, elements(Nvr, DODIV_PARAM_IMAGE_CONTROL).value(0).constData(), sizeof r);
        return r;
    };
    // Read before the dialog opens, to have the red gain as it was before the slider moves.
    const ImageControlRecord before = channel0();
    bool flipAtOnce = false;
    bool moving = false;
    bool sliderWaited = false;
    QVERIFY(openRemoteConfig(Nvr, [&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressPage<ImageControl>(window, ImageIndex);
        if (!page || !page->previewing())
            return int(RESULT_CANCEL);
        moving = ScenarioClient::pictureMoves(page->previewArea(), 30000);
        QTest::mouseClick(page->lensFlip(), Qt::LeftButton);
        // Read while the dialog is open and before anything was saved, so a 1 here can only come
        // from the click's own write.
        flipAtOnce = channel0().lens_flip == 1;
        // White balance on manual shows the gains; the red gain waits.
        page->selector(ImageControl::WhiteBalance)->setCurrentIndex(1);
        Slider *red = page->optionalSlider(ImageControl::Red);
        // Stands in for the pointer coming onto the slider, as it would before an operator moves
        // it; sendEvent delivers it before the value is set.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(red, &enter);
        red->setValue(200);
        // The device must still hold the old gain although the slider shows 200. This tells
        // waiting from writing only while the stored gain starts at another value than 200.
        sliderWaited = channel0().red_level == before.red_level;
        keepShot(page, QStringLiteral("image-control"));
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    QVERIFY(moving);
    QVERIFY(flipAtOnce);
    QVERIFY(sliderWaited);
    // QCOMPARE needs both sides of one type, hence the casts. Here the save is done, so the value
    // that had to wait above must have arrived.
    QCOMPARE(int(channel0().red_level), 200);
    QCOMPARE(int(channel0().wb_mode), 1);
}

OCELLUS_SCENARIO_MAIN(TestScenarioPicturePages)
#include "tst_scenario_picturepages.moc"
