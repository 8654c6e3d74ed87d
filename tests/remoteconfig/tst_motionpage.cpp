// The motion detection page and its zone editor against emulated
// recorders: grid cells and areas edited with the mouse reach the device's
// records in their own bytes only, the zone is painted over the picture
// through the draw callback, and refusals keep every edit.
#include "remoteconfigfixture.h"
#include "support/hangguard.h"
#include "support/testhome.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "device/deviceblocks.h"
#include "remoteconfig/alarm/motionpage.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/rubberwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include "dodiv/dodivalarms.h"

#include <QCheckBox>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <cstring>
#include <functional>
#include <iterator>

using namespace RemoteConfigTest;

namespace {

// Index of the motion page in the window. The page button, the page itself, shownIndex and
// previewRunning are all looked up with it, so it has to match the window's own numbering.
constexpr int Motion = 15;

// Collects the parts a widget paints.
class PaintSpy : public QObject
{
public:
    // The destructor uses the widget pointer again, so the spy has to go before the widget does.
    // The tests declare it after the dialog in the same scope, which gives that order.
    PaintSpy(QWidget *widget, QRegion *painted) : m_widget(widget), m_painted(painted)
    {
        widget->installEventFilter(this);
    }
    ~PaintSpy() override { m_widget->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Regions add up over paint events until the test assigns an empty region, because one
        // change may be painted in more than one event.
        if (watched == m_widget && event->type() == QEvent::Paint)
            *m_painted += static_cast<QPaintEvent *>(event)->region();
        // False passes the event on, so the watched widget still paints as usual.
        return false;
    }

private:
    QWidget *m_widget;
    QRegion *m_painted;
};

} // namespace

// Four emulated devices are logged in once and shared by the tests. A typical test plants records,
// opens the page in a fresh dialog, edits through the mouse or the widgets, saves, and reads the
// records back from the emulator. Qt Test runs initTestCase first, cleanup after each test and
// cleanupTestCase last, so a new test that changes more device state than cleanup puts back must
// undo it itself.
class TestMotionPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void gridClickSavesCell();
    void gridPainting();
    void gridDragPaintsAsWhole();
    void dragRepaintsChangedPart();
    void dragShownByNextPicture();
    void areasDrawnDraggedAndDeleted();
    void channelBox40ClearsItsBit();
    void outputTimeCodedWithFlag21();
    void copyKeepsChannelBytes();
    void refusalKeepsEdits();
    void failedQueryRefusesSave();
    void networkRecorderChannelRules();
    void previewFollowsPage();
    void previewStartsAgainAfterAnOutage();
    void plantedOversizedGridKept();
    void defaultsOfferSave();

private:
    QList<QByteArray> records(const QString &device);
    void plant(const QString &device, const QList<QByteArray> &elements);
    MotionRecord plantGrid(const QString &device, int rows, int columns, quint8 zoneBytes);
    MotionPage *open(RemoteConfigDialogBase &dialog);
    MotionPage *openStill(RemoteConfigDialogBase &dialog);
    void save(RemoteConfigDialogBase &dialog, bool expectOk = true);

    DevsimFixture m_devsim;
    // Logged-in devices by fleet name. Dialogs get plain pointers from here, so they have to be
    // gone before cleanupTestCase clears the map.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestMotionPage::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // The tests rely on the differences: "dvr" opens with 12 x 15 cells, "dvr44" with 36 x 44
    // cells and has channels above 32, "dvra" is the one planted with areas and odd grid sizes,
    // and "nvr" is used for channel abilities, preview and outage.
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("dvr", "dvr", {{"channels", 16}, {"infoBytes", QJsonObject{{"169", 4}}}}),
         fleetDevice("dvr44", "dvr",
                     {{"channels", 40}, {"infoBytes", QJsonObject{{"221", 1}, {"169", 1}}}}),
         fleetDevice("dvra", "dvr", {{"channels", 4}, {"infoBytes", QJsonObject{{"221", 2}}}}),
         fleetDevice("nvr", "nvr", {{"channels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "dvr44", "dvra", "nvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // A login alone does not mean the recorder's channels are up. Index 3 is the last of its four,
    // and the tests choose among them.
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["nvr"]->channelConnectState(3) == LUDevice::ChannelConnected,
                             10000);
    // No user is there to answer a dialog, so the hook answers yes in place of its exec.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestMotionPage::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    // The devices hold sessions, so they are destroyed while the device library is still up;
    // DevCleanup comes last.
    m_devices.clear();
    DevCleanup();
}

// Runs after a failed test too, so refused writes, edition flags, planted records and reduced
// abilities do not reach the next test.
void TestMotionPage::cleanup()
{
    testsupport::closeToasts();
    Settings::instance()->clearEditionFlags();
    for (auto &[name, device] : m_devices) {
        // Write refusal is switched off for all four devices, though only one test turns it on,
        // for "dvr".
        QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", name},
                             {"id", DODIV_PARAM_MOTION}, {"on", false}}));
        // Restores defaults through the session directly, without the page under test. The memset
        // leaves the other categories at zero, so only the flagged one is asked for.
        DODivDefaultsRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.categories[3] = 1;
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        request.head = &r;
        QCOMPARE(DevSetParam(device->getSession(), &request), 0);
    }
    // Puts back the ability bits that networkRecorderChannelRules takes from channels 1 and 2.
    for (int ch = 0; ch < 4; ++ch)
        QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", ch},
                             {"abilities", 0xfff}}));
}

// Asks the emulator rather than the client, so a comparison sees what the device really stores.
// One array per channel comes back, channel 1 at index 0.
QList<QByteArray> TestMotionPage::records(const QString &device)
{
    const QJsonObject reply =
        m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_MOTION}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

// Replaces the whole list of motion records, so callers read all of them first, change one or more
// and hand the full list back. A failed check here ends only this helper; the calling test runs
// on, marked as failed.
void TestMotionPage::plant(const QString &device, const QList<QByteArray> &elements)
{
    QJsonArray list;
    for (const QByteArray &e : elements)
        list.append(QString::fromLatin1(e.toBase64()));
    QVERIFY(m_devsim.ok(
        {{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_MOTION}, {"elements", list}}));
}

// Channel 1's record with a grid of the size and every zone byte set;
// returns the record planted.
MotionRecord TestMotionPage::plantGrid(const QString &device, int rows, int columns,
                                       quint8 zoneBytes)
{
    QList<QByteArray> planted = records(device);
    MotionRecord r = recordFrom<MotionRecord>(planted.value(0));
    r.grid_rows = quint8(rows);
    r.grid_columns = quint8(columns);
    // These bytes serve as the cell mask or, with a 200 x 200 grid, as a MotionAreas block; the
    // value is written without regard to which.
    std::memset(r.zone, zoneBytes, sizeof r.zone);
    planted[0] = recordBytes(r);
    plant(device, planted);
    return r;
}

// Goes through the page button as a user would. Null comes back when the button is missing or not
// available, or when the window did not switch to the page, so callers check the pointer before
// using it.
MotionPage *TestMotionPage::open(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(Motion);
    if (!button || !window->buttonAvailable(Motion))
        return nullptr;
    button->click();
    return window->shownIndex() == Motion ? qobject_cast<MotionPage *>(window->page(Motion))
                                          : nullptr;
}

// The page with its preview stopped: the editor paints itself, and only
// the test calls the draw callback.
MotionPage *TestMotionPage::openStill(RemoteConfigDialogBase &dialog)
{
    MotionPage *p = open(dialog);
    // With the preview stopped no picture calls the draw callback in between, so the overlay's
    // drawn and redrawn counts change only through the test.
    if (p)
        p->stopPreview();
    return p;
}

// Waits for the save button, since an edit may enable it a little later, then clicks it. With
// expectOk false the status text is left unchecked, for a write the device is set to refuse.
void TestMotionPage::save(RemoteConfigDialogBase &dialog, bool expectOk)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    if (expectOk)
        QCOMPARE(window->statusLabel()->text(), saveSent(window->page(Motion)->pageName()));
}

void TestMotionPage::gridClickSavesCell()
{
    const QList<QByteArray> before = records("dvr");
    QCOMPARE(before.size(), 16);
    {
        // The dialog lives in its own block so that it is closed before the records are read back
        // and a second dialog is opened.
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        MotionPage *p = open(dialog);
        QVERIFY(p);
        QCOMPARE(p->grid().rows, 12);
        QCOMPARE(p->grid().columns, 15);
        QVERIFY(p->findChild<QCheckBox *>("ch16")->isVisibleTo(p));
        QVERIFY(!p->findChild<QCheckBox *>("ch17")->isVisibleTo(p));
        RemoteSetWidget *window = dialog.remoteSetWidget();
        QVERIFY(!window->saveButton()->isEnabled());
        // One click on the grid's second row, third column: the cell alone
        // is an edit.
        RubberWidget *zone = p->zoneEditor();
        // With 15 x 12 cells on a 375 x 300 editor a cell is 25 pixels square. The point (55, 30)
        // falls in column 2, row 1, which is cell 1 * 15 + 2 = 17.
        QTest::mouseClick(zone, Qt::LeftButton, {}, QPoint(2 * 25 + 5, 25 + 5));
        QVERIFY(zone->zone(15 + 2));
        save(dialog);
    }
    const QList<QByteArray> after = records("dvr");
    MotionRecord expected = recordFrom<MotionRecord>(before.at(0));
    // Cells are stored one bit each, lowest bit first: cell 17 is bit 1 of byte 2, so that byte
    // gains 0x02 and the rest of the record must stay as it was.
    expected.grid_mask[17 / 8] |= 1u << (17 % 8);
    QCOMPARE(after.at(0).toHex(), recordBytes(expected).toHex());
    // Saving channel 1 must leave the other fifteen records untouched.
    for (int ch = 1; ch < 16; ++ch)
        QCOMPARE(after.at(ch), before.at(ch));
    RemoteConfigDialogBase again(m_devices["dvr"].get());
    again.show();
    MotionPage *p = open(again);
    QVERIFY(p);
    // A fresh dialog reads the record from the device again, so this checks the way from stored
    // bit to cell. Cell 16 shows that the bit did not land one place off.
    QVERIFY(p->zoneEditor()->zone(17));
    QVERIFY(!p->zoneEditor()->zone(16));
}

void TestMotionPage::gridPainting()
{
    RemoteConfigDialogBase dialog(m_devices["dvr44"].get());
    dialog.show();
    MotionPage *p = open(dialog);
    QVERIFY(p);
    QCOMPARE(p->grid().columns, 44);
    QCOMPARE(p->grid().rows, 36);
    p->zoneEditor()->zoneMask.fill(0);
    p->zoneEditor()->zoneMask[0] = 1; // row 0, column 0
    // 704 / 44 and 576 / 36 are both 16, so cells are exact squares here and no rounding blurs the
    // expected positions.
    QImage image(704, 576, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        p->drawZoneGrid(&painter, 704, 576);
    }
    const QRgb line = 0xFF49936D;
    // Lines every 16 pixels up to 688, none on the right edge.
    QCOMPARE(image.pixel(16, 300), line);
    // Column 43, the last, starts at 43 * 16 = 688. Row 300 lies between the horizontal lines at
    // 288 and 304, so only vertical lines can colour these samples.
    QCOMPARE(image.pixel(688, 300), line);
    QCOMPARE(image.pixel(703, 300), QColor(Qt::black).rgb());
    QCOMPARE(image.pixel(20, 300), QColor(Qt::black).rgb());
    // The set cell is translucent red over the picture; its neighbour not.
    const QColor filled = image.pixelColor(8, 8);
    // The exact strength of the blend is left open: over black, enough red and no green or blue is
    // all that is asked.
    QVERIFY2(filled.red() > 40 && filled.green() == 0 && filled.blue() == 0,
             qPrintable(filled.name()));
    QCOMPARE(image.pixel(24, 8), QColor(Qt::black).rgb());
}

// The zone painted over a picture whose colour changes across it, so
// that a blend shows everywhere.
QImage zonePainted(MotionPage *p, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(0, 200, 40));
    ground.setColorAt(1, QColor(250, 30, 220));
    painter.fillRect(image.rect(), ground);
    p->drawZoneGrid(&painter, size.width(), size.height());
    return image;
}

void TestMotionPage::gridDragPaintsAsWhole()
{
    RemoteConfigDialogBase dialog(m_devices["dvr44"].get());
    dialog.show();
    MotionPage *p = openStill(dialog);
    QVERIFY(p);
    RubberWidget *zone = p->zoneEditor();
    const QSize size = zone->size();
    QCOMPARE(size, QSize(375, 300));
    // Set and clear cells on both sides of the drag's edges.
    for (size_t i = 0; i < zone->zoneMask.size(); ++i)
        zone->zoneMask[i] = quint8(0x5a ^ i);
    // The first paint at this size draws the overlay whole. Taking the count after it means that a
    // later rise can only come from the drag.
    zonePainted(p, size);
    const int drawn = p->overlay().drawn();

    // Each move's picture is painted from the overlay drawn in parts; the
    // same cells drawn whole must give the same pixels.
    const QPoint moves[] = {{40, 30},  {90, 30},  {90, 120}, {20, 200}, {374, 299},
                            {-30, -5}, {200, 10}, {61, 61},  {61, 61},  {400, 150}};
    QTest::mousePress(zone, Qt::LeftButton, {}, QPoint(60, 60));
    QList<RubberWidget::Mask> masks;
    QList<QImage> painted;
    for (const QPoint &to : moves) {
        QTest::mouseMove(zone, to);
        // Mask and picture are kept as a pair for each move, because the whole drawing below needs
        // the very cells that the partial drawing showed.
        masks << zone->zoneMask;
        painted << zonePainted(p, size);
    }
    QTest::mouseRelease(zone, Qt::LeftButton, {}, moves[std::size(moves) - 1]);
    // drawn counts whole drawings and redrawn partial ones: the drag must have used only the
    // second kind.
    QCOMPARE(p->overlay().drawn(), drawn);
    QVERIFY(p->overlay().redrawn() > 0);
    for (qsizetype i = 0; i < masks.size(); ++i) {
        zone->zoneMask = masks.at(i);
        // A paint at another size has the next one draw the overlay whole.
        zonePainted(p, size - QSize(1, 1));
        // Read after the paint at the smaller size, which is itself a whole drawing, so the rise
        // of one belongs to the paint that is compared.
        const int before = p->overlay().drawn();
        const QImage whole = zonePainted(p, size);
        QCOMPARE(p->overlay().drawn(), before + 1);
        QVERIFY2(whole == painted.at(i), qPrintable(QStringLiteral("move %1").arg(i + 1)));
    }
}

void TestMotionPage::dragRepaintsChangedPart()
{
    // Without a preview the editor paints itself: what it is asked to
    // paint shows in its paint events.
    QRegion asked;
    // Empties the region, makes the move and lets the event loop run until a paint arrives. False
    // means that none came in time, so it cannot be used alone to show that a move paints nothing.
    const auto askedAfter = [&asked](const std::function<void()> &move) {
        asked = QRegion();
        move();
        return QTest::qWaitFor([&asked] { return !asked.isEmpty(); }, DeviceHangMs);
    };
    {
        RemoteConfigDialogBase dialog(m_devices["dvr44"].get());
        dialog.show();
        MotionPage *p = openStill(dialog);
        QVERIFY(p);
        RubberWidget *zone = p->zoneEditor();
        PaintSpy spy(zone, &asked);
        // Cleared, all the editor shows is painted again.
        asked = QRegion();
        p->findChild<QPushButton *>("zoneSecond")->click();
        // Only the visible region can be expected, since Qt sends no paint for covered or clipped
        // parts.
        QTRY_VERIFY((zone->visibleRegion() - asked).isEmpty());
        // 44 x 36 cells of 375 x 300: columns at 0, 8, 17, 25, 34; rows at
        // 0, 8, 16, 25; each cell filled 8 x 8.
        QTest::mousePress(zone, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(askedAfter([zone] { QTest::mouseMove(zone, QPoint(30, 4)); }));
        // x = 30 is in column 3, which starts at 25 and is filled to 33; row 0 is filled to 8. The
        // changed cells thus span 33 x 8.
        QCOMPARE(asked.boundingRect(), QRect(0, 0, 33, 8));
        QVERIFY(askedAfter([zone] { QTest::mouseMove(zone, QPoint(30, 20)); }));
        // y = 20 is in row 2. Row 0 was set already, so only rows 1 and 2 are new, from y = 8 to
        // 16 + 8 = 24.
        QCOMPARE(asked.boundingRect(), QRect(0, 8, 33, 16));
        // A move that changes no cell asks for nothing: the next one's
        // part alone is painted.
        QVERIFY(askedAfter([zone] {
            QTest::mouseMove(zone, QPoint(31, 21));
            QTest::mouseMove(zone, QPoint(4, 20));
        }));
        // Back in column 0, columns 1 to 3 are given up over rows 0 to 2: x from 8 to 33 and y
        // from 0 to 24.
        QCOMPARE(asked.boundingRect(), QRect(8, 0, 25, 24));
        QTest::mouseRelease(zone, Qt::LeftButton, {}, QPoint(4, 20));
    }
    // The area form: the band's old and new outlines, not its inside.
    plantGrid("dvra", 200, 200, 0);
    RemoteConfigDialogBase dialog(m_devices["dvra"].get());
    dialog.show();
    MotionPage *p = openStill(dialog);
    QVERIFY(p);
    QVERIFY(p->grid().fourAreas());
    RubberWidget *zone = p->zoneEditor();
    PaintSpy spy(zone, &asked);
    QTest::mousePress(zone, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(askedAfter([zone] { QTest::mouseMove(zone, QPoint(120, 100)); }));
    QVERIFY(askedAfter([zone] { QTest::mouseMove(zone, QPoint(160, 60)); }));
    // The old band spans (20, 20) to (120, 100), the new one (20, 20) to (160, 60). (120, 100) and
    // (70, 100) lie on the old outline alone and must be painted to wipe it; (160, 40) lies on the
    // new one alone.
    for (const QPoint &edge : {QPoint(120, 60), QPoint(120, 100), QPoint(70, 100), QPoint(160, 40),
                               QPoint(20, 40), QPoint(70, 20)})
        QVERIFY2(asked.contains(edge),
                 qPrintable(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y())));
    // (70, 50) is inside both bands and (100, 80) inside the old one only, so neither needs paint.
    QVERIFY(!asked.contains(QPoint(70, 50)));
    QVERIFY(!asked.contains(QPoint(100, 80)));
    QTest::mouseRelease(zone, Qt::LeftButton, {}, QPoint(160, 60));
}

void TestMotionPage::dragShownByNextPicture()
{
    // While the preview plays, its picture covers the editor and the page
    // asks the editor for no paint: a move's cells must reach the overlay
    // with the next picture.
    RemoteConfigDialogBase dialog(m_devices["dvr44"].get());
    dialog.show();
    MotionPage *p = open(dialog);
    QVERIFY(p);
    QVERIFY(p->preview().running());
    // Waits for the first picture, which draws the overlay whole; the drag is judged by partial
    // redraws after it.
    QTRY_VERIFY_WITH_TIMEOUT(p->overlay().drawn() > 0, 15000);
    RubberWidget *zone = p->zoneEditor();
    zone->zoneMask.fill(0);
    const int redrawn = p->overlay().redrawn();
    QTest::mousePress(zone, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseMove(zone, QPoint(60, 40));
    // No paint is called by the test here, so only a picture of the running preview can raise the
    // count.
    QTRY_VERIFY_WITH_TIMEOUT(p->overlay().redrawn() > redrawn, 15000);
    QTest::mouseRelease(zone, Qt::LeftButton, {}, QPoint(60, 40));
    QVERIFY(zone->zone(0));
}

void TestMotionPage::areasDrawnDraggedAndDeleted()
{
    QList<QByteArray> planted = records("dvra");
    QCOMPARE(planted.size(), 4);
    MotionRecord r = recordFrom<MotionRecord>(planted.at(0));
    r.grid_rows = 200;
    r.grid_columns = 200;
    MotionAreas areas;
    std::memset(&areas, 0, sizeof areas);
    areas.present[0] = 1;
    // The rectangle is x, y, width and height on a 704 x 576 scale, whatever the editor's size:
    // 352 * 375 / 704 = 187.5 is drawn at 188, and 176 becomes 93.75, drawn as 94.
    areas.rect[0][0] = 352;
    areas.rect[0][1] = 288;
    areas.rect[0][2] = 176;
    areas.rect[0][3] = 144;
    areas.sensitivity[0] = 3;
    // Copied as bytes, since the areas share the record's zone bytes with the cell mask.
    std::memcpy(r.zone, &areas, sizeof areas);
    planted[0] = recordBytes(r);
    plant("dvra", planted);
    {
        RemoteConfigDialogBase dialog(m_devices["dvra"].get());
        dialog.show();
        MotionPage *p = open(dialog);
        QVERIFY(p);
        QVERIFY(p->grid().fourAreas());
        QVERIFY(p->findChild<ComboBox *>("area1")->isVisibleTo(p));
        // In the area form each area has its own sensitivity, so the box for the whole channel is
        // hidden.
        QVERIFY(!p->findChild<ComboBox *>("sensitivity")->isVisibleTo(p));
        QCOMPARE(p->findChild<ComboBox *>("area1")->currentIndex(), 3);
        QCOMPARE(p->findChild<QPushButton *>("zoneFirst")->text(), text(1629));

        QImage image(375, 300, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            p->drawZoneGrid(&painter, 375, 300);
        }
        // (352, 288, 176, 144) is drawn at (188, 150), 94 x 75, in blue.
        QCOMPARE(image.pixel(188 + 40, 150), 0xFF0000FFu);
        QCOMPARE(image.pixel(188 + 94, 150 + 40), 0xFF0000FFu);
        QCOMPARE(image.pixel(188 + 40, 150 + 75), 0xFF0000FFu);
        QCOMPARE(image.pixel(188 + 40, 149), QColor(Qt::black).rgb());

        RubberWidget *zone = p->zoneEditor();
        RemoteSetWidget *window = dialog.remoteSetWidget();
        QVERIFY(!window->saveButton()->isEnabled());
        // A straight downward drag of 4 pixels already counts as a move.
        QTest::mousePress(zone, Qt::LeftButton, {}, QPoint(10, 10));
        // This short move comes first so that the drag starts with no sideways distance at all;
        // the next move then gives the area its size.
        QTest::mouseMove(zone, QPoint(10, 14));
        QTest::mouseMove(zone, QPoint(100, 80));
        QTest::mouseRelease(zone, Qt::LeftButton, {}, QPoint(100, 80));
        QTRY_VERIFY(window->saveButton()->isEnabled());
        // A click inside area 1 selects it (red); the first button deletes it.
        QTest::mouseClick(zone, Qt::LeftButton, {}, QPoint(200, 160));
        // (200, 160) lies inside area 1, which covers 188 to 282 by 150 to 225, and outside the
        // new area, which ends at (100, 80).
        QVERIFY(p->areaSelected(0));
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            p->drawZoneGrid(&painter, 375, 300);
        }
        QCOMPARE(image.pixel(188 + 40, 150), 0xFFFF0000u);
        // The top edge of the new area stays blue, so the selection colours one area only.
        QCOMPARE(image.pixel(50, 10), 0xFF0000FFu);
        p->findChild<QPushButton *>("zoneFirst")->click();
        save(dialog);
    }
    const MotionRecord after = recordFrom<MotionRecord>(records("dvra").at(0));
    MotionAreas stored;
    std::memcpy(&stored, after.zone, sizeof stored);
    // The new area took the second slot because the first was in use. Deleting the first
    // afterwards leaves the second where it is.
    QCOMPARE(int(stored.present[0]), 0);
    QCOMPARE(int(stored.present[1]), 1);
    QCOMPARE(stored.rect[0][0], qint16(0));
    // Editor pixels go back to the 704 x 576 scale with rounding: 10 * 704 / 375 = 18.8 gives 19,
    // the width 90 gives 168.96 and so 169, and the height 70 * 576 / 300 = 134.4 gives 134.
    QCOMPARE(stored.rect[1][0], qint16(19));
    QCOMPARE(stored.rect[1][1], qint16(19));
    QCOMPARE(stored.rect[1][2], qint16(169));
    QCOMPARE(stored.rect[1][3], qint16(134));
    // Deleting clears the presence mark and the rectangle but keeps the sensitivity that was
    // planted.
    QCOMPARE(int(stored.sensitivity[0]), 3);
    QCOMPARE(int(after.grid_rows), 200);
}

void TestMotionPage::channelBox40ClearsItsBit()
{
    QList<QByteArray> planted = records("dvr44");
    MotionRecord r = recordFrom<MotionRecord>(planted.at(0));
    r.record_high = 0xff; // channels 33 to 40
    planted[0] = recordBytes(r);
    plant("dvr44", planted);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr44"].get());
        dialog.show();
        MotionPage *p = open(dialog);
        QVERIFY(p);
        auto *box = p->findChild<CheckBox *>("ch40");
        QVERIFY(box->isChecked());
        QEvent enter(QEvent::Enter);
        // click() sends no Enter event, which a real pointer would bring before its click, so the
        // test sends one.
        QCoreApplication::sendEvent(box, &enter);
        box->click();
        save(dialog);
    }
    // Channel 40 is bit 40 - 33 = 7, so clearing it turns 0xff into 0x7f and leaves channels 33 to
    // 39 set.
    QCOMPARE(recordFrom<MotionRecord>(records("dvr44").at(0)).record_high, 0x7fu);
}

void TestMotionPage::outputTimeCodedWithFlag21()
{
    // Set before the dialog exists, so the page is built with the flag on; cleanup clears it.
    Settings::instance()->setEditionFlag(21, true);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        MotionPage *p = open(dialog);
        QVERIFY(p);
        auto *time = p->findChild<ComboBox *>("outputTime");
        QCOMPARE(time->count(), 4);
        QCOMPARE(time->itemText(2), text(1512));
        QCOMPARE(time->currentIndex(), 0);
        time->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
        // emits it for the page to see an edit.
        emit time->activated(2);
        save(dialog);
    }
    // The record holds a code and not the list position: entry 2 is stored as 5, and the second
    // dialog has to turn 5 back into entry 2.
    QCOMPARE(int(recordFrom<MotionRecord>(records("dvr").at(0)).output_time), 5);
    RemoteConfigDialogBase again(m_devices["dvr"].get());
    again.show();
    MotionPage *p = open(again);
    QVERIFY(p);
    QCOMPARE(p->findChild<ComboBox *>("outputTime")->currentIndex(), 2);
}

void TestMotionPage::copyKeepsChannelBytes()
{
    QList<QByteArray> planted = records("dvr");
    // Channels 1 to 3 get different values in the same fields, so a byte taken from the wrong
    // channel shows in the comparison.
    for (int ch = 0; ch < 3; ++ch) {
        MotionRecord r = recordFrom<MotionRecord>(planted.at(ch));
        std::memset(r.reserved0, 0x10 + ch, sizeof r.reserved0);
        r.grid_rows = quint8(20 + ch);
        r.grid_columns = quint8(30 + ch);
        r.sensitivity = quint8(ch);
        r.reserved274[0] = quint8(0x40 + ch);
        planted[ch] = recordBytes(r);
    }
    plant("dvr", planted);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        MotionPage *p = open(dialog);
        QVERIFY(p);
        p->findChild<QPushButton *>("copy")->click();
        CopyWidget *copy = p->copyDialog();
        QVERIFY(copy);
        // The shown channel is no target.
        QVERIFY(!copy->channelBoxes[0]->isEnabled());
        copy->channelBoxes[1]->setChecked(true);
        copy->channelBoxes[2]->setChecked(true);
        copy->okButton->click();
        save(dialog);
    }
    const QList<QByteArray> after = records("dvr");
    for (int ch = 1; ch < 3; ++ch) {
        // A target must equal channel 1's saved record except for bytes 0 to 7, 12 to 15 and 52 to
        // 53, which stay as planted for that target.
        QByteArray expected = after.at(0);
        expected.replace(0, 8, planted.at(ch).left(8));
        expected.replace(12, 4, planted.at(ch).mid(12, 4));
        expected.replace(52, 2, planted.at(ch).mid(52, 2));
        QCOMPARE(after.at(ch).toHex(), expected.toHex());
    }
    // Channel 4 was not ticked, so its record must be untouched.
    QCOMPARE(after.at(3), planted.at(3));
}

void TestMotionPage::refusalKeepsEdits()
{
    const QList<QByteArray> before = records("dvr");
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"},
                         {"id", DODIV_PARAM_MOTION}, {"on", true}}));
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    MotionPage *p = open(dialog);
    QVERIFY(p);
    auto *sensitivity = p->findChild<ComboBox *>("sensitivity");
    sensitivity->setCurrentIndex(6);
    emit sensitivity->activated(6);
    save(dialog, false);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // After a refusal the edit must still be on the page and open to another try, while the device
    // keeps its old records.
    QVERIFY(window->saveButton()->isEnabled());
    QCOMPARE(sensitivity->currentIndex(), 6);
    QCOMPARE(records("dvr"), before);
}

void TestMotionPage::failedQueryRefusesSave()
{
    // A page on its own has no device to ask, so the query fails with 1. It then disables itself
    // and refuses to save, so values that were never read cannot be written.
    MotionPage page;
    QCOMPARE(page.getParam(), 1);
    QVERIFY(!page.isEnabled());
    QCOMPARE(page.setParam(), 1);
}

void TestMotionPage::networkRecorderChannelRules()
{
    // Channel 3 cannot be chosen; channel 2 has no zone editing.
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 2},
                         {"abilities", 0xfff & ~0x80}}));
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 1},
                         {"abilities", 0xfff & ~0x100}}));
    LUDevice *nvr = m_devices["nvr"].get();
    // Reads the ability bits the client holds for a channel. The length check keeps the 4-byte
    // read inside the table; a record that is not there reads as 0.
    const auto abilities = [nvr](int ch) {
        const qsizetype at = qsizetype(ch) * LUDevice::ChannelRecordSize +
                             LUDevice::ChannelRecordCapabilityOffset;
        return at + 4 <= nvr->channelRecords.size() ? DeviceBlocks::u32(nvr->channelRecords, at)
                                                    : 0u;
    };
    // The client learns of the change some time after the emulator does. The dialog opens only
    // afterwards, so the page works with the new bits.
    QTRY_VERIFY_WITH_TIMEOUT(!(abilities(2) & 0x80) && !(abilities(1) & 0x100), 10000);
    RemoteConfigDialogBase dialog(nvr);
    dialog.show();
    MotionPage *p = open(dialog);
    QVERIFY(p);
    auto *channel = p->findChild<QComboBox *>("specialCombox");
    QTRY_COMPARE(channel->count(), 4);
    QCOMPARE(channel->currentIndex(), 0);
    channel->setCurrentIndex(2);
    // The refused choice falls back to the channel shown before, and a toast names the channel by
    // its number from one, 3 for index 2.
    QCOMPARE(channel->currentIndex(), 0);
    QTRY_VERIFY(testsupport::toasts().contains(text(1487) + "3 " + text(1754)));
    QVERIFY(!p->zoneEditor()->isHidden());
    channel->setCurrentIndex(1);
    QCOMPARE(channel->currentIndex(), 1);
    QVERIFY(p->zoneEditor()->isHidden());
    // Without zone editing there is nothing to show a picture for, so the preview stops along with
    // the hidden editor.
    QVERIFY(!p->preview().running());
    channel->setCurrentIndex(0);
    QVERIFY(!p->zoneEditor()->isHidden());
}

void TestMotionPage::previewFollowsPage()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    MotionPage *p = open(dialog);
    QVERIFY(p);
    QVERIFY(p->preview().running());
    QVERIFY(window->editState().previewRunning[Motion]);
    window->pageButton(16)->click();
    QCOMPARE(window->shownIndex(), 16);
    QTRY_VERIFY(!p->preview().running());
    // The window keeps the page object and shows it again, so coming back must restart the preview
    // on the same page.
    QVERIFY(open(dialog) == p);
    QVERIFY(p->preview().running());
}

// A lost session stops the preview (it would hold its last picture), and
// the device's return starts it again.
void TestMotionPage::previewStartsAgainAfterAnOutage()
{
    LUDevice *nvr = m_devices["nvr"].get();
    RemoteConfigDialogBase dialog(nvr);
    dialog.show();
    MotionPage *p = open(dialog);
    QVERIFY(p);
    QVERIFY(p->preview().running());
    // The preview as each change of the login is told, connected after the
    // window, which has followed the change by then.
    QList<QPair<bool, bool>> seen;
    // Qt calls directly connected slots in the order of connection, so by the time this one runs
    // the window's earlier one has stopped or started the preview.
    const QMetaObject::Connection watch =
        connect(nvr, &LUDevice::loginSuccessful, this,
                [&](bool online) { seen.append({online, p->preview().running()}); });
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "nvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && seen.last().first, 30000);
    // The lambda refers to locals of this test, so it is disconnected before they go.
    disconnect(watch);
    QCOMPARE(seen.first(), qMakePair(false, false));
    QCOMPARE(seen.last(), qMakePair(true, true));
    QVERIFY(dialog.remoteSetWidget()->editState().previewRunning[Motion]);
}

void TestMotionPage::plantedOversizedGridKept()
{
    // 50 x 50 cells do not fit the 200-byte mask: the mask goes back as
    // read, the other edits are written.
    const MotionRecord r = plantGrid("dvra", 50, 50, 0xa5);
    {
        RemoteConfigDialogBase dialog(m_devices["dvra"].get());
        dialog.show();
        MotionPage *p = open(dialog);
        QVERIFY(p);
        QVERIFY(!p->grid().fits());
        QVERIFY(!p->zoneEditor()->isEnabled());
        // The button that clears the zone must do nothing here, or the planted 0xa5 bytes would be
        // lost in the save.
        p->findChild<QPushButton *>("zoneSecond")->click();
        auto *sensitivity = p->findChild<ComboBox *>("sensitivity");
        sensitivity->setCurrentIndex(5);
        emit sensitivity->activated(5);
        save(dialog);
    }
    // Only the sensitivity may differ from the planted record; grid size and mask bytes have to
    // come back exactly.
    MotionRecord expected = r;
    expected.sensitivity = 5;
    QCOMPARE(records("dvra").at(0).toHex(), recordBytes(expected).toHex());
}

void TestMotionPage::defaultsOfferSave()
{
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    MotionPage *p = open(dialog);
    QVERIFY(p);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QVERIFY(!window->saveButton()->isEnabled());
    QCOMPARE(p->getDefaultParam(), 0);
    // Loading the defaults counts as an edit by itself: no field was touched, yet the page now
    // offers to save.
    QTRY_VERIFY(window->saveButton()->isEnabled());
}

OCELLUS_TEST_MAIN(TestMotionPage)
#include "tst_motionpage.moc"
