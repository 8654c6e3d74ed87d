// The schedule and snapshot plan pages against emulated devices: a drag or
// a toggle reaches exactly its record's bytes, a copy changes only the
// checked channels or days, the device's factory copy comes back as an
// unsaved edit, and records the device planted keep what the page does
// not draw.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "device/devicefacade.h"
#include "device/configrecords.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/framework/newnvrschedulepage.h"
#include "remoteconfig/record/recparapage.h"
#include "remoteconfig/record/schedulepage.h"
#include "remoteconfig/capture/captureset.h"
#include "remoteconfig/framework/weekscheduleboard.h"
#include "remoteconfig/framework/weekschedulepage.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QtEndian>
#include <QTest>

#include <cstddef>
#include <cstring>

using namespace RemoteConfigTest;

namespace {

// These are window page indices, passed to open() and to the window's edit state; they are not
// parameter ids such as 520 or 599.
constexpr int ScheduleIndex = 4;
constexpr int EmailIndex = 10;
constexpr int AnalysisIndex = 33;
constexpr int SettingsIndex = 49;
constexpr int PlanIndex = 50;

// Delivers one left-button event synchronously, so the event can live on the stack. The held
// buttons are empty on release, as Qt reports them, while press and move carry the left button.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Drags over half hours s0 to s1 of one day, as the user does.
void dragDay(WeekScheduleBoard *board, int day, int s0, int s1)
{
    // Both ends count: 16 to 23 covers eight half hours, 08:00 to 12:00. With s0 equal to s1 the
    // drag covers a single cell.
    sendMouse(board, QEvent::MouseButtonPress, board->cellRect(day, s0).center());
    sendMouse(board, QEvent::MouseMove, board->cellRect(day, s1).center());
    sendMouse(board, QEvent::MouseButtonRelease, board->cellRect(day, s1).center());
}

// Reads four bytes without a check, so the record must reach at least to offset + 4.
quint32 wordAt(const QByteArray &record, int offset)
{
    return qFromLittleEndian<quint32>(record.constData() + offset);
}

} // namespace

class TestSchedulePages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void pageClassPerDevice_data();
    void pageClassPerDevice();
    void dragSavedAndShownAgain_data();
    void dragSavedAndShownAgain();
    void copyToChannels_data();
    void copyToChannels();
    void defaultsAreAnUnsavedEdit();
    void deviceRefusalKeepsEdits();
    void failedQueryRefusesSave_data();
    void failedQueryRefusesSave();
    void fewerRecordsThanChannels();
    void undefinedTypeBitsKept();
    void olderPageCopiesDays();
    void olderPageModeChoicesMarkThePage();
    void olderPageWithoutModes();
    void emailHoursDeviceWideType();
    void snapshotSettings();
    void recordParametersByChannelNumber();

private:
    // Reads what the emulated device holds, past the client, so the tests compare stored bytes and
    // not what a page believes it sent.
    QList<QByteArray> records(const QString &device, int id, QByteArray *head = nullptr);
    void plant(const QString &device, int id, const QList<QByteArray> &elements,
               const QByteArray &head = {});
    ParamDlg *open(RemoteConfigDialogBase &dialog, int index);
    void save(RemoteConfigDialogBase &dialog, ParamDlg *page);

    // Stands before the devices so that it outlives them on destruction.
    DevsimFixture m_devsim;
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

void TestSchedulePages::initTestCase()
{
    initClient();
    const QString error = startRemoteFleet(
        &m_devsim,
        {fleetDevice("nvr", "nvr", {{"channels", 4}}),
         fleetDevice("dvr", "dvr", {{"channels", 4}}),
         fleetDevice("dvr0", "dvr", {{"channels", 4}, {"alarmInputs", 0}}),
         fleetDevice("hvr", "hybrid", {{"channels", 8}, {"analogChannels", 4}}),
         fleetDevice("hvr20", "hybrid", {{"channels", 48}, {"analogChannels", 16}, {"alarmInputs", 20}}),
         // Family code 2 with the analysis pages.
         fleetDevice("ana", "dvr", {{"channels", 4}, {"infoBytes", QJsonObject{{"234", 2}, {"416", 8}}}}),
         fleetDevice("cam0", "camera", {{"sdCardPage", "0"}}),
         fleetDevice("nvroff", "nvr",
                     {{"channels", 4},
                      {"offlineChannels", QJsonArray{1}},
                      {"infoBytes", QJsonObject{{"244", 0}}}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"nvr", "dvr", "dvr0", "hvr", "hvr20", "ana", "cam0", "nvroff"}) {
        // Each login is kept for the whole run and shared by the tests, which is why cleanup() has
        // to bring every device back to a known state.
        auto device = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY2(device, name);
        m_devices[QLatin1String(name)] = std::move(device);
    }
    // The value arrives some time after the login. Without the wait the camera could still seem to
    // have the page that pageClassPerDevice() expects to be absent.
    QTRY_COMPARE_WITH_TIMEOUT(m_devices["cam0"]->sdCardPage, 0, 10000);
    // Answers every dialog run through exec() with yes at once; otherwise a question would wait
    // for a user and hold up the test.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

void TestSchedulePages::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    m_devices.clear();
    DevCleanup();
}

// Brings each device back online and lets it accept writes to 520 again before anything is
// restored, since the restore is itself a write that must succeed. It runs after every data row,
// so no row sees records another one planted.
void TestSchedulePages::cleanup()
{
    for (auto &[name, device] : m_devices) {
        QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", name}}));
        QTRY_COMPARE_WITH_TIMEOUT(device->getLoginState(), int(LUDevice::Online), 15000);
        QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", name}, {"id", 520}, {"on", false}}));
    }
    // Back to the factory values: the categories that restore these records.
    for (auto &[name, device] : m_devices) {
        Q_UNUSED(name);
        DODivDefaultsRecord r;
        // The record is zeroed first, so only the categories switched on below are restored.
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        // Without these three, the planted and saved records would still be there for the next
        // test.
        r.categories[2] = r.categories[3] = r.categories[4] = 1;
        ParamSetRequest request;
        std::memset(&request, 0, sizeof request);
        request.paramId = DODIV_PARAM_DEFAULTS;
        request.head = &r;
        // The request points at the local record, which stays alive through the call. A result
        // other than 0 fails the test at hand, not the next one that relies on the factory values.
        QCOMPARE(DevSetParam(device->getSession(), &request), 0);
    }
    Settings::instance()->clearEditionFlags();
}

// A reply without elements gives an empty list, so callers that index into it check or rely on the
// size. The head is decoded only when the caller asks for it.
QList<QByteArray> TestSchedulePages::records(const QString &device, int id, QByteArray *head)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", id}});
    QList<QByteArray> out;
    for (const QJsonValue &e : reply.value("elements").toArray())
        out << QByteArray::fromBase64(e.toString().toLatin1());
    if (head)
        *head = QByteArray::fromBase64(reply.value("head").toString().toLatin1());
    return out;
}

// Replaces the device's whole list, so callers read all the records, change some bytes and pass
// the full list back. Without a head argument an empty head is sent. The check inside returns only
// from this helper: the test goes on after a failure.
void TestSchedulePages::plant(const QString &device, int id, const QList<QByteArray> &elements,
                              const QByteArray &head)
{
    QJsonArray list;
    for (const QByteArray &e : elements)
        list.append(QString::fromLatin1(e.toBase64()));
    QVERIFY(m_devsim.ok({{"cmd", "param"},
                         {"device", device},
                         {"id", id},
                         {"elements", list},
                         {"head", QString::fromLatin1(head.toBase64())}}));
}

// Goes the user's way, through the button. The result is null when there is no button, when it is
// not available, or when the window stayed on another page, so a null does not tell which.
ParamDlg *TestSchedulePages::open(RemoteConfigDialogBase &dialog, int index)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QPushButton *button = window->pageButton(index);
    if (!button || !window->buttonAvailable(index))
        return nullptr;
    button->click();
    return window->shownIndex() == index ? window->page(index) : nullptr;
}

void TestSchedulePages::save(RemoteConfigDialogBase &dialog, ParamDlg *page)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // The edit reaches the window through the event loop, so the button may become enabled only
    // after a moment.
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    // Expects the text for settings that were sent, so this helper fits only saves that the device
    // accepts. Its checks end the helper, not the calling test.
    QCOMPARE(window->statusLabel()->text(), saveSent(page->pageName()));
}

void TestSchedulePages::pageClassPerDevice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("className"); // empty: no button
    QTest::newRow("recorder: half hours") << "nvr" << ScheduleIndex << "NewNVRSchedulePage";
    QTest::newRow("older recorder: hour rows") << "dvr" << ScheduleIndex << "SchedulePage";
    // This device is of the recorder kind too, like the row above; the info bytes set in
    // initTestCase() make the difference.
    QTest::newRow("family code 2: half hours") << "ana" << ScheduleIndex << "NewNVRSchedulePage";
    QTest::newRow("analysis schedule") << "ana" << AnalysisIndex << "NewDVRSchedulePage";
    QTest::newRow("hybrid snapshot plan") << "hvr" << PlanIndex << "CapturePlan";
    QTest::newRow("camera without SD card") << "cam0" << ScheduleIndex << "";
}

void TestSchedulePages::pageClassPerDevice()
{
    QFETCH(QString, device);
    QFETCH(int, index);
    QFETCH(QString, className);
    // The name must be one of the fleet: for an unknown one, operator[] would add a null entry to
    // the map.
    RemoteConfigDialogBase dialog(m_devices[device].get());
    ParamDlg *p = open(dialog, index);
    if (className.isEmpty()) {
        QVERIFY(!p);
        return;
    }
    QVERIFY(p);
    // Compares the exact class, since a cast would also accept a class derived from the expected
    // one.
    QCOMPARE(QString::fromLatin1(p->metaObject()->className()), className);
    QVERIFY(p->isEnabled());
}

void TestSchedulePages::dragSavedAndShownAgain_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("tableOffset");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("type");
    // The type is a bit number: type 1 is the mask 0x02 in each half hour's byte.
    QTest::newRow("recorder, Monday 08:00-12:00 in type 1")
        << "nvr" << ScheduleIndex << 520 << int(offsetof(RecordScheduleRecord, week)) << 0 << 1;
    QTest::newRow("recorder, channel 3 in type 2")
        << "nvr" << ScheduleIndex << 520 << int(offsetof(RecordScheduleRecord, week)) << 2 << 2;
    QTest::newRow("analysis, channel 2 in type 1")
        << "ana" << AnalysisIndex << 585 << int(offsetof(AnalysisScheduleRecord, week)) << 1
        << 1;
    // On this device index 4 is the first channel after the four analog ones.
    QTest::newRow("snapshot plan, IP channel 1 in type 2")
        << "hvr" << PlanIndex << 599 << int(offsetof(CapturePlanRecord, week)) << 4 << 2;
}

void TestSchedulePages::dragSavedAndShownAgain()
{
    QFETCH(QString, device);
    QFETCH(int, index);
    QFETCH(int, id);
    QFETCH(int, tableOffset);
    QFETCH(int, channel);
    QFETCH(int, type);
    LUDevice *dev = m_devices[device].get();
    // Taken from the device before the window opens, as the base for the expected bytes.
    const QList<QByteArray> before = records(device, id);
    // Guards the indexing into the list further down.
    QVERIFY(before.size() > channel);
    {
        RemoteConfigDialogBase dialog(dev);
        dialog.show();
        auto *p = qobject_cast<WeekSchedulePage *>(open(dialog, index));
        QVERIFY(p);
        // The channel is chosen before the drag: the board edits the record that is shown.
        p->channelList()->setCurrentIndex(channel);
        QCOMPARE(p->shownChannel(), channel);
        QRadioButton *radio = p->typeButton(type);
        QVERIFY(radio && !radio->isHidden());
        radio->click();
        dragDay(p->frame()->board(), 1, 16, 23);
        QTRY_VERIFY(dialog.remoteSetWidget()->editState().modified(index));
        save(dialog, p);
    }
    QList<QByteArray> expected = before;
    for (int s = 16; s <= 23; ++s) {
        // The table has one byte per half hour and 48 bytes per day. Day 1 starts at 48, so 08:00
        // on that day is byte 64.
        char &cell = expected[channel][tableOffset + 48 + s];
        // The drag is expected to flip only the chosen type's bit; the other types' bits in the
        // same byte stay.
        cell = char(quint8(cell) ^ (1 << type));
    }
    const QList<QByteArray> after = records(device, id);
    QCOMPARE(after.size(), before.size());
    // Covers every record in full, so a write that strayed to another channel or another field
    // would show.
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(after.at(i).toHex(), expected.at(i).toHex());

    // A new window shows the band on that channel.
    RemoteConfigDialogBase again(dev);
    auto *p = qobject_cast<WeekSchedulePage *>(open(again, index));
    QVERIFY(p);
    p->channelList()->setCurrentIndex(channel);
    const quint8 *table = p->frame()->board()->scheduleData();
    QVERIFY(table);
    // The flipped bit is now set, so this row also relies on the factory schedule having it clear
    // in that cell.
    QVERIFY(table[48 + 16] & (1 << type));
    // Opening the page and changing the channel must not count as an edit.
    QVERIFY(!again.remoteSetWidget()->editState().anyModified());
}

void TestSchedulePages::copyToChannels_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("source");
    QTest::addColumn<QList<int>>("targets");
    QTest::addColumn<int>("copyFrom");
    QTest::newRow("snapshot plan 2 to 3") << "hvr" << PlanIndex << 599 << 1 << QList<int>{2} << 8;
    // The targets are indices, so 32 and 39 are channels 33 and 40. Both lie beyond the 32nd
    // channel, where a selection kept in one 32-bit mask would fail.
    QTest::newRow("snapshot plan of 48 channels to 33 and 40")
        << "hvr20" << PlanIndex << 599 << 0 << QList<int>{32, 39} << 8;
    QTest::newRow("record schedule to two channels")
        << "nvr" << ScheduleIndex << 520 << 0 << QList<int>{1, 3} << 8;
}

void TestSchedulePages::copyToChannels()
{
    QFETCH(QString, device);
    QFETCH(int, index);
    QFETCH(int, id);
    QFETCH(int, source);
    QFETCH(QList<int>, targets);
    QFETCH(int, copyFrom);
    const QList<QByteArray> before = records(device, id);
    QByteArray sourceRecord;
    {
        RemoteConfigDialogBase dialog(m_devices[device].get());
        dialog.show();
        auto *p = qobject_cast<WeekSchedulePage *>(open(dialog, index));
        QVERIFY(p);
        p->channelList()->setCurrentIndex(source);
        // Changes the source first, so the copy must take the unsaved edit and not the record as
        // it was read.
        dragDay(p->frame()->board(), 2, 0, 5);
        p->copyButton()->click();
        CopyWidget *copy = p->copyDialog();
        QVERIFY(copy);
        // The shown channel is no target.
        QVERIFY(!copy->channelBoxes[size_t(source)]->isEnabled());
        for (int t : targets)
            copy->channelBoxes[size_t(t)]->setChecked(true);
        copy->okButton->click();
        // The pointer clears when the dialog is gone, which can take a turn of the event loop.
        QTRY_VERIFY(!p->copyDialog());
        // A deep copy of the page's record after the drag; it must be taken while the page exists,
        // and it is what the source and the targets are compared with.
        sourceRecord = QByteArray(reinterpret_cast<const char *>(p->records().record(source)),
                                  p->records().elementSize());
        save(dialog, p);
    }
    const QList<QByteArray> after = records(device, id);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.at(source).toHex(), sourceRecord.toHex());
    for (int i = 0; i < after.size(); ++i) {
        if (i == source)
            continue;
        // Channels that were not checked must keep every byte.
        if (!targets.contains(i)) {
            QCOMPARE(after.at(i).toHex(), before.at(i).toHex());
            continue;
        }
        // Each target keeps its head and takes the rest.
        QCOMPARE(after.at(i).left(copyFrom).toHex(), before.at(i).left(copyFrom).toHex());
        QCOMPARE(after.at(i).mid(copyFrom).toHex(), sourceRecord.mid(copyFrom).toHex());
    }
}

void TestSchedulePages::defaultsAreAnUnsavedEdit()
{
    // Set before the window is built; the default button is expected to be visible further down.
    Settings::instance()->setEditionFlag(18, true);
    // The device's current values differ from its factory copy.
    QList<QByteArray> planted = records("hvr", 599);
    // Copied before the change below. The two lists share their data until the loop writes to one,
    // so this one keeps the factory bytes.
    QList<QByteArray> factory = planted;
    for (QByteArray &r : planted)
        r[8] = char(0x03);
    plant("hvr", 599, planted);
    RemoteConfigDialogBase dialog(m_devices["hvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *p = qobject_cast<WeekSchedulePage *>(open(dialog, PlanIndex));
    QVERIFY(p);
    // A channel other than the first shows whether the selection survives the load of the factory
    // copy.
    p->channelList()->setCurrentIndex(5);
    QCOMPARE(p->frame()->board()->scheduleData()[0], quint8(3));
    QVERIFY(!window->editState().anyModified());
    QVERIFY(window->defaultButton()->isVisible());
    QTest::mouseClick(window->defaultButton(), Qt::LeftButton);
    // The factory copy is shown on the same channel, marked, and not sent.
    QCOMPARE(p->shownChannel(), 5);
    QCOMPARE(p->frame()->board()->scheduleData()[0], quint8(factory.at(5).at(8)));
    QTRY_VERIFY(window->editState().modified(PlanIndex));
    // The device still holds the planted records: the default button changes only the page.
    QCOMPARE(records("hvr", 599), planted);
    save(dialog, p);
    QCOMPARE(records("hvr", 599), factory);
    // After the save the next drag marks the page again.
    QTRY_VERIFY(!window->editState().modified(PlanIndex));
    // A drag over a single cell is enough to count as an edit.
    dragDay(p->frame()->board(), 0, 0, 0);
    QTRY_VERIFY(window->editState().modified(PlanIndex));
}

void TestSchedulePages::deviceRefusalKeepsEdits()
{
    // Stays in force until cleanup() switches it off.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "nvr"}, {"id", 520}}));
    const QList<QByteArray> before = records("nvr", 520);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *p = qobject_cast<WeekSchedulePage *>(open(dialog, ScheduleIndex));
    QVERIFY(p);
    dragDay(p->frame()->board(), 3, 10, 12);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    // Clicked directly, because save() would expect the status text of a successful save.
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(records("nvr", 520), before);
    // Day 3, half hour 10 is cell 154. Its bit 0 is still set, so the page did not fall back to
    // the device's values after the refusal.
    QVERIFY(p->frame()->board()->scheduleData()[3 * 48 + 10] & 1);
    QVERIFY(window->editState().modified(ScheduleIndex));
}

void TestSchedulePages::failedQueryRefusesSave_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("id");
    QTest::newRow("recorder schedule") << "nvr" << ScheduleIndex << 520;
    QTest::newRow("older schedule") << "dvr" << ScheduleIndex << 520;
    QTest::newRow("snapshot plan") << "hvr" << PlanIndex << 599;
    QTest::newRow("snapshot settings") << "hvr" << SettingsIndex << 598;
}

void TestSchedulePages::failedQueryRefusesSave()
{
    QFETCH(QString, device);
    QFETCH(int, index);
    QFETCH(int, id);
    RemoteConfigDialogBase dialog(m_devices[device].get());
    ParamDlg *p = open(dialog, index);
    QVERIFY(p);
    // The page loads well at first, so the later refusal comes from the failed query and not from
    // the way it was opened.
    QVERIFY(p->isEnabled());
    // Elements that are not whole records fail in the library.
    QList<QByteArray> broken = records(device, id);
    // Ten bytes are less than one record, so the list no longer divides into whole ones.
    broken[0] = broken[0].left(10);
    plant(device, id, broken);
    // Called directly to repeat the query on the open page. After the failure the page still holds
    // the values read before, and these must not be written over records it could not read.
    QVERIFY(p->getParam() != 0);
    QVERIFY(!p->isEnabled());
    QCOMPARE(p->setParam(), 1);
    // The broken list is unchanged, so setParam() returned without writing.
    QCOMPARE(records(device, id), broken);
}

void TestSchedulePages::fewerRecordsThanChannels()
{
    QList<QByteArray> two = records("nvr", 520).mid(0, 2);
    // Leaves two records on a recorder with four channels.
    plant("nvr", 520, two);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    auto *p = qobject_cast<WeekSchedulePage *>(open(dialog, ScheduleIndex));
    QVERIFY(p);
    // Only channels with a record are offered, as sources and as targets.
    QCOMPARE(p->channelList()->count(), 2);
    dragDay(p->frame()->board(), 0, 0, 1);
    p->copyButton()->click();
    QVERIFY(p->copyDialog());
    QCOMPARE(p->copyDialog()->channelCount, 2);
    // Index 1 is the only possible target, since the shown channel 0 is the source.
    p->copyDialog()->channelBoxes[1]->setChecked(true);
    p->copyDialog()->okButton->click();
    save(dialog, p);
    const QList<QByteArray> after = records("nvr", 520);
    QCOMPARE(after.size(), 2);
    // The first 8 bytes are the record's own head, which the copy leaves with the target.
    QCOMPARE(after.at(1).mid(8).toHex(), after.at(0).mid(8).toHex());
}

void TestSchedulePages::undefinedTypeBitsKept()
{
    // Bits 6 and 7 name no record type: kept, not drawn, not refused.
    QList<QByteArray> planted = records("nvr", 520);
    const int week = int(offsetof(RecordScheduleRecord, week));
    // One cell holds only the two undefined bits, the next one also type 0, so that the drag turns
    // one on and the other off.
    planted[0][week + 5] = char(0xc0);
    planted[0][week + 6] = char(0xc1);
    plant("nvr", 520, planted);
    RemoteConfigDialogBase dialog(m_devices["nvr"].get());
    dialog.show();
    auto *p = qobject_cast<WeekSchedulePage *>(open(dialog, ScheduleIndex));
    QVERIFY(p);
    // No type was clicked, so the drag works on type 0, bit 0.
    dragDay(p->frame()->board(), 0, 4, 6);
    save(dialog, p);
    const QByteArray after = records("nvr", 520).at(0);
    QCOMPARE(quint8(after.at(week + 4)), quint8(planted[0][week + 4] ^ 1));
    // 0xc0 becomes 0xc1 and 0xc1 becomes 0xc0: bit 0 flips and the two upper bits stay in both
    // directions.
    QCOMPARE(quint8(after.at(week + 5)), quint8(0xc1));
    QCOMPARE(quint8(after.at(week + 6)), quint8(0xc0));
}

namespace {

} // namespace

void TestSchedulePages::olderPageCopiesDays()
{
    const QList<QByteArray> before = records("dvr", 520);
    {
        RemoteConfigDialogBase dialog(m_devices["dvr"].get());
        dialog.show();
        auto *p = qobject_cast<SchedulePage *>(open(dialog, ScheduleIndex));
        QVERIFY(p);
        auto *week = p->findChild<QComboBox *>("week");
        QVERIFY(week);
        // Moves to day 1, which the source of the copy is taken from.
        week->setCurrentIndex(1);
        // Monday without 08:00 in the first type.
        RecScheduleBox *first = p->row(0);
        // The click below toggles, so it clears the hour only if it was set; this check makes the
        // starting point certain.
        QVERIFY(first->button(8)->isChecked());
        QTest::mouseClick(first->button(8), Qt::LeftButton);
        QVERIFY(!first->button(8)->isChecked());
        p->findChild<QPushButton *>("weekCopy")->click();
        CopyWidget *copy = p->copyDialog();
        QVERIFY(copy);
        // Checks every day, so all seven words must end up the same.
        for (QCheckBox *box : copy->weekBoxes)
            box->setChecked(true);
        copy->okButton->click();
        // Another day shows the copy.
        week->setCurrentIndex(4);
        // Looks at the copy before the save: hour 8 is gone and hour 9 beside it is still set.
        QVERIFY(!first->button(8)->isChecked());
        QVERIFY(first->button(9)->isChecked());
        save(dialog, p);
    }
    const QList<QByteArray> after = records("dvr", 520);
    QCOMPARE(after.size(), before.size());
    QByteArray expected = before.at(0);
    // One 32-bit word per day with one bit per hour: 24 set bits are 0x00ffffff, and without bit 8
    // that is 0x00fffeff. Seven words make the 28 bytes from hours_first on.
    for (int d = 0; d < 7; ++d)
        qToLittleEndian<quint32>(0x00fffeff,
                                 expected.data() + offsetof(RecordScheduleRecord, hours_first) + 4 * d);
    // The rest of the record is as it was read, so the other types' hours were not copied or
    // cleared along the way.
    QCOMPARE(after.at(0).toHex(), expected.toHex());
    for (int i = 1; i < after.size(); ++i)
        QCOMPARE(after.at(i).toHex(), before.at(i).toHex());
}

void TestSchedulePages::olderPageModeChoicesMarkThePage()
{
    QList<QByteArray> planted = records("dvr", 520);
    // Without this byte the mode choice is hidden, as olderPageWithoutModes() shows.
    planted[0][offsetof(RecordScheduleRecord, mode_capable)] = 1;
    plant("dvr", 520, planted);
    RemoteConfigDialogBase dialog(m_devices["dvr"].get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    auto *p = qobject_cast<SchedulePage *>(open(dialog, ScheduleIndex));
    QVERIFY(p);
    auto *mode = p->findChild<QComboBox *>("mode");
    QVERIFY(mode && !mode->isHidden());
    // Changing only the mode is an edit Save sends.
    choose(mode, 1);
    QTRY_VERIFY(window->editState().modified(ScheduleIndex));
    // In mode 1 the second row is not offered; its hours stay in the record.
    QVERIFY(p->row(1)->isHidden());
    save(dialog, p);
    QCOMPARE(quint8(records("dvr", 520).at(0).at(offsetof(RecordScheduleRecord, mode))), quint8(1));
    // So is changing only combo A or combo B.
    for (const char *name : {"comboA", "comboB"}) {
        // Waits for the last save to clear the mark. Otherwise the check after the next choice
        // could pass on the older edit.
        QTRY_VERIFY(!window->editState().modified(ScheduleIndex));
        auto *box = p->findChild<QComboBox *>(name);
        QVERIFY(box && box->isVisibleTo(p));
        choose(box, 1);
        QTRY_VERIFY(window->editState().modified(ScheduleIndex));
        save(dialog, p);
    }
    const QByteArray after = records("dvr", 520).at(0);
    // The two combos store different values for the same index: index 1 is 2 in combo A and 1 in
    // combo B.
    QCOMPARE(quint8(after.at(offsetof(RecordScheduleRecord, value_a))), quint8(2));
    QCOMPARE(quint8(after.at(offsetof(RecordScheduleRecord, value_b))), quint8(1));
    // Back to mode 0 on that day: the second row again, its hours kept.
    choose(mode, 0);
    QVERIFY(!p->row(1)->isHidden());
}

void TestSchedulePages::olderPageWithoutModes()
{
    // Without alarm inputs the third row is hidden; its hours go back as
    // read, and a channel without the mode choice never shows it.
    QList<QByteArray> planted = records("dvr0", 520);
    // The bits stand for hours 0 to 3 and 20 to 23, a pattern that would be noticed if the hidden
    // row were written back as empty or full.
    qToLittleEndian<quint32>(0x00f0000f,
                             planted[0].data() + offsetof(RecordScheduleRecord, hours_third));
    plant("dvr0", 520, planted);
    RemoteConfigDialogBase dialog(m_devices["dvr0"].get());
    dialog.show();
    auto *p = qobject_cast<SchedulePage *>(open(dialog, ScheduleIndex));
    QVERIFY(p);
    QVERIFY(p->row(2)->isHidden());
    QVERIFY(p->findChild<QComboBox *>("mode")->isHidden());
    // Edits a visible row so that there is something to save.
    QTest::mouseClick(p->row(1)->button(3), Qt::LeftButton);
    save(dialog, p);
    const QByteArray after = records("dvr0", 520).at(0);
    QCOMPARE(wordAt(after, offsetof(RecordScheduleRecord, hours_third)), 0x00f0000fu);
    // Hour 3 is bit 3, that is 0x8. It is the only bit set, so the second row was empty before the
    // click.
    QCOMPARE(wordAt(after, offsetof(RecordScheduleRecord, hours_second)), 0x8u);
}

void TestSchedulePages::snapshotSettings()
{
    // Channel 6 (IP channel 2) holds a choice beyond its list: it goes
    // back as read while the user changes another row, then the shown
    // settings are copied to channels 1 and 8.
    QList<QByteArray> planted = records("hvr", 598);
    // The list has no entry for 9, so the page can show it only as no selection.
    planted[5][offsetof(CaptureSetRecord, value2122)] = 9;
    planted[0][15] = char(0x77); // a tail byte the copy leaves alone
    plant("hvr", 598, planted);
    {
        RemoteConfigDialogBase dialog(m_devices["hvr"].get());
        dialog.show();
        auto *p = qobject_cast<CaptureSet *>(open(dialog, SettingsIndex));
        QVERIFY(p);
        QCOMPARE(p->channelList()->count(), 8);
        QCOMPARE(p->channelList()->itemText(5), text(527) + QLatin1Char(' ') + text(1487) + "2");
        p->channelList()->setCurrentIndex(5);
        // The -1 must not be written back in place of the 9 when the page is saved.
        QCOMPARE(p->findChild<QComboBox *>("value2122")->currentIndex(), -1);
        choose(p->findChild<QComboBox *>("value2121"), 1);
        QTRY_VERIFY(dialog.remoteSetWidget()->editState().modified(SettingsIndex));
        p->findChild<QPushButton *>("copy")->click();
        QVERIFY(p->copyDialog());
        // Indices 0 and 7 are channels 1 and 8.
        p->copyDialog()->channelBoxes[0]->setChecked(true);
        p->copyDialog()->channelBoxes[7]->setChecked(true);
        p->copyDialog()->okButton->click();
        save(dialog, p);
    }
    const QList<QByteArray> after = records("hvr", 598);
    // Starts from the planted record, so the 9 is expected to come back and only value2121 to
    // change.
    QByteArray shown = planted[5];
    shown[offsetof(CaptureSetRecord, value2121)] = 1;
    QCOMPARE(after.at(5).toHex(), shown.toHex());
    for (int i = 0; i < after.size(); ++i) {
        if (i == 5)
            continue;
        QByteArray expected = planted.at(i);
        // The copy covers the five bytes 8 to 12. The head before them and the tail after them,
        // with the planted 0x77 at byte 15, stay the target's own.
        if (i == 0 || i == 7)
            expected.replace(8, 5, shown.mid(8, 5));
        QCOMPARE(after.at(i).toHex(), expected.toHex());
    }
}

void TestSchedulePages::recordParametersByChannelNumber()
{
    // A recorder without analog channels lists only the channels online:
    // channel 2 is offline, and an edit on channel 3 (the second row) lands
    // on its own record. A stream byte of 2 goes back as read while the
    // user changes another row.
    QList<QByteArray> planted = records("nvroff", 519);
    QByteArray head;
    // A second read just for the head: it has to be planted again with the elements, or the device
    // would be left with an empty one.
    records("nvroff", 519, &head);
    planted[2][offsetof(RecParaChannel, stream)] = 2;
    plant("nvroff", 519, planted, head);
    LUDevice *dev = m_devices["nvroff"].get();
    // The page lists the channels that are online, so the records of all four must have arrived
    // before it is opened.
    QTRY_VERIFY_WITH_TIMEOUT(dev->channelRecords.size() >= 4 * LUDevice::ChannelRecordSize, 10000);
    {
        RemoteConfigDialogBase dialog(dev);
        dialog.show();
        auto *p = qobject_cast<RecParaPage *>(open(dialog, 3));
        QVERIFY(p);
        QComboBox *list = p->channelList();
        QCOMPARE(list->count(), 3);
        // Looks the row up by its data, the channel's index: index 2 stands in row 1 because the
        // offline channel 1 has no row.
        const int row = list->findData(2);
        QCOMPARE(row, 1);
        QCOMPARE(list->itemText(row), text(1487) + "3");
        list->setCurrentIndex(row);
        auto *c602 = p->findChild<QComboBox *>("choice602");
        // The stored 2 is shown as entry 1, so writing the entry's index back would change the
        // byte.
        QCOMPARE(p->findChild<QComboBox *>("stream")->currentIndex(), 1);
        // Picks whichever of the first two entries is not shown, so the choice is an edit whatever
        // the factory value is.
        choose(c602, c602->currentIndex() == 0 ? 1 : 0);
        save(dialog, p);
    }
    const QList<QByteArray> after = records("nvroff", 519);
    QByteArray expected = planted[2];
    // The expected record comes from the planted one, so its stream byte is still 2.
    expected[offsetof(RecParaChannel, choice602)] =
        char(planted[2][offsetof(RecParaChannel, choice602)] == 0 ? 1 : 0);
    QCOMPARE(after.at(2).toHex(), expected.toHex());
    // Channel index 1 is the offline one, where the edit would land if the row number were used as
    // the channel.
    for (int i : {0, 1, 3})
        QCOMPARE(after.at(i).toHex(), planted.at(i).toHex());
}

// The e-mail hours of a network recorder: type 2 is device-wide, so a drag
// in it on one channel reaches every channel and the head's flags; the rest
// of the head goes out as zero.
void TestSchedulePages::emailHoursDeviceWideType()
{
    QByteArray head;
    const QList<QByteArray> before = records("nvr", DODIV_PARAM_EMAIL_SCHEDULE, &head);
    QCOMPARE(before.size(), 4);
    const int tail = int(offsetof(EmailScheduleHead, tail));
    // A mark in the tail that the save has to clear; without it, zero at the end would prove
    // nothing.
    head[tail + 5] = char(0x33);
    plant("nvr", DODIV_PARAM_EMAIL_SCHEDULE, before, head);
    {
        RemoteConfigDialogBase dialog(m_devices["nvr"].get());
        dialog.show();
        ParamDlg *mail = open(dialog, EmailIndex);
        QVERIFY(mail);
        // The schedule is a page inside the e-mail page, so it is found as a child, while the save
        // goes through the outer page.
        auto *p = mail->findChild<NewNVRSchedulePage *>();
        QVERIFY(p);
        QCOMPARE(p->mode(), 1);
        QVERIFY(QMetaObject::invokeMethod(mail, "emailPageSwitchEmailSchedule"));
        QVERIFY(p->isVisible());
        QRadioButton *deviceWide = p->typeButton(2);
        QVERIFY(deviceWide && !deviceWide->isHidden());
        deviceWide->click();
        dragDay(p->frame()->board(), 1, 16, 19);
        // Switches the channel after the drag, so the save must carry the edit to all channels and
        // not just to the one shown.
        p->channelList()->setCurrentIndex(2);
        save(dialog, mail);
    }
    const QList<QByteArray> after = records("nvr", DODIV_PARAM_EMAIL_SCHEDULE, &head);
    QCOMPARE(after.size(), before.size());
    const int week = int(offsetof(EmailScheduleRecord, week));
    const int flags = int(offsetof(EmailScheduleHead, flags));
    for (int s = 0; s < DODIV_WEEK_SLOTS; ++s) {
        // Monday's half hours 16 to 19 are the cells 64 to 67 of the week.
        const bool dragged = s >= 48 + 16 && s <= 48 + 19;
        QCOMPARE(quint8(head.at(flags + s)), quint8(dragged ? 1 : 0));
        for (int ch = 0; ch < after.size(); ++ch) {
            // Type 2 is bit 0x04. It is masked out of the old value first, so outside the dragged
            // cells it must be clear on every channel, as the head's flag is; the other types'
            // bits stay.
            const quint8 was = quint8(before.at(ch).at(week + s)) & ~0x04;
            QCOMPARE(quint8(after.at(ch).at(week + s)), quint8(dragged ? was | 0x04 : was));
        }
    }
    // Compares everything from the tail to the end of the head, the planted 0x33 included.
    QCOMPARE(head.mid(tail), QByteArray(head.size() - tail, '\0'));
}

OCELLUS_TEST_MAIN(TestSchedulePages)
#include "tst_remoteschedulepages.moc"
