// The alarm input and event pages against emulated recorders: outputs,
// channels and the copy reach the device's records in their own bytes,
// inputs without a record are not offered, and records the page does not
// show go back as read.
#include "support/testhome.h"
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/configrecords.h"
#include "remoteconfig/alarm/alarminputpage.h"
#include "remoteconfig/advanced/eventspage.h"
#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include "dodiv/dodivalarms.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QJsonArray>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {
constexpr int AlarmIn = 16;
constexpr int Events = 28;

// A bare click() delivers no Enter event, so one is sent first, as if the pointer had moved onto
// the box.
void click(QAbstractButton *box)
{
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(box, &enter);
    box->click();
}
} // namespace

// The cases share one fleet and its logged-in devices, while each case opens its own dialog. A
// case usually reads the records first, changes something through the page, saves, and compares
// the records byte by byte with an expected copy built from the first reading.
class TestAlarmInputPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void outputs_data();
    void outputs();
    void inputsWithoutRecordNotOffered();
    void copyKeepsRecordChannels();
    void eventItemsAndUntouchedOutputs();

private:
    QList<QByteArray> records(const QString &device, int id);
    ParamDlg *open(RemoteConfigDialogBase &dialog, int index);
    void save(RemoteConfigDialogBase &dialog);

    DevsimFixture m_devsim;
    // Owns the logged-in devices by fleet name. Dialogs borrow the raw pointer, so a dialog has to
    // be gone before its entry is.
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestAlarmInputPage::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    // The three recorders differ in info byte 169: with 1 the page shows a single output check
    // box, with 4 a row of four toggles, and dvr0 leaves it unset.
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("dvr1", "dvr", {{"channels", 4}, {"infoBytes", QJsonObject{{"169", 1}}}}),
         fleetDevice("dvr4", "dvr",
                     {{"channels", 4}, {"alarmInputs", 8}, {"infoBytes", QJsonObject{{"169", 4}}}}),
         fleetDevice("dvr0", "dvr", {{"channels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr1", "dvr4", "dvr0"}) {
        // Tested before it is stored, so the cases find a device under each of the three names.
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // Answers yes to message dialogs at once; without the hook a modal dialog would hold up the
    // run. cleanupTestCase takes it out again.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestAlarmInputPage::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    // The device objects go before DevCleanup, so none outlives the library it was logged in
    // through.
    m_devices.clear();
    DevCleanup();
}

void TestAlarmInputPage::cleanup()
{
    Settings::instance()->clearEditionFlags();
    // Qt Test runs this after each case, failed ones included. Each device gets a defaults request
    // for category 3, and a refusal fails the test.
    for (auto &[name, device] : m_devices) {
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
}

QList<QByteArray> TestAlarmInputPage::records(const QString &device, int id)
{
    // Asks the emulator directly and not through the client, so the checks see what the device
    // holds and not what the page believes it sent.
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    return out;
}

ParamDlg *TestAlarmInputPage::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    // Null stands for a missing button, a button not available, or a click that did not bring up
    // the page. qobject_cast passes null on, so the callers' QVERIFY catches each of these.
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? window->page(index) : nullptr;
}

void TestAlarmInputPage::save(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // Waits for the button, as it may not be enabled at once. A failure here leaves only this
    // helper: the calling case is marked failed but runs on.
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // Compared without waiting, so the "sent" text has to be there by the time the click returns.
    QCOMPARE(window->statusLabel()->text(), saveSent(window->page(window->shownIndex())->pageName()));
}

void TestAlarmInputPage::outputs_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("outputBytes"); // 20 to 23
    QTest::addColumn<int>("byte9");
    // The explicit length 4 keeps the zeros; without it the array would end at the first one and
    // hold a single byte.
    QTest::newRow("one output: bytes 9 and 20") << "dvr1" << QByteArray("\1\0\0\0", 4) << 1;
    QTest::newRow("four outputs, toggles 1 and 3") << "dvr4" << QByteArray("\1\0\1\0", 4) << 0;
}

void TestAlarmInputPage::outputs()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, outputBytes);
    QFETCH(int, byte9);
    const QList<QByteArray> before = records(device, DODIV_PARAM_ALARM_INPUT);
    {
        // The inner block destroys the dialog before the records are read again.
        RemoteConfigDialogBase dialog(m_devices[device].get());
        dialog.show();
        auto *p = qobject_cast<AlarmPage *>(open(dialog, AlarmIn));
        QVERIFY(p);
        auto *single = p->findChild<CheckBox *>("output");
        auto *box = p->findChild<RecScheduleBox *>("outputs");
        if (device == "dvr1") {
            QVERIFY(single->isVisibleTo(p));
            click(single);
        } else {
            QVERIFY(!single->isVisibleTo(p));
            QVERIFY(box->isVisibleTo(p));
            QCOMPARE(box->buttonCount(), 4);
            // Toggles 0 and 2 belong to bytes 20 and 22, which gives the expected 1, 0, 1, 0.
            for (int i : {0, 2}) {
                QTest::mouseClick(box->button(i), Qt::LeftButton);
            }
        }
        save(dialog);
    }
    const QList<QByteArray> after = records(device, DODIV_PARAM_ALARM_INPUT);
    // Starting from the record as read and changing just bytes 20 to 23 and byte 9 makes a change
    // to another byte fail too. The hex form keeps a mismatch readable.
    QByteArray expected = before.at(0);
    expected.replace(20, 4, outputBytes);
    expected[9] = char(byte9);
    QCOMPARE(after.at(0).toHex(), expected.toHex());
    QCOMPARE(after.mid(1), before.mid(1));
}

void TestAlarmInputPage::inputsWithoutRecordNotOffered()
{
    // Eight inputs, four records: inputs 5 to 8 have nothing to write into.
    RemoteConfigDialogBase dialog(m_devices["dvr4"].get());
    dialog.show();
    auto *p = qobject_cast<AlarmPage *>(open(dialog, AlarmIn));
    QVERIFY(p);
    QCOMPARE(p->findChild<QComboBox *>("input")->count(), 4);
}

void TestAlarmInputPage::copyKeepsRecordChannels()
{
    const QList<QByteArray> before = records("dvr4", DODIV_PARAM_ALARM_INPUT);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr4"].get());
        dialog.show();
        auto *p = qobject_cast<AlarmPage *>(open(dialog, AlarmIn));
        QVERIFY(p);
        auto *type = p->findChild<ComboBox *>("type");
        type->setCurrentIndex(2);
        // setCurrentIndex alone does not send activated, the signal of a user's choice.
        emit type->activated(2);
        p->findChild<QPushButton *>("copy")->click();
        CopyWidget *copy = p->copyDialog();
        QVERIFY(copy);
        // Box 0 is the input being copied from. Box 5 stands for the sixth input, which has no
        // record on this device.
        QVERIFY(!copy->channelBoxes[0]->isEnabled());
        QVERIFY(!copy->channelBoxes[5]->isEnabled());
        copy->channelBoxes[1]->setChecked(true);
        copy->channelBoxes[2]->setChecked(true);
        copy->okButton->click();
        save(dialog);
    }
    const QList<QByteArray> after = records("dvr4", DODIV_PARAM_ALARM_INPUT);
    // The row chosen above, 2, is what byte 8 of the source record holds after the save.
    QCOMPARE(int(after.at(0).at(8)), 2);
    for (int i = 1; i < 3; ++i) {
        // A copy takes over the source record except for bytes 0 to 7 and 12 to 15, which each
        // target keeps from its own earlier record.
        QByteArray expected = after.at(0);
        expected.replace(0, 8, before.at(i).left(8));
        expected.replace(12, 4, before.at(i).mid(12, 4));
        QCOMPARE(after.at(i).toHex(), expected.toHex());
    }
    // The fourth input was not ticked, so its record must be unchanged.
    QCOMPARE(after.at(3), before.at(3));
}

void TestAlarmInputPage::eventItemsAndUntouchedOutputs()
{
    QList<QByteArray> planted = records("dvr0", DODIV_PARAM_EVENTS);
    QCOMPARE(planted.size(), 3);
    // Output bytes of a device without outputs go back as read.
    planted[1][12] = char(7);
    // Byte 8 is the event's handled state: set here, it makes the group box open checked for
    // record 1, and unticking the box must bring it back to 0.
    planted[1][8] = char(1);
    QJsonArray list;
    for (const QByteArray &e : planted)
        list.append(QString::fromLatin1(e.toBase64()));
    QVERIFY(m_devsim.ok(
        {{"cmd", "param"}, {"device", "dvr0"}, {"id", DODIV_PARAM_EVENTS}, {"elements", list}}));
    {
        RemoteConfigDialogBase dialog(m_devices["dvr0"].get());
        dialog.show();
        auto *p = qobject_cast<EventsPage *>(open(dialog, Events));
        QVERIFY(p);
        // The page opens on record 2, so event row 1 has to be chosen to reach the planted record.
        QCOMPARE(p->shownRecord(), 2);
        p->findChild<QComboBox *>("event")->setCurrentIndex(1);
        QCOMPARE(p->shownRecord(), 1);
        auto *group = p->findChild<QGroupBox *>("handled");
        QVERIFY(group->isChecked());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(group, &enter);
        group->setChecked(false);
        // setChecked changes the box without sending clicked, so the signal is emitted by hand
        // with the new state.
        emit group->clicked(false);
        QVERIFY(!p->findChild<ComboBox *>("option1477")->isEnabled());
        save(dialog);
    }
    const QList<QByteArray> after = records("dvr0", DODIV_PARAM_EVENTS);
    QByteArray expected = planted.at(1);
    expected[8] = 0;
    expected[12] = 1;
    QCOMPARE(after.at(1).toHex(), expected.toHex());
    // Records 0 and 2 must come back exactly as planted, although record 2 was on show before the
    // event was changed.
    QCOMPARE(after.at(0), planted.at(0));
    QCOMPARE(after.at(2), planted.at(2));
}

OCELLUS_TEST_MAIN(TestAlarmInputPage)
#include "tst_alarminputpage.moc"
