// The analytics rule pages against emulated devices: shapes drawn with
// the mouse over the live preview reach the device's record in its
// 704 x 576 picture and come back in a new window; an unacceptable area,
// or a device's refusal, keeps every edit and stores nothing; Save leaves
// the function on the shown channel only; a copy keeps each target's
// record channels; the pages show only for devices with the analytics
// bit, and the three older ones never.
#include "remoteconfigfixture.h"
#include "support/hangguard.h"
#include "support/testhome.h"

#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "remoteconfig/analysis/analyticspages.h"
#include "remoteconfig/analysis/avdpage.h"
#include "remoteconfig/analysis/oscpage.h"
#include "remoteconfig/analysis/peapage.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/slider.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/toasts.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;
using namespace AnalyticsRule;

namespace {

// Builds the event by hand and sends it straight to the widget, so its handler has run when this
// returns and neither the real pointer nor focus plays a part.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // Qt gives a move event no button of its own; the buttons kept down are passed separately in
    // held.
    const Qt::MouseButton button =
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void click(QWidget *w, QPoint at)
{
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // On release the left button is no longer among the held ones, as in a real event.
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void dragLine(QWidget *w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A stop halfway, for instance (150, 125) between (100, 100) and (200, 150), so that the
    // widget sees movement before the end point.
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The user switches the function on (the group box reports its click).
void switchOn(AnalyticsRulePage *p)
{
    auto *box = p->findChild<GroupBox *>("function");
    QVERIFY(box);
    // Nothing happens if the function is already on, so calling this twice does not switch it off.
    if (!box->isChecked()) {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(box, &enter);
        box->setChecked(true);
        // setChecked does not emit clicked, the signal by which the page learns of a user's
        // choice, so it follows by hand.
        emit box->clicked(true);
    }
}

// Four presses of a valid square on the chosen rule.
void placeSquare(AnalyticsRulePage *p)
{
    // The corners go round the square in order, so that no two edges cross. bowTieRefusesSave uses
    // the same corners in a crossing order.
    for (QPoint corner : {QPoint(50, 50), QPoint(150, 50), QPoint(150, 150), QPoint(50, 150)})
        click(p->previewWidget(), corner);
}

} // namespace

// The tests share four logged-in devices and read results from the emulator's own records.
// cleanup() resets only "nvr" and "cam", so a test on "dvr" has to plant every record it relies
// on.
class TestAnalyticsPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void pagesOffered();
    void lineDrawnSavedAndShownAgain();
    void bowTieRefusesSave();
    void ruleTypeByte_data();
    void ruleTypeByte();
    void deviceRefusalKeepsEdits();
    void saveLeavesOneChannelOn();
    void copyKeepsRecordChannels();
    void cameraHidesChannelsAndKeepsUntouched();
    void olderPagesThroughSlots();
    void peaLineAndPerimeterSaved();
    void oscRectanglesSaved();
    void avdZeroRecordAndKeptValues();
    void avdKindsOnTypeZero();
    void avdDivisorAndCopy();
    void shapesOverMovingVideo();

private:
    QList<QByteArray> records(const QString &device, int id);
    void plant(const QString &device, int id, const QList<AnalyticsRuleRecord> &list);
    void plantAvd(const QString &device, const QList<AvdRecord> &list);
    template <typename Page> Page *open(RemoteConfigDialogBase &dialog, int index);
    // Opened, read and the function switched on by the user.
    template <typename Page> Page *openOn(RemoteConfigDialogBase &dialog, int index);
    bool save(RemoteConfigDialogBase &dialog);

    DevsimFixture m_devsim;
    // Owns the sessions by device name. It stands after the emulator, so it is destroyed before
    // it.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestAnalyticsPages::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // Byte 416 with the value 8 is what "nvr" and "cam" share and "plain" lacks; pagesOffered
    // relies on this difference.
    const QJsonObject analytics{{"416", 8}, {"169", 3}};
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("nvr", "nvr", {{"channels", 4}, {"infoBytes", analytics}}),
         fleetDevice("cam", "camera", {{"infoBytes", QJsonObject{{"416", 8}}}}),
         fleetDevice("plain", "nvr", {{"channels", 2}}),
         fleetDevice("dvr", "dvr", {{"channels", 16}, {"infoBytes", QJsonObject{{"235", 4}}}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"nvr", "cam", "plain", "dvr"}) {
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // The recorder connects its channels after the login, so the last of the four is awaited, for
    // up to 10 seconds, before any test uses them.
    QTRY_VERIFY_WITH_TIMEOUT(m_devices["nvr"]->channelConnectState(3) == LUDevice::ChannelConnected,
                             10000);
    // Confirmation boxes answer yes without being shown, so no test stops at one.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

// Toasts and devices go first, as DevCleanup ends the client library that the sessions depend on.
void TestAnalyticsPages::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    m_devices.clear();
    DevCleanup();
}

void TestAnalyticsPages::cleanup()
{
    testsupport::closeToasts();
    for (const char *name : {"nvr", "cam"}) {
        // Refusal is lifted before the reset. A test that failed between switching it on and off
        // would otherwise leave the device rejecting writes in all later tests.
        for (int id : {DODIV_PARAM_LINE_RULES, DODIV_PARAM_AREA_RULES, DODIV_PARAM_INTRUSION_RULES})
            QVERIFY(m_devsim.ok(
                {{"cmd", "refuseWrites"}, {"device", name}, {"id", id}, {"on", false}}));
        DODivDefaultsRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        // Asks for one category of defaults. The zeroed structure leaves the others unset, and r
        // has to live until DevSetParam returns because the request only points to it.
        r.categories[3] = 1;
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        request.head = &r;
        QCOMPARE(DevSetParam(m_devices[name]->getSession(), &request), 0);
    }
}

// Fetches the elements from the emulator as base64, past the client's own parameter code. A reply
// without elements gives an empty list, so a test that goes on to use at(0) depends on the device
// having records.
QList<QByteArray> TestAnalyticsPages::records(const QString &device, int id)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

// Hands the emulator a complete list, one record per channel in channel order. Passing fewer would
// not update single channels but leave the device with a shorter list.
void TestAnalyticsPages::plant(const QString &device, int id,
                               const QList<AnalyticsRuleRecord> &list)
{
    QJsonArray elements;
    for (const AnalyticsRuleRecord &r : list)
        elements.append(QString::fromLatin1(recordBytes(r).toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"}, {"device", device}, {"id", id}, {"elements", elements}}));
}

// Copies the structures byte by byte, so callers zero each record before they fill it; otherwise
// stray memory would be planted as device data.
void TestAnalyticsPages::plantAvd(const QString &device, const QList<AvdRecord> &list)
{
    QJsonArray elements;
    for (const AvdRecord &r : list)
        elements.append(QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(&r), sizeof r).toBase64()));
    QVERIFY(m_devsim.ok(
        {{"cmd", "param"}, {"device", device}, {"id", DODIV_PARAM_AVD}, {"elements", elements}}));
}

// Opens a page as a user does, through its button. Null means that the page has no usable button,
// that the click did not lead to it, or that it is not of type Page.
template <typename Page> Page *TestAnalyticsPages::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? qobject_cast<Page *>(window->page(index)) : nullptr;
}

template <typename Page>
Page *TestAnalyticsPages::openOn(RemoteConfigDialogBase &dialog, int index)
{
    dialog.show();
    Page *p = open<Page>(dialog, index);
    // The page is disabled until the device's records have arrived. Switching the function on
    // earlier would act on a page that has nothing to edit yet.
    if (!p || !QTest::qWaitFor([p] { return p->isEnabled(); }, DeviceHangMs))
        return nullptr;
    switchOn(p);
    return p;
}

// True means that Save became usable and was clicked, not that the device took the values. Tests
// therefore look at the status line or the stored records afterwards.
bool TestAnalyticsPages::save(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, DeviceHangMs))
        return false;
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    return true;
}

void TestAnalyticsPages::pagesOffered()
{
    {
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        RemoteSetWidget *window = dialog.remoteSetWidget();
        for (int index : {IntrusionPageIndex, StationaryPageIndex, LinePageIndex})
            QVERIFY2(window->buttonAvailable(index), qPrintable(QString::number(index)));
        // The three older pages have no button even on a device with the analytics bit.
        for (int index : {30, 31, 32})
            QVERIFY(!window->buttonAvailable(index));
    }
    RemoteConfigDialogBase dialog(m_devices["plain"].get());
    for (int index : {IntrusionPageIndex, StationaryPageIndex, LinePageIndex})
        QVERIFY(!dialog.remoteSetWidget()->buttonAvailable(index));
}

void TestAnalyticsPages::lineDrawnSavedAndShownAgain()
{
    const QList<QByteArray> before = records("nvr", DODIV_PARAM_LINE_RULES);
    QCOMPARE(before.size(), 4);
    {
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        dialog.show();
        auto *p = open<LineCrossing>(dialog, LinePageIndex);
        QVERIFY(p);
        QTRY_VERIFY(p->isEnabled());
        switchOn(p);
        dragLine(p->previewWidget(), {100, 100}, {200, 150});
        // A bit per rule: the drag has given rule 1 its line.
        QCOMPARE(p->editor().lineMask(), quint8(1));
        // Rule 1 switched on, direction "B->A".
        p->findChild<QPushButton *>("ruleSettings")->click();
        auto *ruleSwitch = p->findChild<ComboBox *>("ruleSwitch");
        ruleSwitch->setCurrentIndex(1);
        auto *direction = p->findChild<ComboBox *>("direction");
        // Checked after the rule is switched on, since the direction is to be editable for a rule
        // in use.
        QVERIFY(direction->isEnabled());
        direction->setCurrentIndex(1);
        QVERIFY(save(dialog));
        QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveSent(p->pageName()));
    }
    const QList<QByteArray> after = records("nvr", DODIV_PARAM_LINE_RULES);
    AnalyticsRuleRecord expected = recordFrom<AnalyticsRuleRecord>(before.at(0));
    expected.enabled = 1;
    expected.rule_switches = 1;
    // Byte 29 holds two bits per rule. Rule 1 occupies the lowest pair, so the second entry of the
    // direction list makes the byte 1.
    setByte(expected, 29, 1);
    // Eight points of 4 bytes each start at byte 32, two for each line. The lines that were not
    // drawn are written as (0, 0), whatever the defaults had there.
    for (int k = 0; k < 8; ++k)
        setPoint(expected, 32 + 4 * k, QPoint(0, 0));
    // The expected values fit a 375 x 300 preview scaled to 704 x 576 and rounded: 100 * 704 / 375
    // = 187.7 becomes 188, and 100 * 576 / 300 is 192. The second point (200, 150) becomes (375,
    // 288) in the same way.
    setPoint(expected, 32, QPoint(188, 192));
    setPoint(expected, 36, QPoint(375, 288));
    QCOMPARE(after.at(0).toHex(), recordBytes(expected).toHex());
    for (int ch = 1; ch < 4; ++ch)
        QCOMPARE(after.at(ch), before.at(ch));

    // A new window has nothing but the device's record to go by. Scaled back, 188 gives 100.1 and
    // 375 gives 199.8, which round to the points originally drawn.
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    auto *p = open<LineCrossing>(dialog, LinePageIndex);
    QVERIFY(p);
    QTRY_VERIFY(p->isEnabled());
    QCOMPARE(p->editor().line(0).first, QPoint(100, 100));
    QCOMPARE(p->editor().line(0).second, QPoint(200, 150));
    QCOMPARE(twoBits(p->directionByte(), 0), 1);
    QVERIFY(p->findChild<GroupBox *>("function")->isChecked());
}

void TestAnalyticsPages::bowTieRefusesSave()
{
    const QList<QByteArray> before = records("nvr", DODIV_PARAM_INTRUSION_RULES);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *p = openOn<PerimeterIntrusion>(dialog, IntrusionPageIndex);
    QVERIFY(p);
    // In this order the first edge runs from (50, 50) to (150, 150) and the third from (150, 50)
    // to (50, 150), so they cross at (100, 100).
    for (QPoint corner : {QPoint(50, 50), QPoint(150, 150), QPoint(150, 50), QPoint(50, 150)})
        click(p->previewWidget(), corner);
    // Four points make the area complete even though its shape is unacceptable; the shape is
    // judged separately.
    QCOMPARE(p->editor().completeMask(), quint8(1));
    QTRY_VERIFY(testsupport::toasts().contains(QStringLiteral("Error position! Couldn't save!")));
    // The second round shows that a refused save can be repeated. Toasts and status text are
    // cleared each time, so that the messages found belong to this attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        testsupport::closeToasts();
        window->statusLabel()->clear();
        QVERIFY(save(dialog));
        QTRY_VERIFY(
            testsupport::toasts().contains(QStringLiteral("Error position! Couldn't save!")));
        QCOMPARE(records("nvr", DODIV_PARAM_INTRUSION_RULES), before);
        // Refused, not stuck: without a further edit Save and Save All stay
        // usable, the status line says the save failed, the area is kept.
        QCOMPARE(window->statusLabel()->text(), saveFailed(NothingSent));
        QVERIFY(window->saveButton()->isEnabled());
        QVERIFY(window->saveAllButton()->isEnabled());
        QVERIFY(window->editState().modified(IntrusionPageIndex));
        QCOMPARE(p->editor().completeMask(), quint8(1));
        QCOMPARE(p->editor().area(0)[1], QPoint(150, 150));
    }
    p->findChild<QPushButton *>("clear")->click();
    placeSquare(p);
    QVERIFY(save(dialog));
    const AnalyticsRuleRecord stored =
        recordFrom<AnalyticsRuleRecord>(records("nvr", DODIV_PARAM_INTRUSION_RULES).at(0));
    // Points start at byte 32 with 4 bytes each, so byte 40 is the third corner: (150, 150)
    // becomes (281.6, 288), rounded to (282, 288).
    QCOMPARE(pointAt(stored, 40), QPoint(282, 288));
}

// The rule type box is stored by the line page only (byte 25, a bit per
// rule). The area pages show the same box but their records give byte 25
// no meaning there: it goes back as the device sent it, whatever the box
// shows, like the rest of the head the page does not interpret.
void TestAnalyticsPages::ruleTypeByte_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("typeByte"); // written, from 0xA4 as read
    QTest::newRow("perimeter intrusion keeps it")
        << IntrusionPageIndex << int(DODIV_PARAM_INTRUSION_RULES) << 0xA4;
    QTest::newRow("stationary object keeps it")
        << StationaryPageIndex << int(DODIV_PARAM_AREA_RULES) << 0xA4;
    // 0xA4 has bit 0 clear. Choosing the second type for rule 1 sets that bit and gives 0xA5, with
    // the bits of the other rules left alone.
    QTest::newRow("line crossing stores rule 1's type")
        << LinePageIndex << int(DODIV_PARAM_LINE_RULES) << 0xA5;
}

void TestAnalyticsPages::ruleTypeByte()
{
    QFETCH(int, index);
    QFETCH(int, id);
    QFETCH(int, typeByte);
    QList<AnalyticsRuleRecord> planted;
    for (const QByteArray &b : records("nvr", id)) {
        AnalyticsRuleRecord r = recordFrom<AnalyticsRuleRecord>(b);
        // Gives each byte a value of its own, such as 0xA7 for byte 7 and 0xBF for byte 31, so
        // that a lost or misplaced byte shows in the comparison.
        for (int at : {0, 7, 25, 30, 31})
            setByte(r, at, quint8(0xA0 + at));
        // The loop's value for this byte, 0xB9, already has bit 0 set and would hide the line
        // page's change; 0xA4 has it clear.
        setByte(r, 25, 0xA4);
        r.rule_switches = 0;
        planted << r;
    }
    plant("nvr", id, planted);
    {
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        // Opened through the common base class, which lets one test body serve all three pages.
        auto *p = openOn<AnalyticsRulePage>(dialog, index);
        QVERIFY(p);
        p->findChild<QPushButton *>("ruleSettings")->click();
        p->findChild<ComboBox *>("ruleSwitch")->setCurrentIndex(1);
        auto *type = p->findChild<ComboBox *>("ruleType");
        QVERIFY(type->isEnabled());
        type->setCurrentIndex(1);
        QVERIFY(save(dialog));
        QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveSent(p->pageName()));
    }
    AnalyticsRuleRecord expected = planted.at(0);
    expected.enabled = 1;
    expected.rule_switches = 1;
    setByte(expected, 25, quint8(typeByte));
    // Only the 32 bytes before the points are compared. The line page, for one, rewrites undrawn
    // points, and that is covered by lineDrawnSavedAndShownAgain.
    QCOMPARE(records("nvr", id).at(0).left(32).toHex(), recordBytes(expected).left(32).toHex());
}

void TestAnalyticsPages::deviceRefusalKeepsEdits()
{
    const QList<QByteArray> before = records("nvr", DODIV_PARAM_INTRUSION_RULES);
    // Without an "on" entry the command starts the refusal; with "on" false, further down, it ends
    // it.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "nvr"},
                         {"id", DODIV_PARAM_INTRUSION_RULES}}));
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    auto *p = openOn<PerimeterIntrusion>(dialog, IntrusionPageIndex);
    QVERIFY(p);
    placeSquare(p);
    QVERIFY(save(dialog));
    QCOMPARE(records("nvr", DODIV_PARAM_INTRUSION_RULES), before);
    // The refusal must leave the drawn area in the editor and Save usable, as the user would
    // otherwise have to draw it again.
    QCOMPARE(p->editor().completeMask(), quint8(1));
    QCOMPARE(p->editor().area(0)[2], QPoint(150, 150));
    QVERIFY(dialog.remoteSetWidget()->saveButton()->isEnabled());
    // Accepted again: the same edits go out.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "nvr"},
                         {"id", DODIV_PARAM_INTRUSION_RULES}, {"on", false}}));
    // No edit comes between the two saves, so whatever is stored now is what the first attempt
    // failed to deliver.
    QVERIFY(save(dialog));
    const AnalyticsRuleRecord stored =
        recordFrom<AnalyticsRuleRecord>(records("nvr", DODIV_PARAM_INTRUSION_RULES).at(0));
    QCOMPARE(pointAt(stored, 40), QPoint(282, 288));
    QCOMPARE(stored.enabled, quint8(1));
}

void TestAnalyticsPages::saveLeavesOneChannelOn()
{
    AnalyticsRuleRecord on =
        recordFrom<AnalyticsRuleRecord>(records("nvr", DODIV_PARAM_AREA_RULES).at(0));
    on.enabled = 1;
    // All four records are alike except for the flag, so any later difference comes from the page.
    AnalyticsRuleRecord off = on;
    off.enabled = 0;
    plant("nvr", DODIV_PARAM_AREA_RULES, {on, off, off, off});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    auto *p = open<StationaryObject>(dialog, StationaryPageIndex);
    QVERIFY(p);
    QTRY_VERIFY(p->isEnabled());
    p->findChild<ComboBox *>("channel")->setCurrentIndex(2);
    QCOMPARE(p->shownChannel(), 2);
    // The group box shows whether any channel runs the function.
    QVERIFY(p->findChild<GroupBox *>("function")->isChecked());
    auto *list = p->findChild<ComboBox *>("list4");
    list->setCurrentIndex(3);
    // The signal that a user's choice would send, which setCurrentIndex leaves out.
    emit list->activated(3);
    QVERIFY(save(dialog));
    const QList<QByteArray> after = records("nvr", DODIV_PARAM_AREA_RULES);
    // The function moves with the shown channel: enabled on 0 before the save, on 2 alone after
    // it. The list's choice is stored in byte 27 of the same record.
    QCOMPARE(recordFrom<AnalyticsRuleRecord>(after.at(2)).enabled, quint8(1));
    QCOMPARE(byteAt(recordFrom<AnalyticsRuleRecord>(after.at(2)), 27), quint8(3));
    for (int ch : {0, 1, 3})
        QCOMPARE(recordFrom<AnalyticsRuleRecord>(after.at(ch)).enabled, quint8(0));
}

void TestAnalyticsPages::copyKeepsRecordChannels()
{
    QList<AnalyticsRuleRecord> planted;
    for (int ch = 0; ch < 4; ++ch) {
        AnalyticsRuleRecord r =
            recordFrom<AnalyticsRuleRecord>(records("nvr", DODIV_PARAM_AREA_RULES).at(ch));
        // Each channel gets its own bit, 1, 2, 4 and 8, and its own list value, so it can be told
        // whether a field was copied or kept.
        r.record_channels = 1u << ch;
        r.lists[0] = quint8(ch);
        planted << r;
    }
    plant("nvr", DODIV_PARAM_AREA_RULES, planted);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    auto *p = openOn<StationaryObject>(dialog, StationaryPageIndex);
    QVERIFY(p);
    placeSquare(p);
    p->OnClickBtnCopy();
    CopyWidget *copy = p->copyDialog();
    QVERIFY(copy);
    // The source channel cannot be chosen as its own target.
    QVERIFY(!copy->channelBoxes[0]->isEnabled());
    copy->channelBoxes[1]->setChecked(true);
    copy->channelBoxes[3]->setChecked(true);
    copy->okButton->click();
    QVERIFY(save(dialog));
    const QList<QByteArray> after = records("nvr", DODIV_PARAM_AREA_RULES);
    const AnalyticsRuleRecord source = recordFrom<AnalyticsRuleRecord>(after.at(0));
    // In this record the points start at byte 40, not 32, so byte 44 is the second corner (150,
    // 50), stored as (282, 96).
    QCOMPARE(pointAt(source, 44), QPoint(282, 96));
    for (int ch : {1, 3}) {
        const AnalyticsRuleRecord t = recordFrom<AnalyticsRuleRecord>(after.at(ch));
        QCOMPARE(t.record_channels, 1u << ch);
        QCOMPARE(t.enabled, quint8(0)); // the function runs on the shown channel
        // Bytes 9 to 15 and all from 20 on must match the source. The two fields checked above lie
        // outside these ranges, as they differ between channels.
        QCOMPARE(after.at(ch).mid(20), after.at(0).mid(20));
        QCOMPARE(after.at(ch).mid(9, 7), after.at(0).mid(9, 7));
    }
    // Channel 2 was not ticked and keeps the value planted for it.
    QCOMPARE(recordFrom<AnalyticsRuleRecord>(after.at(2)).lists[0], quint8(2));
}

void TestAnalyticsPages::cameraHidesChannelsAndKeepsUntouched()
{
    RemoteConfigDialogBase dialog(m_devices["cam"].get());
    dialog.show();
    auto *p = open<PerimeterIntrusion>(dialog, IntrusionPageIndex);
    QVERIFY(p);
    QTRY_VERIFY(p->isEnabled());
    // For a camera an empty coordinate is 0, which is why a corner drawn at x = 0 has to be moved,
    // as checked at the end.
    QCOMPARE(p->emptyValue(), 0);
    QVERIFY(p->findChild<ComboBox *>("channel")->isHidden());
    QVERIFY(p->findChild<QPushButton *>("copy")->isHidden());
    // The factory's -1 points are no areas on a camera.
    QCOMPARE(p->editor().completeMask(), quint8(0));
    switchOn(p);
    p->findChild<QPushButton *>("ruleSettings")->click();
    // Rule 2 is edited so that rule 1 can show what happens to points nobody touched.
    p->findChild<ComboBox *>("ruleNumber")->setCurrentIndex(1);
    for (QPoint corner : {QPoint(0, 50), QPoint(150, 50), QPoint(150, 150), QPoint(50, 150)})
        click(p->previewWidget(), corner);
    QVERIFY(save(dialog));
    const AnalyticsRuleRecord stored =
        recordFrom<AnalyticsRuleRecord>(records("cam", DODIV_PARAM_INTRUSION_RULES).at(0));
    // Rule 2 begins at byte 32 + 4 * 4 = 48. Its first corner moves from x = 0 to 1, and 1 * 704 /
    // 375 = 1.88 is rounded to 2.
    QCOMPARE(pointAt(stored, 48), QPoint(2, 96)); // x = 0 placed at 1
    QCOMPARE(pointAt(stored, 32), QPoint(-1, -1)); // untouched rule 1
}

// Checks only that no button is offered for these pages; the tests below reach them by calling
// openPage with 30, 31 and 32.
void TestAnalyticsPages::olderPagesThroughSlots()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    for (int index : {30, 31, 32})
        QVERIFY(!window->buttonAvailable(index));
}

void TestAnalyticsPages::peaLineAndPerimeterSaved()
{
    const QList<QByteArray> before = records("nvr", DODIV_PARAM_LINE_RULES);
    {
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        dialog.show();
        RemoteSetWidget *window = dialog.remoteSetWidget();
        window->openPage(30);
        auto *p = qobject_cast<PEAPage *>(window->page(30));
        QVERIFY(p);
        QTRY_VERIFY(p->isEnabled());
        switchOn(p);
        // Rule 2 becomes a two-way perimeter before anything is drawn.
        p->findChild<QPushButton *>("ruleSettings")->click();
        p->findChild<ComboBox *>("ruleNumber")->setCurrentIndex(1);
        p->findChild<ComboBox *>("ruleSwitch")->setCurrentIndex(1);
        p->findChild<ComboBox *>("ruleType")->setCurrentIndex(1);
        // A two-way perimeter leaves no direction to choose, so the box is disabled.
        QVERIFY(!p->findChild<ComboBox *>("direction")->isEnabled());
        click(p->previewWidget(), {100, 100}); // rule 1: a line
        click(p->previewWidget(), {200, 150});
        // Eight corners in order around an octagon, the number a two-way perimeter takes. The two
        // clicks before have completed rule 1's line, so these go to rule 2.
        const QPoint points[] = {{100, 50}, {200, 50}, {250, 100}, {250, 200},
                                 {200, 250}, {100, 250}, {50, 200}, {50, 100}};
        for (QPoint at : points)
            click(p->previewWidget(), at);
        // Bits 0 and 1: both the line of rule 1 and the perimeter of rule 2 are drawn.
        QCOMPARE(p->editor().drawnMask(), quint8(3));
        QVERIFY(save(dialog));
        QCOMPARE(window->statusLabel()->text(), saveSent(p->pageName()));
    }
    const AnalyticsRuleRecord after =
        recordFrom<AnalyticsRuleRecord>(records("nvr", DODIV_PARAM_LINE_RULES).at(0));
    QCOMPARE(after.enabled, quint8(1));
    // Bit 1 alone, because the test switched on rule 2 and not rule 1, whose line is stored all
    // the same.
    QCOMPARE(after.rule_switches, quint8(2));
    QCOMPARE(after.function[0], quint8(2)); // rule 2 a perimeter
    QCOMPARE(pointAt(after, 32), QPoint(188, 192));
    QCOMPARE(pointAt(after, 36), QPoint(375, 288));
    // A line uses two of the rule's eight points, and the rest are written as -1.
    QCOMPARE(pointAt(after, 40), QPoint(-1, -1));
    // Each rule takes 8 points of 4 bytes, so rule 2 starts at 32 + 32 = 64 and its eighth point
    // lies at 64 + 28 = 92.
    QCOMPARE(pointAt(after, 64), QPoint(188, 96));
    QCOMPARE(pointAt(after, 92), QPoint(94, 192));
    // Rules from the third on begin at byte 96 and have to keep the device's bytes.
    QCOMPARE(recordBytes(after).mid(96), before.at(0).mid(96));

    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.remoteSetWidget()->openPage(30);
    auto *p = qobject_cast<PEAPage *>(dialog.remoteSetWidget()->page(30));
    QVERIFY(p);
    QTRY_VERIFY(p->isEnabled());
    QCOMPARE(p->editor().lines().value(0).p2, QPoint(200, 150));
    QCOMPARE(p->editor().perimeters().value(1)[7], QPoint(50, 100));
}

// Draws two of rule 1's rectangles, one of them backwards, and follows them to the record and into
// a new window.
void TestAnalyticsPages::oscRectanglesSaved()
{
    {
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        dialog.show();
        RemoteSetWidget *window = dialog.remoteSetWidget();
        window->openPage(32);
        auto *p = qobject_cast<OSCPage *>(window->page(32));
        QVERIFY(p);
        QTRY_VERIFY(p->isEnabled());
        switchOn(p);
        p->findChild<QPushButton *>("ruleSettings")->click();
        for (const char *name : {"area1", "area2"})
            p->findChild<CheckBox *>(name)->click();
        // Dragged from the bottom right to the top left. The record must still hold the top left
        // corner first, so byte 40 expects (50, 60) as (94, 115).
        dragLine(p->previewWidget(), {150, 160}, {50, 60});
        dragLine(p->previewWidget(), {200, 100}, {260, 180});
        QCOMPARE(p->editor().presentMask(0), quint8(3));
        QVERIFY(save(dialog));
    }
    const AnalyticsRuleRecord after =
        recordFrom<AnalyticsRuleRecord>(records("nvr", DODIV_PARAM_AREA_RULES).at(0));
    // One bit per rectangle: 1 and 2 are present.
    QCOMPARE(byteAt(after, 32), quint8(3));
    QCOMPARE(pointAt(after, 40), QPoint(94, 115));
    QCOMPARE(pointAt(after, 44), QPoint(282, 307));
    // A rectangle takes two points, 8 bytes, so the third starts at 40 + 16 = 56.
    QCOMPARE(i16At(after, 56), qint16(-1)); // rectangle 3 not drawn

    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.remoteSetWidget()->openPage(32);
    auto *p = qobject_cast<OSCPage *>(dialog.remoteSetWidget()->page(32));
    QVERIFY(p);
    QTRY_VERIFY(p->isEnabled());
    // Read back in the preview's scale: 115 gives 59.9 and 307 gives 159.9, which round to the
    // drawn 60 and 160.
    QCOMPARE(p->editor().area(0, 0), QRect(QPoint(50, 60), QPoint(150, 160)));
    QCOMPARE(p->editor().area(0, 1), QRect(QPoint(200, 100), QPoint(260, 180)));
    QVERIFY(p->findChild<CheckBox *>("area2")->isChecked());
}

namespace {

// Copies no more than the record holds, and zeroes it first, so a shorter element leaves zeros at
// the end instead of stray memory.
AvdRecord avdFrom(const QByteArray &b)
{
    AvdRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, b.constData(), qMin<size_t>(sizeof r, size_t(b.size())));
    return r;
}

// The pointer comes over the box, then clicks it.
void userClick(QAbstractButton *box)
{
    // A bare click() sends no Enter event, so it is sent first to match what a real pointer would
    // cause.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(box, &enter);
    box->click();
}

// Opens page 31 by its index, as it has no button, and waits until the device's values are in.
// Null means a wrong page type or a read that did not finish in time.
AVDPage *openAvd(RemoteConfigDialogBase &dialog)
{
    dialog.show();
    dialog.remoteSetWidget()->openPage(31);
    auto *p = qobject_cast<AVDPage *>(dialog.remoteSetWidget()->page(31));
    if (!p || !QTest::qWaitFor([p] { return p->isEnabled(); }, DeviceHangMs))
        return nullptr;
    return p;
}

} // namespace

// Starts from a record of zeros with two odd values in it. Saving must raise the level to the
// slider's minimum, store the edits and hand the odd values back unchanged.
void TestAnalyticsPages::avdZeroRecordAndKeptValues()
{
    AvdRecord zero;
    std::memset(&zero, 0, sizeof zero);
    AvdRecord planted = zero;
    // The list has no such entry and therefore shows no selection (-1); saving must not turn that
    // into a stored value.
    planted.list10 = 9; // beyond the list
    planted.reserved29[4] = 0x5a;
    plantAvd("nvr", {planted, zero, zero, zero});
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    AVDPage *p = openAvd(dialog);
    QVERIFY(p);
    // The stored level is 0, below what the slider can show, so it displays 1, and 1 is what the
    // save writes.
    QCOMPARE(p->findChild<Slider *>("level")->value(), 1);
    QCOMPARE(p->findChild<ComboBox *>("list1477")->currentIndex(), -1);
    auto *outputs = p->findChild<RecScheduleBox *>("alarmOutputs");
    QCOMPARE(outputs->buttonCount(), 3);
    QVERIFY(p->findChild<ComboBox *>("alarmOutput")->isHidden());
    QWidget *second = outputs->button(1);
    // Worked out again at each call, since the layout may still move the button within its box.
    const auto centre = [&] { return second->mapTo(outputs, second->rect().center()); };
    auto *detection = p->findChild<GroupBox *>("detection");
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(detection, &enter);
    detection->setChecked(true);
    emit detection->clicked(true);
    // Waits until the layout has placed the second button under the computed point; a click sent
    // earlier could miss it.
    QTRY_COMPARE(outputs->buttonAt(centre()), 1);
    // The click goes to the surrounding box, which finds the button by position, and not to the
    // button itself.
    click(outputs, centre());
    QVERIFY(outputs->button(1)->isChecked());
    userClick(p->findChild<CheckBox *>("kind2"));
    QVERIFY(save(dialog));
    const AvdRecord after = avdFrom(records("nvr", DODIV_PARAM_AVD).at(0));
    QCOMPARE(after.level, quint8(1));
    QCOMPARE(after.enabled, quint8(1));
    QCOMPARE(after.list10, quint8(9));
    // The box named kind2 stands for bit 2, hence 0x4.
    QCOMPARE(after.kinds, 0x4u);
    QCOMPARE(after.alarm_outputs[0], quint8(0));
    QCOMPARE(after.alarm_outputs[1], quint8(1));
    QCOMPARE(after.alarm_outputs[2], quint8(0));
    QCOMPARE(after.reserved29[4], quint8(0x5a));
}

void TestAnalyticsPages::avdKindsOnTypeZero()
{
    AvdRecord r;
    std::memset(&r, 0, sizeof r);
    r.level = 3;
    // Bits 0 and 4 to 7. The last four belong to boxes that are hidden on this device, so the user
    // cannot see or change them.
    r.kinds = 0xf1;
    QList<AvdRecord> list;
    for (int ch = 0; ch < 16; ++ch)
        list << r;
    plantAvd("dvr", list);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    AVDPage *p = openAvd(dialog);
    QVERIFY(p);
    for (int k = 4; k < 8; ++k)
        QVERIFY(p->findChild<CheckBox *>(QStringLiteral("kind%1").arg(k))->isHidden());
    QVERIFY(!p->findChild<ComboBox *>("alarmOutput")->isHidden());
    userClick(p->findChild<CheckBox *>("kind0"));
    QVERIFY(save(dialog));
    // Clearing kind0 removes bit 0 alone; the hidden bits survive the save.
    QCOMPARE(avdFrom(records("dvr", DODIV_PARAM_AVD).at(0)).kinds, 0xf0u);
}

void TestAnalyticsPages::avdDivisorAndCopy()
{
    QList<AvdRecord> list;
    for (int ch = 0; ch < 16; ++ch) {
        AvdRecord r;
        std::memset(&r, 0, sizeof r);
        r.level = 2;
        // A different bit for each channel, to prove that a copy leaves every target its own
        // record channels.
        r.record_channels = 1u << ch;
        list << r;
    }
    plantAvd("dvr", list);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    AVDPage *p = openAvd(dialog);
    QVERIFY(p);
    // The channel list offers 4 entries although the page holds all 16 records.
    QCOMPARE(p->findChild<ComboBox *>("channel")->count(), 4);
    QCOMPARE(p->records().size(), size_t(16));
    p->findChild<Slider *>("level")->setValue(5);
    p->OnClickBtnCopy();
    QVERIFY(p->copyDialog());
    // Targets beyond the four listed channels can be ticked as well, up to the last record.
    for (int ch : {5, 9, 15})
        p->copyDialog()->channelBoxes[size_t(ch)]->setChecked(true);
    p->copyDialog()->okButton->click();
    QVERIFY(save(dialog));
    const QList<QByteArray> after = records("dvr", DODIV_PARAM_AVD);
    QCOMPARE(after.size(), 16);
    // The source and the three targets have the new level 5, each with its own channel bit.
    // Channel 1 was not ticked and stays at 2.
    for (int ch : {0, 5, 9, 15}) {
        QCOMPARE(avdFrom(after.at(ch)).level, quint8(5));
        QCOMPARE(avdFrom(after.at(ch)).record_channels, 1u << ch);
    }
    QCOMPARE(avdFrom(after.at(1)).level, quint8(2));
}

void TestAnalyticsPages::shapesOverMovingVideo()
{
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    auto *p = open<LineCrossing>(dialog, LinePageIndex);
    QVERIFY(p);
    QTRY_VERIFY(p->isEnabled());
    // The preview has to be running first; otherwise the line would be drawn over a still widget
    // and prove nothing about video.
    QTRY_VERIFY(p->preview().running());
    switchOn(p);
    dragLine(p->previewWidget(), {40, 200}, {300, 200});
    const QRgb yellow = RuleEditing::Yellow;
    // The point (150, 200) lies on the horizontal line from x = 40 to 300. The grab is repeated
    // for up to 10 seconds, as frames and the line reach the widget in their own time.
    QTRY_VERIFY_WITH_TIMEOUT(p->previewWidget()->grab().toImage().pixel(150, 200) == yellow, 10000);
    // The handle for grabbing the line hangs down and to the right of its first end, reaching 16
    // pixels each way.
    QCOMPARE(p->editor().hitBox(0), QRect(QPoint(40, 200), QPoint(56, 216)));
}

// As the class with Q_OBJECT is defined in this .cpp, its moc code is included right after.
OCELLUS_TEST_MAIN(TestAnalyticsPages)
#include "tst_analyticspages.moc"
