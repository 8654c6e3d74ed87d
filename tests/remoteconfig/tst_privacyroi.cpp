// The privacy zone page: zones drawn with the mouse over the channel's
// preview reach the device's 704 x 576 record, untouched records go back
// byte for byte, and the channel list, copy and preview follow the
// device's channels.
#include "support/testhome.h"
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/previewoverlay.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/rubberwidget.h"
#include "remoteconfig/display/privacyzonepage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/display/videoroi.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/model_msghelper.h"

#include "dodiv/dodivparams.h"

#include <QImage>
#include <QLabel>
#include <QJsonArray>
#include <QPainter>
#include <QRegion>
#include <QTest>

#include <cstring>
#include <functional>

using namespace RemoteConfigTest;

namespace {

// Drives the privacy zone page and the region page with synthetic mouse events against an emulated
// recorder, camera and hybrid, then reads the stored records back through the emulator to see what
// a save really wrote. Painting is checked by comparing the page's draw callback, which goes
// through a kept overlay, with the same shapes drawn directly. The devices are logged in once and
// shared, so cleanup() has to undo refusals, abilities and settings after each test. The tests
// named after the overlay use PreviewOverlay alone, without a page or a device.
constexpr int PrivacyPage = 2;

void mouseOnZone(QWidget *w, QEvent::Type type, QPoint at)
{
    // Qt reports a move with no button of its own; the held left button shows only in the button
    // state.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // By the time of a release the button is no longer held, so the state is empty then.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    // sendEvent() delivers at once, so the page has handled the event when this returns and the
    // tests can check without waiting.
    QCoreApplication::sendEvent(w, &e);
}

// One move straight to the end point, then a release there. The events go to the widget directly,
// so points outside it are delivered too, which the edge tests rely on.
void dragZone(QWidget *w, QPoint from, QPoint to)
{
    mouseOnZone(w, QEvent::MouseButtonPress, from);
    mouseOnZone(w, QEvent::MouseMove, to);
    mouseOnZone(w, QEvent::MouseButtonRelease, to);
}

// The zones painted one by one straight over the picture, with the
// rubber band (if any) last.
QImage zonesDrawnDirectly(const PrivacyZonePage &page, QRect band)
{
    // Same ground and size as in zonesPainted(), so any differing pixel comes from the zones.
    QImage image = testPicture(page.previewArea()->size());
    QPainter painter(&image);
    const QColor fill(255, 0, 0, 50);
    for (const PrivacyZonePage::MaskZone &z : page.zones()) {
        // Zones keep fractions of a pixel; the painted rectangle drops them, so a left edge of
        // 54.6875 is painted at 54.
        const QRect rect(int(z.left), int(z.top), int(z.width), int(z.height));
        // An unselected zone has neither pen nor brush, so drawRect() leaves nothing and only the
        // fill shows. For a selected one the outline runs one pixel past the fill on the right and
        // bottom, where its yellow stays unmixed.
        painter.setPen(z.selected ? QPen(QColor(255, 255, 0), 1.0) : QPen(Qt::NoPen));
        painter.drawRect(rect);
        painter.fillRect(rect, fill);
    }
    // The band comes as two corner points, and a QRect built from points includes both: 400 to 500
    // is 101 wide. One less gives the 100 that the drag covered.
    if (band.isValid())
        painter.fillRect(QRect(band.topLeft(), QSize(band.width() - 1, band.height() - 1)), fill);
    return image;
}

QImage zonesPainted(const PrivacyZonePage &page)
{
    QImage image = testPicture(page.previewArea()->size());
    QPainter painter(&image);
    // The page's own callback, so the kept overlay is part of what gets compared.
    page.drawZones(&painter);
    return image;
}

// Outlined translucent shapes with their numbers, as the pages draw them.
void drawShapes(QPainter &p, const QList<QRect> &shapes)
{
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        p.setPen(QPen(QColor(0, 0, 255), 1.0));
        p.setBrush(QColor(255, 0, 0, 60));
        p.drawRect(shapes.at(i));
        p.setPen(QColor(255, 255, 0));
        // The number follows from the place in the list. A test that removes a shape has to remove
        // the last one, or the numbers of the others change outside the redrawn part.
        p.drawText(shapes.at(i).topLeft() + QPoint(2, 12), QString::number(i + 1));
    }
}

QByteArray keyOf(const QList<QRect> &shapes)
{
    QByteArray key;
    // Position and size of each shape in list order go into the key, so an overlay asked to paint
    // with it can tell whether what it holds is still current.
    for (const QRect &r : shapes)
        PreviewOverlay::append(key, {r.x(), r.y(), r.width(), r.height()});
    return key;
}

// The overlay painted over the picture.
QImage overlaid(PreviewOverlay &overlay, QSize size, const QList<QRect> &shapes)
{
    QImage image = testPicture(size);
    QPainter painter(&image);
    // The callback runs only if the overlay holds no drawing for this size and key; drawn() counts
    // those runs.
    overlay.paint(painter, size, keyOf(shapes), [&](QPainter &p) { drawShapes(p, shapes); });
    return image;
}

} // namespace

class TestPrivacyZones : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void coordinates();
    void mouseEditing_data();
    void mouseEditing();
    void zoneLimitCapped_data();
    void zoneLimitCapped();
    void drawnZoneRoundTrip();
    void zonesPaintedAsDrawnAndFollowEdits();
    void untouchedAndPlantedRecords();
    void maskingOffAwayAndBack();
    void refusedWriteKeepsEdits();
    void unsupportedChannel();
    void copyKeepsHeads();
    void defaultMarksModified();
    void hybridChannels();
    void roiUntouchedSurvivesSaves();
    void roiDrawnMovedAndStored();
    void roiShortReplyFails();
    void roiPaintedAndFollowsRegion();
    void overlayPartRedrawn_data();
    void overlayPartRedrawn();
    void overlayRecoloured_data();
    void overlayRecoloured();
    void overlayPartNeedsWhole();
    void roiValueField();

private:
    QList<QByteArray> records(const QString &device);
    void plant(const QString &device, const QList<QByteArray> &elements);
    PrivacyZonePage *open(RemoteConfigDialogBase &dialog);
    VideoRoi *openRoi(RemoteConfigDialogBase &dialog);
    QList<QByteArray> roi(const QString &device);

    DevsimFixture m_devsim;
    // By the names used in the fleet. Dialogs get plain pointers from here, so the entries must
    // outlive them.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestPrivacyZones::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // The recorder has four channels. The camera's info byte 177 reports eight zones, more than a
    // record holds. Of the hybrid's eight channels the first four are analog, which leaves 4 to 7
    // as IP channels.
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("nvr", "nvr", {{"channels", 4}}),
                    fleetDevice("cam", "camera", {{"infoBytes", QJsonObject{{"177", 8}}}}),
                    fleetDevice("hvr", "hybrid", {{"channels", 8}, {"analogChannels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"nvr", "cam", "hvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // The login returns before the channels behind the recorder are connected, so wait for the
    // last of the four.
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["nvr"]->channelConnectState(3) == LUDevice::ChannelConnected,
                             10000);
    // Answers each dialog with yes in place of running it; a modal loop would otherwise wait for a
    // user.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestPrivacyZones::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    // The devices hold sessions of the client library, so they go before DevCleanup() ends it.
    m_devices.clear();
    DevCleanup();
}

void TestPrivacyZones::cleanup()
{
    testsupport::closeToasts();
    // Runs after a failed test as well, so a refusal switched on there does not reach the next
    // test.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "nvr"},
                         {"id", DODIV_PARAM_PRIVACY_ZONES}, {"on", false}}));
    // All twelve ability bits back on; unsupportedChannel() takes 0x40 from channel 2.
    for (int ch = 0; ch < 4; ++ch)
        QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", ch},
                             {"abilities", 0xfff}}));
    // The client learns of the change some time after the command, so wait until its own copy
    // shows it, or the next page would open with old abilities.
    for (int ch = 0; ch < 4; ++ch)
        QTRY_COMPARE(m_devices["nvr"]->channelCapability(ch), quint32(0xfff));
    // The hybrid's IP channels.
    for (int ch = 4; ch < 8; ++ch)
        QVERIFY(m_devsim.ok(
            {{"cmd", "channelState"}, {"device", "hvr"}, {"channel", ch}, {"abilities", 0xfff}}));
    for (auto &[name, device] : m_devices) {
        DODivDefaultsRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        // Asks for the factory values of category 4 only; the other categories stay zero from the
        // memset and are left alone.
        r.categories[4] = 1;
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        request.head = &r;
        QCOMPARE(DevSetParam(device->getSession(), &request), 0);
    }
}

// Reads what the device holds through the emulator and not through the client, one record for each
// channel in channel order.
QList<QByteArray> TestPrivacyZones::records(const QString &device)
{
    const QJsonObject reply = m_devsim.command(
        {{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_PRIVACY_ZONES}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

// Replaces the device's whole list. To change one channel, read all with records(), edit that
// entry and plant the full list again.
void TestPrivacyZones::plant(const QString &device, const QList<QByteArray> &elements)
{
    QJsonArray list;
    for (const QByteArray &e : elements)
        list.append(QString::fromLatin1(e.toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_PRIVACY_ZONES},
                         {"elements", list}}));
}

// Opens the page as a user would, by its button. Null means that the button is missing or not
// available, or that the window did not switch; a second call on the same dialog gives the same
// page object.
PrivacyZonePage *TestPrivacyZones::open(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(PrivacyPage);
    if (!button || !window->buttonAvailable(PrivacyPage))
        return nullptr;
    button->click();
    return window->shownIndex() == PrivacyPage
               ? qobject_cast<PrivacyZonePage *>(window->page(PrivacyPage))
               : nullptr;
}

void TestPrivacyZones::coordinates()
{
    // A zone at (55, 40) of 110 x 80 in the 550 x 400 area.
    QCOMPARE(PrivacyZonePage::toPicture(55, 704, 550), 70);
    // The scaled value is cut, not rounded: 40 * 576 / 400 is 57.6 and becomes 57.
    QCOMPARE(PrivacyZonePage::toPicture(40, 576, 400), 57);
    QCOMPARE(PrivacyZonePage::toPicture(110, 704, 550), 140);
    QCOMPARE(PrivacyZonePage::toPicture(80, 576, 400), 115);
    QCOMPARE(PrivacyZonePage::toPicture(550, 704, 550), 704);
    QCOMPARE(PrivacyZonePage::toPicture(400, 576, 400), 576);
    // The way back keeps its fraction and does not undo the cut: 55 became 70, and 70 * 550 / 704
    // is 54.6875. A shown zone therefore need not lie on whole pixels.
    QCOMPARE(PrivacyZonePage::fromPicture(70, 704, 550), 54.6875);
}

void TestPrivacyZones::mouseEditing_data()
{
    QTest::addColumn<QList<QPoint>>("drags"); // pairs of press and release points
    QTest::addColumn<int>("zones");
    QTest::addColumn<QRect>("last");
    QTest::addColumn<bool>("lastSelected");
    // Three pixels in both directions are still taken as a click.
    QTest::newRow("three pixels add nothing")
        << QList<QPoint>{{100, 100}, {103, 103}} << 0 << QRect() << false;
    // Four pixels in one direction are enough, so a zone of height 0 can come about.
    QTest::newRow("four pixels start a zone")
        << QList<QPoint>{{100, 100}, {104, 100}} << 1 << QRect(100, 100, 4, 0) << false;
    QTest::newRow("up and left: ordered corners")
        << QList<QPoint>{{200, 150}, {100, 50}} << 1 << QRect(100, 50, 100, 100) << false;
    // The end point is held to the 550 x 400 area: (900, 700) becomes (550, 400), which leaves 50
    // by 50.
    QTest::newRow("past the edges ends on them")
        << QList<QPoint>{{500, 350}, {900, 700}} << 1 << QRect(500, 350, 50, 50) << false;
    // The second drag starts inside the first zone, so its press only selects that zone and its
    // travel draws nothing.
    QTest::newRow("a press inside a zone toggles it")
        << QList<QPoint>{{10, 10}, {60, 60}, {30, 30}, {200, 200}} << 1 << QRect(10, 10, 50, 50)
        << true;
    // The last zone is still the fourth, so the extra drag neither adds one nor replaces one.
    QTest::newRow("a fifth zone is not started")
        << QList<QPoint>{{0, 0},     {20, 20},   {100, 0},   {120, 20}, {200, 0},
                         {220, 20}, {300, 0},   {320, 20},  {400, 100}, {450, 150}}
        << 4 << QRect(300, 0, 20, 20) << false;
}

void TestPrivacyZones::mouseEditing()
{
    QFETCH(QList<QPoint>, drags);
    QFETCH(int, zones);
    QFETCH(QRect, last);
    QFETCH(bool, lastSelected);
    // A bare page without window or device is enough here, and the limit is then four.
    PrivacyZonePage page;
    page.initPage();
    QCOMPARE(page.zoneLimit(), 4);
    // Two points make one drag, press then release.
    for (int i = 0; i + 1 < drags.size(); i += 2)
        dragZone(page.previewArea(), drags[i], drags[i + 1]);
    QCOMPARE(int(page.zones().size()), zones);
    // There is no last zone to look at, and back() on an empty list is undefined.
    if (zones == 0)
        return;
    const PrivacyZonePage::MaskZone &z = page.zones().back();
    QCOMPARE(QRect(int(z.left), int(z.top), int(z.width), int(z.height)), last);
    QCOMPARE(z.selected, lastSelected);
}

void TestPrivacyZones::zoneLimitCapped_data()
{
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("limit");
    QTest::newRow("none reported") << 0 << 4;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("eight: the record's four") << 8 << 4;
}

void TestPrivacyZones::zoneLimitCapped()
{
    QFETCH(int, reported);
    QFETCH(int, limit);
    RemoteDeviceInfo info;
    // The device reports its number of zones in this byte. Zero counts as not reported and gives
    // four, and anything above four is cut to the four places in a record.
    info.block[177] = char(reported);
    PrivacyZonePage page;
    page.setDeviceInfo(&info);
    page.initPage();
    QCOMPARE(page.zoneLimit(), limit);
}

void TestPrivacyZones::drawnZoneRoundTrip()
{
    const QList<QByteArray> before = records("nvr");
    QCOMPARE(before.size(), 4);
    {
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        dialog.show();
        PrivacyZonePage *p = open(dialog);
        QVERIFY(p);
        RemoteSetWidget *window = dialog.remoteSetWidget();
        QVERIFY(p->previewing());
        QVERIFY(window->editState().previewRunning[PrivacyPage]);
        // Runs past both far edges, so the zone covers the whole area and later maps to exactly
        // 704 x 576.
        dragZone(p->previewArea(), {0, 0}, {900, 900});
        dragZone(p->previewArea(), {55, 40}, {300, 300}); // inside: toggles, adds nothing
        QCOMPARE(int(p->zones().size()), 1);
        // The button follows an edit with some delay, so wait for it; a click on a disabled button
        // would do nothing.
        QTRY_VERIFY(window->saveButton()->isEnabled());

        // The zone is painted where it lies, translucent red.
        QImage image(550, 400, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            p->drawZones(&painter);
        }
        // Over black, translucent red gives some red and no green, whatever the exact blend.
        QVERIFY(qRed(image.pixel(275, 200)) > 0);
        QCOMPARE(qGreen(image.pixel(275, 200)), 0);

        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QCOMPARE(window->statusLabel()->text(), saveSent(p->pageName()));
        // Leaving the page stops the preview; coming back starts it.
        window->pageButton(5)->click();
        QTRY_VERIFY(!p->previewing());
        // The page is kept while another one is shown, so the same object comes back with its
        // preview restarted.
        QVERIFY(open(dialog) == p);
        QVERIFY(p->previewing());
    }
    const QList<QByteArray> after = records("nvr");
    const PrivacyZoneRecord r = recordFrom<PrivacyZoneRecord>(after.at(0));
    // The first eight bytes are not the page's to change, so a save has to return them as they
    // were read.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.head), 8), before.at(0).left(8));
    // The switch sits in the low two bits, 0 for off and 1 for on; the other bits are not looked
    // at here.
    QCOMPARE(int(r.masking & 3), 0); // the switch as it was
    // A switched-off channel keeps no zones: switch on and save again.
    {
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        dialog.show();
        PrivacyZonePage *p = open(dialog);
        QVERIFY(p);
        // The zone drawn above was saved with the switch off, so it did not survive.
        QVERIFY(p->zones().empty());
        p->maskingSwitch()->click();
        dragZone(p->previewArea(), {0, 0}, {900, 900});
        RemoteSetWidget *window = dialog.remoteSetWidget();
        QTRY_VERIFY(window->saveButton()->isEnabled());
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    }
    const PrivacyZoneRecord on = recordFrom<PrivacyZoneRecord>(records("nvr").at(0));
    QCOMPARE(int(on.masking & 3), 1);
    QCOMPARE(on.zones[0].enabled, 1u);
    QCOMPARE(on.zones[0].left, 0);
    QCOMPARE(on.zones[0].top, 0);
    // The drawn width of 550 fills the area and becomes the full 704.
    QCOMPARE(on.zones[0].width, 704);
    QCOMPARE(on.zones[0].height, 576);
    QCOMPARE(on.zones[1].enabled, 0u);
    // The save may touch only the channel that was edited.
    QCOMPARE(records("nvr").mid(1), before.mid(1));
    // A new dialog shows it.
    RemoteConfigDialogBase again(m_devices["nvr"].get());
    again.show();
    PrivacyZonePage *p = open(again);
    QVERIFY(p);
    QCOMPARE(int(p->zones().size()), 1);
    // The full width comes back without loss, since 704 * 550 / 704 is exactly 550.
    QCOMPARE(p->zones()[0].width, 550.0);
    // The zone read from the device comes up selected, unlike one just drawn.
    QVERIFY(p->zones()[0].selected);
    QVERIFY(p->maskingSwitch()->isChecked());
}

void TestPrivacyZones::zonesPaintedAsDrawnAndFollowEdits()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    PrivacyZonePage *p = open(dialog);
    QVERIFY(p);
    QVERIFY(p->previewing());
    dragZone(p->previewArea(), {20, 20}, {200, 150});
    dragZone(p->previewArea(), {300, 200}, {520, 380});
    QCOMPARE(int(p->zones().size()), 2);
    QCOMPARE(differingPixels(zonesPainted(*p), zonesDrawnDirectly(*p, {}), 0), 0);
    // Painting again without an edit reuses what was drawn.
    const int drawn = p->overlay().drawn();
    QCOMPARE(differingPixels(zonesPainted(*p), zonesDrawnDirectly(*p, {}), 0), 0);
    // An unchanged count means that the second paint came from the kept overlay.
    QCOMPARE(p->overlay().drawn(), drawn);

    // A press inside a zone selects it: its outline shows at once.
    mouseOnZone(p->previewArea(), QEvent::MouseButtonPress, {100, 100});
    // Pressed and released on the same spot, so only the selection changes and no zone is started.
    mouseOnZone(p->previewArea(), QEvent::MouseButtonRelease, {100, 100});
    QVERIFY(p->zones()[0].selected);
    const QImage selected = zonesPainted(*p);
    QCOMPARE(differingPixels(selected, zonesDrawnDirectly(*p, {}), 0), 0);
    // The first zone runs from 20 with a width of 180, so its right outline lies at x = 200, just
    // outside the fill, and shows pure yellow.
    QCOMPARE(selected.pixel(200, 100), qRgb(255, 255, 0));

    // A rubber band is painted over the zones while it is dragged.
    mouseOnZone(p->previewArea(), QEvent::MouseButtonPress, {400, 20});
    // Not released yet: the band exists only between press and release.
    mouseOnZone(p->previewArea(), QEvent::MouseMove, {500, 120});
    QCOMPARE(differingPixels(zonesPainted(*p),
                       zonesDrawnDirectly(*p, QRect(QPoint(400, 20), QPoint(500, 120))), 0),
             0);
    mouseOnZone(p->previewArea(), QEvent::MouseButtonRelease, {500, 120});

    // Cleared zones are painted no more.
    p->clearMaskZone();
    // The release above made the band a third zone, and clearing removed just the selected first
    // one, so two are left and (100, 100) shows the bare picture again.
    QCOMPARE(int(p->zones().size()), 2);
    const QImage cleared = zonesPainted(*p);
    QCOMPARE(differingPixels(cleared, zonesDrawnDirectly(*p, {}), 0), 0);
    QCOMPARE(cleared.pixel(100, 100), testPicture(cleared.size()).pixel(100, 100));
}

void TestPrivacyZones::untouchedAndPlantedRecords()
{
    QList<QByteArray> planted = records("nvr");
    PrivacyZoneRecord r = recordFrom<PrivacyZoneRecord>(planted.at(0));
    r.masking = 0x81; // on, with a bit the page does not know
    // Values that fall between preview pixels: 101 * 550 / 704 is 78.9. A save that converted
    // whole pixels back would write 99 in place of 101 and be caught.
    r.zones[0] = {24, 1, 101, 99, 201, 97};
    // The first disabled entry ends the list, so the enabled one after it is not shown.
    r.zones[1] = {24, 0, 0, 0, 0, 0};
    r.zones[2] = {24, 1, 10, 10, 10, 10}; // after a disabled entry: not a zone
    planted[0] = recordBytes(r);
    PrivacyZoneRecord bad = recordFrom<PrivacyZoneRecord>(planted.at(1));
    bad.masking = 1;
    // 600 + 200 is 800, past the right edge of the picture.
    bad.zones[0] = {24, 1, 600, 10, 200, 10}; // reaches beyond 704
    bad.zones[1] = {24, 1, 10, 10, 0, 10};    // no width
    // Still shown although two unusable entries come first: a bad shape is skipped, while a
    // disabled one ends the reading.
    bad.zones[2] = {24, 1, 20, 20, 40, 40};
    planted[1] = recordBytes(bad);
    plant("nvr", planted);

    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    PrivacyZonePage *p = open(dialog);
    QVERIFY(p);
    QCOMPARE(int(p->zones().size()), 1);
    p->channelList()->setCurrentIndex(1);
    // The shapes that cannot be shown are left out.
    QCOMPARE(int(p->zones().size()), 1);
    // 20 * 550 / 704 is 15.625, which tells the third entry from the two left out.
    QCOMPARE(p->zones()[0].left, PrivacyZonePage::fromPicture(20, 704, 550));
    // Going back makes the page leave both planted channels once, the moment at which it could
    // store its own version of them.
    p->channelList()->setCurrentIndex(0);
    // Writes directly, since Save is meant for edits and there is none. 0 is success.
    QCOMPARE(p->setParam(), 0);
    // Nothing the user did not change is written otherwise.
    QCOMPARE(records("nvr"), planted);
}

void TestPrivacyZones::maskingOffAwayAndBack()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    PrivacyZonePage *p = open(dialog);
    QVERIFY(p);
    p->channelList()->setCurrentIndex(1);
    p->maskingSwitch()->setChecked(true);
    p->maskingSwitch()->click(); // off again, by the user
    // Drawing works with the switch off; the zone is lost only when the channel is left.
    dragZone(p->previewArea(), {10, 10}, {100, 100});
    QCOMPARE(int(p->zones().size()), 1);
    // Leaving stores the channel without zones because masking is off, and coming back shows what
    // was stored.
    p->channelList()->setCurrentIndex(0);
    p->channelList()->setCurrentIndex(1);
    QVERIFY(p->zones().empty());
    QVERIFY(!p->maskingSwitch()->isChecked());
}

void TestPrivacyZones::refusedWriteKeepsEdits()
{
    const QList<QByteArray> before = records("nvr");
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "nvr"},
                         {"id", DODIV_PARAM_PRIVACY_ZONES}, {"on", true}}));
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    PrivacyZonePage *p = open(dialog);
    QVERIFY(p);
    p->maskingSwitch()->click();
    dragZone(p->previewArea(), {10, 10}, {100, 100});
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // The refusal leaves the device's records alone, while the page keeps its zone, its switch and
    // an enabled Save for another try.
    QCOMPARE(records("nvr"), before);
    QCOMPARE(int(p->zones().size()), 1);
    QVERIFY(p->maskingSwitch()->isChecked());
    QVERIFY(window->saveButton()->isEnabled());
    // The device takes it again: the same edits go out.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "nvr"},
                         {"id", DODIV_PARAM_PRIVACY_ZONES}, {"on", false}}));
    QCOMPARE(p->setParam(), 0);
    QCOMPARE(recordFrom<PrivacyZoneRecord>(records("nvr").at(0)).zones[0].enabled, 1u);
}

void TestPrivacyZones::unsupportedChannel()
{
    // Without bit 0x40 the channel cannot mask.
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "nvr"}, {"channel", 2},
                         {"abilities", 0xfff & ~0x40}}));
    // The page goes by the client's copy of the abilities, which follows the command with a delay.
    QTRY_COMPARE(m_devices["nvr"]->channelCapability(2), quint32(0xfff & ~0x40));
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    PrivacyZonePage *p = open(dialog);
    QVERIFY(p);
    QCOMPARE(p->channelList()->count(), 4);
    p->channelList()->setCurrentIndex(1);
    QCOMPARE(p->previewChannel(), 1);
    p->channelList()->setCurrentIndex(2);
    // The channel stays in the list, but choosing it jumps back to the one before, and the preview
    // stays there too.
    QCOMPARE(p->channelList()->currentIndex(), 1);
    QCOMPARE(p->previewChannel(), 1);
    // The message counts from one, so index 2 is named as 3.
    QTRY_VERIFY(testsupport::toasts().contains(text(1487) + "3 " + text(1754)));
    QTest::mouseClick(p->copyButton(), Qt::LeftButton);
    // A QPointer turns null when its dialog is deleted, which lets the checks below see the first
    // dialog go.
    QPointer<CopyWidget> first = p->copyDialog();
    QVERIFY(first);
    QVERIFY(!first->channelBoxes[2]->isEnabled());
    QVERIFY(first->channelBoxes[3]->isEnabled());
    // A second press replaces the open dialog (the slot itself: a click
    // outside the popup closes it first).
    p->copyWindows();
    QPointer<CopyWidget> second = p->copyDialog();
    QVERIFY(second && second != first);
    // The old dialog may be deleted only once events are handled, so this waits.
    QTRY_VERIFY(!first);
    QVERIFY(second);
    p->copyDialog()->close();
}

void TestPrivacyZones::copyKeepsHeads()
{
    const QList<QByteArray> before = records("nvr");
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    PrivacyZonePage *p = open(dialog);
    QVERIFY(p);
    p->maskingSwitch()->click();
    // 110 x 80 at (55, 40), the zone from coordinates(): 70, 57, 140 and 115 in the record.
    dragZone(p->previewArea(), {55, 40}, {165, 120});
    QTest::mouseClick(p->copyButton(), Qt::LeftButton);
    CopyWidget *copy = p->copyDialog();
    QVERIFY(copy);
    copy->channelBoxes[3]->setChecked(true);
    QTest::mouseClick(copy->okButton, Qt::LeftButton);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    const QList<QByteArray> after = records("nvr");
    const PrivacyZoneRecord target = recordFrom<PrivacyZoneRecord>(after.at(3));
    // The target keeps its own first eight bytes; only what follows may come from the source.
    QCOMPARE(after.at(3).left(12).left(8), before.at(3).left(8));
    // From byte 12 on the target equals the source. The four bytes before that are not compared
    // here; the switch is checked by its two bits below.
    QCOMPARE(after.at(3).mid(12), after.at(0).mid(12));
    QCOMPARE(int(target.masking & 3), 1);
    QCOMPARE(target.zones[0].left, 70);
    QCOMPARE(target.zones[0].top, 57);
    QCOMPARE(target.zones[0].width, 140);
    QCOMPARE(target.zones[0].height, 115);
    // A channel that was not ticked stays as it was.
    QCOMPARE(after.at(1), before.at(1));
}

void TestPrivacyZones::defaultMarksModified()
{
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    dialog.show();
    PrivacyZonePage *p = open(dialog);
    QVERIFY(p);
    QCOMPARE(p->zoneLimit(), 4); // the camera reports eight
    // With a single channel there is nothing to copy to.
    QVERIFY(!p->copyButton()->isVisible());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QVERIFY(!window->saveButton()->isEnabled());
    // Default counts as an edit, so Save has to become available without any other change.
    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    QTRY_VERIFY(window->saveButton()->isEnabled());
}

// A hybrid lists its analog channels, then its online IP channels by
// their own numbers; only IP channels that can mask take a copy, until
// Default makes every listed channel selectable.
void TestPrivacyZones::hybridChannels()
{
    LUDevice *hvr = m_devices["hvr"].get();
    // The last IP channel; the page lists only those online, so the expected count of eight needs
    // all of them connected.
    QTRY_VERIFY_WITH_TIMEOUT(hvr->channelConnectState(7) == LUDevice::ChannelConnected, 10000);
    QVERIFY(m_devsim.ok({{"cmd", "channelState"},
                         {"device", "hvr"},
                         {"channel", 5},
                         {"abilities", 0xfff & ~0x40}}));
    QTRY_COMPARE(hvr->channelCapability(5), quint32(0xfff & ~0x40));
    const QList<QByteArray> before = records("hvr");
    QCOMPARE(before.size(), 8);
    {
        RemoteConfigDialogBase dialog(hvr);
        dialog.show();
        PrivacyZonePage *p = open(dialog);
        QVERIFY(p);
        LuComboBox *list = p->channelList();
        QCOMPARE(list->count(), 8);
        QCOMPARE(list->itemText(3), text(1487) + "4");
        QCOMPARE(list->itemData(3).toInt(), 3);
        // IP channels are counted from one again behind their own prefix, so entry 4 is called 1.
        // The item data still holds the device's channel number, 4, which picks the record.
        QCOMPARE(list->itemText(4), text(527) + " " + text(1487) + "1");
        QCOMPARE(list->itemData(4).toInt(), 4);
        QCOMPARE(list->itemText(7), text(527) + " " + text(1487) + "4");
        // A zone on the first IP channel goes into that channel's record.
        list->setCurrentIndex(4);
        QCOMPARE(p->previewChannel(), 4);
        p->maskingSwitch()->click();
        dragZone(p->previewArea(), {55, 40}, {165, 120});
        QTest::mouseClick(p->copyButton(), Qt::LeftButton);
        QVERIFY(p->copyDialog());
        // The analog channel can be chosen, as can IP channel 6; only 5, which lost its ability,
        // is barred.
        QVERIFY(p->copyDialog()->channelBoxes[0]->isEnabled());
        QVERIFY(!p->copyDialog()->channelBoxes[5]->isEnabled());
        QVERIFY(p->copyDialog()->channelBoxes[6]->isEnabled());
        p->copyDialog()->close();
        RemoteSetWidget *window = dialog.remoteSetWidget();
        QTRY_VERIFY(window->saveButton()->isEnabled());
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        QCOMPARE(window->statusLabel()->text(), saveSent(p->pageName()));

        // Default keeps the list and lets every listed channel be chosen.
        QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
        QCOMPARE(list->count(), 8);
        QCOMPARE(list->itemText(4), text(527) + " " + text(1487) + "1");
        QTest::mouseClick(p->copyButton(), Qt::LeftButton);
        QVERIFY(p->copyDialog());
        QVERIFY(p->copyDialog()->channelBoxes[5]->isEnabled());
        p->copyDialog()->close();
    }
    // Default was pressed after the save and not saved itself, so these are still the records of
    // the drawn zone.
    const QList<QByteArray> after = records("hvr");
    const PrivacyZoneRecord ip = recordFrom<PrivacyZoneRecord>(after.at(4));
    QCOMPARE(int(ip.masking & 3), 1);
    QCOMPARE(ip.zones[0].enabled, 1u);
    QCOMPARE(ip.zones[0].left, 70);
    QCOMPARE(ip.zones[0].width, 140);
    // The records on both sides of channel 4 stay the same, so the zone went to the IP channel's
    // record and not to the analog channel with the same number.
    QCOMPARE(after.mid(0, 4), before.mid(0, 4));
    QCOMPARE(after.mid(5), before.mid(5));
}

// The same steps as open(), for the region page. Null if the page cannot be shown.
VideoRoi *TestPrivacyZones::openRoi(RemoteConfigDialogBase &dialog)
{
    constexpr int RoiPage = 44;
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(RoiPage);
    if (!button || !window->buttonAvailable(RoiPage))
        return nullptr;
    button->click();
    return window->shownIndex() == RoiPage ? qobject_cast<VideoRoi *>(window->page(RoiPage))
                                           : nullptr;
}

// One record for each stream, in the order of the page's stream list.
QList<QByteArray> TestPrivacyZones::roi(const QString &device)
{
    const QJsonObject reply =
        m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_ROI}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

void TestPrivacyZones::roiUntouchedSurvivesSaves()
{
    // Region 1 of every stream is (100, 100, 200, 100), level 0 planted
    // on the sub stream's.
    QList<QByteArray> planted = roi("cam");
    QCOMPARE(planted.size(), 3);
    RoiStreamRecord sub;
    std::memcpy(&sub, planted.at(1).constData(), sizeof sub);
    // The level list starts at 1, its entry 5 being level 6, so level 0 has no entry to select.
    sub.regions[0].level = 0;
    planted[1] = QByteArray(reinterpret_cast<const char *>(&sub), sizeof sub);
    QJsonArray list;
    for (const QByteArray &e : planted)
        list.append(QString::fromLatin1(e.toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", "cam"}, {"id", DODIV_PARAM_ROI},
                         {"elements", list}}));
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    dialog.show();
    VideoRoi *p = openRoi(dialog);
    QVERIFY(p);
    QVERIFY(p->previewing());
    // The stored 704ths are cut to pixels: 100 * 375 / 704 gives 53 and the width 200 gives 106,
    // so the right edge is 53 + 106 - 1 = 158. Likewise 52 and 52 make the bottom 103.
    QCOMPARE(p->rect(), QRect(QPoint(53, 52), QPoint(158, 103)));
    QVERIFY(p->armed());
    p->streamList()->setCurrentIndex(1);
    // No entry is selected for level 0, and saving must not put another level in its place.
    QCOMPARE(p->levelList()->currentIndex(), -1);
    // Saved three times, since a loss by rounding could grow with each save.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(p->setParam(), 0);
    QCOMPARE(roi("cam"), planted);

    // Painted where it lies.
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        p->drawRegions(&painter);
    }
    // The region reaches from 53 to 158 across, so (100, 80) is in it and (200, 200) is not.
    QVERIFY(qRed(image.pixel(100, 80)) > 0);
    QCOMPARE(qRed(image.pixel(200, 200)), 0);
}

void TestPrivacyZones::roiPaintedAndFollowsRegion()
{
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    dialog.show();
    VideoRoi *p = openRoi(dialog);
    QVERIFY(p);
    QVERIFY(p->previewing());
    const auto painted = [p] {
        QImage image = testPicture(p->previewArea()->size());
        QPainter painter(&image);
        p->drawRegions(&painter);
        return image;
    };
    const auto direct = [p] {
        QImage image = testPicture(p->previewArea()->size());
        QPainter painter(&image);
        const QColor colour(255, 0, 0, 125);
        painter.setPen(QPen(colour, 1.0));
        painter.drawRect(p->rect());
        painter.fillRect(p->rect(), colour);
        return image;
    };
    p->regionList()->setCurrentIndex(1);
    dragZone(p->previewArea(), {100, 150}, {200, 200});
    QVERIFY(p->armed());
    // The edges where outline and fill overlap may round one unit apart.
    QCOMPARE(differingPixels(painted(), direct(), 1), 0);
    const int drawn = p->overlay().drawn();
    // Painted only for its effect on the count, which must not rise.
    painted();
    QCOMPARE(p->overlay().drawn(), drawn);
    // A region moved with the mouse is painted where it went.
    const QRect before = p->rect();
    // A press inside the armed rectangle takes hold of the whole of it.
    mouseOnZone(p->previewArea(), QEvent::MouseButtonPress, before.center());
    mouseOnZone(p->previewArea(), QEvent::MouseMove, before.center() + QPoint(20, 10));
    mouseOnZone(p->previewArea(), QEvent::MouseMove, before.center() + QPoint(80, 40));
    mouseOnZone(p->previewArea(), QEvent::MouseButtonRelease, before.center() + QPoint(80, 40));
    QVERIFY(p->rect() != before);
    QCOMPARE(differingPixels(painted(), direct(), 1), 0);
    // Just inside the old corner. The move goes 80 to the right, far enough to uncover this point,
    // so a leftover of the old drawing would show here.
    const QPoint left = before.topLeft() + QPoint(2, 2);
    QVERIFY(!p->rect().contains(left));
    QCOMPARE(painted().pixel(left), testPicture(p->previewArea()->size()).pixel(left));
}

void TestPrivacyZones::roiDrawnMovedAndStored()
{
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    dialog.show();
    VideoRoi *p = openRoi(dialog);
    QVERIFY(p);
    QWidget *area = p->previewArea();
    p->regionList()->setCurrentIndex(1); // no rectangle yet
    QVERIFY(!p->armed());
    // Drawn up and to the left: ordered corners.
    dragZone(area, {200, 200}, {100, 150});
    QVERIFY(p->armed());
    // The far corner is not part of the rectangle: 100 to 200 gives a right edge of 199 and a
    // width of 100.
    QCOMPARE(p->rect(), QRect(QPoint(100, 150), QPoint(199, 199)));
    // A press outside an armed rectangle does nothing.
    dragZone(area, {300, 20}, {350, 60});
    QCOMPARE(p->rect(), QRect(QPoint(100, 150), QPoint(199, 199)));
    // Points outside the widget are ignored.
    dragZone(area, {150, 175}, {-5, 175});
    QCOMPARE(p->rect(), QRect(QPoint(100, 150), QPoint(199, 199)));
    // A whole move against the right border pins the right edge at W - 1.
    mouseOnZone(area, QEvent::MouseButtonPress, {150, 175});
    mouseOnZone(area, QEvent::MouseMove, {250, 175});
    mouseOnZone(area, QEvent::MouseMove, {374, 175});
    mouseOnZone(area, QEvent::MouseButtonRelease, {374, 175});
    // The area is 375 wide, so 374 is its last column. The width of 100 stays, which puts the left
    // edge at 275.
    QCOMPARE(p->rect().right(), 374);
    QCOMPARE(p->rect().width(), 100);
    p->levelList()->setCurrentIndex(5);
    // Switching regions stores the one left.
    p->regionList()->setCurrentIndex(0);
    // Coming back shows the stored value. 275 was stored as 275 * 704 / 375 = 516, which is shown
    // at 274; the width 100 was stored as 187 and is shown as 99, hence a right edge of 274 + 99 -
    // 1 = 372.
    p->regionList()->setCurrentIndex(1);
    // Shown from the stored 704ths: the edited region lost its fractions.
    QCOMPARE(p->rect(), QRect(QPoint(274, 150), QPoint(372, 199)));
    QCOMPARE(p->setParam(), 0);
    RoiStreamRecord main;
    std::memcpy(&main, roi("cam").at(0).constData(), sizeof main);
    const RoiRegion &g = main.regions[1];
    // 516, from the rectangle as it was drawn. Taken from the one now shown, 274 would give 514,
    // so this also catches a save that converts the shown rectangle again.
    QCOMPARE(g.x, 275 * 704 / 375);
    QCOMPARE(g.y, 150 * 576 / 300);
    QCOMPARE(g.width, 100 * 704 / 375);
    QCOMPARE(g.height, 50 * 576 / 300);
    // Entry 5 of the list, which starts at level 1.
    QCOMPARE(int(g.level), 6);
}

void TestPrivacyZones::roiShortReplyFails()
{
    // Two streams where the page expects three.
    const QList<QByteArray> two = roi("cam").mid(0, 2);
    QJsonArray list;
    for (const QByteArray &e : two)
        list.append(QString::fromLatin1(e.toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", "cam"}, {"id", DODIV_PARAM_ROI},
                         {"elements", list}}));
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    dialog.show();
    VideoRoi *p = openRoi(dialog);
    QVERIFY(p);
    QVERIFY(!p->isEnabled());
    // The stream the reply did not contain.
    p->streamList()->setCurrentIndex(2);
    // 1 is failure, and the device must still hold just the two records: a save without a complete
    // read would write values that were never received.
    QCOMPARE(p->setParam(), 1);
    QCOMPARE(roi("cam"), two);
}

void TestPrivacyZones::roiValueField()
{
    VideoRoi page;
    page.initPage();
    LineEdit *value = page.valueField();
    value->setFocus();
    // The third digit would make 300, which the field does not take, while 255 below is accepted.
    QTest::keyClicks(value, "300");
    QCOMPARE(value->text(), QStringLiteral("30"));
    value->clear();
    // The letter is dropped and typing goes on after it.
    QTest::keyClicks(value, "25x5");
    QCOMPARE(value->text(), QStringLiteral("255"));
}

void TestPrivacyZones::overlayPartRedrawn_data()
{
    QTest::addColumn<QList<QRect>>("before");
    QTest::addColumn<QList<QRect>>("after");
    QTest::addColumn<QRegion>("changed");
    // c overlaps both a and b. A one-pixel outline covers one column and one row more than its
    // rectangle, so each changed part below is a pixel larger to the right and bottom: b, 50 x 70,
    // needs 51 x 71.
    const QRect a(20, 20, 60, 40), b(100, 30, 50, 70), c(60, 50, 80, 30);
    QTest::newRow("shape added") << QList<QRect>{a} << QList<QRect>{a, b}
                                 << QRegion(b.adjusted(0, 0, 1, 1));
    QTest::newRow("shape removed")
        << QList<QRect>{a, b} << QList<QRect>{a} << QRegion(b.adjusted(0, 0, 1, 1));
    // The part cuts through a shape that stays and one that goes.
    QTest::newRow("overlapping shape removed")
        << QList<QRect>{a, c} << QList<QRect>{a} << QRegion(c.adjusted(0, 0, 1, 1));
    QTest::newRow("shape moved, two parts")
        << QList<QRect>{a, b} << QList<QRect>{a, b.translated(10, 40)}
        << (QRegion(b.adjusted(0, 0, 1, 1)) + QRegion(b.translated(10, 40).adjusted(0, 0, 1, 1)));
    // The shape ends at (230, 180), outside the 200 x 150 picture, so part and shape are both cut.
    QTest::newRow("part beyond the picture")
        << QList<QRect>{a} << QList<QRect>{a, QRect(150, 100, 80, 80)} << QRegion(150, 100, 81, 81);
}

void TestPrivacyZones::overlayPartRedrawn()
{
    QFETCH(QList<QRect>, before);
    QFETCH(QList<QRect>, after);
    QFETCH(QRegion, changed);
    const QSize size(200, 150);
    PreviewOverlay overlay;
    overlaid(overlay, size, before);
    // The callback draws all the shapes, but only the changed part may take them. The overlay now
    // carries the new key, so the paint below finds it current.
    overlay.redraw(size, changed, keyOf(after), [&](QPainter &p) { drawShapes(p, after); });
    const QImage part = overlaid(overlay, size, after);
    // Only the first paint drew the whole; the change came through the one partial drawing.
    QCOMPARE(overlay.drawn(), 1);
    QCOMPARE(overlay.redrawn(), 1);
    // A new overlay has nothing to reuse and gives the picture to match.
    PreviewOverlay fresh;
    const QImage whole = overlaid(fresh, size, after);
    QCOMPARE(differingPixels(part, whole, 0), 0);
}

void TestPrivacyZones::overlayRecoloured_data()
{
    QTest::addColumn<QRect>("part");
    QTest::addColumn<bool>("inPlace");
    // The overlay: a blue square at (10, 10), 10 x 10, a green one at
    // (25, 5), 5 x 5, the rest nothing.
    QTest::newRow("the square") << QRect(10, 10, 10, 10) << true;
    QTest::newRow("part of it") << QRect(12, 14, 3, 6) << true;
    // The part lies clear of both squares, so it holds only transparent pixels, which turn grey up
    // to the edges of the 40 x 30 picture.
    QTest::newRow("cut by the edge") << QRect(30, 20, 20, 20) << true;
    // A pixel of neither colour: the overlay is not what the part assumed.
    QTest::newRow("over the green square") << QRect(15, 5, 11, 11) << false;
}

void TestPrivacyZones::overlayRecoloured()
{
    QFETCH(QRect, part);
    // False if the part holds a pixel of none of the expected colours. In the last row that is
    // column 25, where the part just touches the green square.
    QFETCH(bool, inPlace);
    const QSize size(40, 30);
    // The red is half transparent: alpha 0x80, with the full red scaled to 0x80 by it.
    const QRgb blue = 0xff0000ff, red = 0x80800000, grey = 0xff808080; // premultiplied
    const QRect square(10, 10, 10, 10);
    // The square, with `inside` drawn in the colours the part changes to.
    const auto drawn = [&](const QRect &inside) {
        // `inside` is copied because the function is called later, when a temporary such as
        // QRect() is gone.
        return [&, inside](QPainter &p) {
            // Replaces pixels where the default would blend. Otherwise the half transparent red
            // would mix with the blue beneath it, while recolouring swaps one for the other.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(square, QColor::fromRgba(blue));
            p.fillRect(QRect(25, 5, 5, 5), Qt::green);
            for (const QRect &r : QRegion(inside).subtracted(square))
                p.fillRect(r, QColor::fromRgba(grey));
            // QColor takes plain colours and the painter scales them by alpha again, so the red
            // has to be converted back first.
            p.fillRect(square & inside, QColor::fromRgba(qUnpremultiply(red)));
        };
    };
    const auto painted = [&](PreviewOverlay &overlay, const QByteArray &key,
                             const std::function<void(QPainter &)> &draw) {
        QImage image = testPicture(size);
        QPainter painter(&image);
        overlay.paint(painter, size, key, draw);
        return image;
    };
    PreviewOverlay overlay;
    painted(overlay, "before", drawn(QRect()));
    // The two lists go together by position: blue becomes red, and transparent becomes grey.
    overlay.recolour(size, {{part, {blue, 0}, {red, grey}}}, "after");
    QCOMPARE(overlay.redrawn(), inPlace ? 1 : 0);
    // In place, the next paint with the key draws nothing; otherwise it
    // draws the whole.
    const QImage after = painted(overlay, "after", drawn(part));
    // A part refused leaves the old drawing in place without the new key, so the next paint has to
    // draw the whole a second time.
    QCOMPARE(overlay.drawn(), inPlace ? 1 : 2);
    PreviewOverlay fresh;
    QCOMPARE(differingPixels(after, painted(fresh, "after", drawn(part)), 0), 0);
}

void TestPrivacyZones::overlayPartNeedsWhole()
{
    // Nothing drawn yet, or drawn at another size: no part is drawn, and
    // the next paint draws the whole.
    const QList<QRect> shapes{QRect(10, 10, 50, 50)};
    const auto draw = [&](QPainter &p) { drawShapes(p, shapes); };
    PreviewOverlay overlay;
    // Refused because nothing is drawn yet. The key must not be taken over either, or the paint
    // below, which uses the same one, would draw nothing.
    overlay.redraw(QSize(200, 150), QRegion(0, 0, 100, 100), keyOf(shapes), draw);
    QCOMPARE(overlay.redrawn(), 0);
    overlaid(overlay, QSize(200, 150), shapes);
    QCOMPARE(overlay.drawn(), 1);
    // Refused because the overlay holds a drawing of 200 x 150.
    overlay.redraw(QSize(100, 100), QRegion(0, 0, 100, 100), keyOf({}), draw);
    QCOMPARE(overlay.redrawn(), 0);
    // Recoloured at another size: nothing changes.
    overlay.recolour(QSize(100, 100), {{QRect(0, 0, 50, 50), {0, 0}, {0xff0000ff, 0xff0000ff}}},
                     keyOf({}));
    QCOMPARE(overlay.redrawn(), 0);
    overlaid(overlay, QSize(100, 100), shapes);
    // The new size calls for a whole drawing, the second after the one at 200 x 150.
    QCOMPARE(overlay.drawn(), 2);
}

OCELLUS_TEST_MAIN(TestPrivacyZones)
#include "tst_privacyroi.moc"
