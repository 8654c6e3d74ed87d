// The alarm kit page and its sensor editors against an emulated recorder:
// the window offers no button, its creation slot opens the page; each
// editor writes its sensor's bytes only, and a refused value keeps the
// device's records as they were.
#include "support/testhome.h"
#include "remoteconfigfixture.h"

#include "device/configrecords.h"
#include "remoteconfig/alarm/alarmkit.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include "dodiv/dodivalarms.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

// Index of the alarm kit page in the settings window. open() returns null unless this index is the
// one shown.
constexpr int Kit = 43;
// Positions in the recorder's record list, which are also the table rows passed to OnCellClicked.
// A test that plants records has to keep this order.
constexpr int Door = 0, Shock = 3, Siren = 4;

// A press and release at a slot's centre of the 600 x 400 siren editor.
QPoint slotCentre(AlarmKitSub2 *editor, int row, int column)
{
    // The grid begins 30 pixels in from the left and the top edge, and half a cell is added to
    // reach a slot's middle. Row 0, column 0 thus lands half a cell beyond (30, 30), far enough
    // from the borders that truncating to int does not change the slot.
    return QPoint(int(30 + (column + 0.5) * editor->cellWidth()),
                  int(30 + (row + 0.5) * editor->cellHeight()));
}

} // namespace

// All tests share one logged-in recorder. A typical test plants or reads raw records, opens the
// page in a fresh dialog, edits, saves and compares bytes, and cleanup() then resets the device
// for the next one.
class TestAlarmKitPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void openedOnlyThroughItsSlot();
    void kindWithoutEditorMarksModified();
    void shorterNameZeroFilled();
    void sirenTogglesItsWeekOnly();
    void linkBlockAndSirenChoice_data();
    void linkBlockAndSirenChoice();
    void codeBeyond16BitsRefused();
    void firstRecordsEditorSaved();
    void combosAndBoxesStored();
    void failedQueryRefusesSave();
    void partialRecordsDisablePage();
    void noSensorsSavedAsNone();

private:
    QList<QByteArray> records();
    void plant(const QList<QByteArray> &elements);
    AlarmKit *open(RemoteConfigDialogBase &dialog);
    void save(RemoteConfigDialogBase &dialog, bool expectOk = true);

    // Declared before the device so that it is destroyed after it: members go in reverse order,
    // and the session should end while the emulator still runs.
    DevsimFixture m_devsim;
    std::unique_ptr<LUDevice> m_dvr;
};

void TestAlarmKitPage::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    const QString error =
        startRemoteFleet(&m_devsim, {fleetDevice("dvr", "dvr", {{"channels", 4}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_dvr = loggedIn(m_devsim, QStringLiteral("dvr"));
    QVERIFY(m_dvr);
    // Answers message boxes with yes at once. Without the hook a modal box would wait for a user
    // and block the run.
    Dialog_Base::setExecHook([](Dialog_Base *) { return int(RESULT_YES); });
}

// The order matters: the device gives up its session before DevCleanup shuts the client library
// down.
void TestAlarmKitPage::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    m_dvr.reset();
    DevCleanup();
}

// Runs after every test, also a failed one, and has the device restore defaults through a normal
// parameter write. Tests such as openedOnlyThroughItsSlot count on the five default records being
// back. Both structures are zeroed first, so that only category 3 is asked for and no request
// field holds a stray value.
void TestAlarmKitPage::cleanup()
{
    DODivDefaultsRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.categories[3] = 1;
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = DODIV_PARAM_DEFAULTS;
    request.head = &r;
    QCOMPARE(DevSetParam(m_dvr->getSession(), &request), 0);
}

// Reads the bytes from the emulator itself and not through the page, so a comparison shows what
// the device really holds.
QList<QByteArray> TestAlarmKitPage::records()
{
    return deviceElements(&m_devsim, QStringLiteral("dvr"), DODIV_PARAM_ALARM_KIT);
}

// A failing QVERIFY leaves this helper but not the calling test, which goes on with the old
// records although it is already marked as failed.
void TestAlarmKitPage::plant(const QList<QByteArray> &elements)
{
    QVERIFY(plantElements(&m_devsim, QStringLiteral("dvr"), DODIV_PARAM_ALARM_KIT, elements));
}

// Calls the creation slot directly, as there is no button to click. The result is null when
// another page is shown or the page has another type, so callers verify it before use.
AlarmKit *TestAlarmKitPage::open(RemoteConfigDialogBase &dialog)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    window->stackAlarmKitWidgetInit();
    return window->shownIndex() == Kit ? qobject_cast<AlarmKit *>(window->page(Kit)) : nullptr;
}

// Waits until Save becomes usable, clicks it and reads the status line straight away. With
// expectOk false the status check is merely skipped; the caller has to prove by the records that
// nothing was sent.
void TestAlarmKitPage::save(RemoteConfigDialogBase &dialog, bool expectOk)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    if (expectOk)
        QCOMPARE(window->statusLabel()->text(), saveSent(window->page(Kit)->pageName()));
}

void TestAlarmKitPage::openedOnlyThroughItsSlot()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.show();
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QVERIFY(!window->buttonAvailable(Kit));
    // Both forms of "no button" are accepted: none created at all, or one that is not visible.
    QPushButton *button = window->pageButton(Kit);
    QVERIFY(!button || !button->isVisible());
    AlarmKit *p = open(dialog);
    QVERIFY(p);
    QCOMPARE(p->mainView()->table()->rowCount(), 5);
    QCOMPARE(p->mainView()->table()->item(0, 2)->text(), QStringLiteral("Front door"));
    // The siren's row shows 5, the same number that linkBlockAndSirenChoice puts in a link to
    // reach the siren.
    QCOMPARE(p->mainView()->table()->item(4, 3)->text(), QStringLiteral("5"));
    // Reading and showing the records must not count as an edit.
    QVERIFY(!window->saveButton()->isEnabled());
}

void TestAlarmKitPage::kindWithoutEditorMarksModified()
{
    QList<QByteArray> planted = records();
    // Byte 36 selects the sensor's kind and with it the editor. No editor exists for 7, and the
    // kind's cell in column 1 then has no item.
    planted[2][36] = char(7);
    plant(planted);
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.show();
    AlarmKit *p = open(dialog);
    QVERIFY(p);
    QVERIFY(!p->mainView()->table()->item(2, 1));
    p->OnCellClicked(2, 3);
    QCOMPARE(p->shownView(), int(AlarmKit::Table));
    // Column 4 is the cell that opens an editor in the other tests. For this kind the table stays
    // in view, and yet the page ends up modified, so Save becomes usable.
    p->OnCellClicked(2, 4);
    QCOMPARE(p->shownView(), int(AlarmKit::Table));
    QTRY_VERIFY(dialog.remoteSetWidget()->saveButton()->isEnabled());
}

void TestAlarmKitPage::shorterNameZeroFilled()
{
    // Taken before the dialog opens, as the reference for every byte that must survive. The dialog
    // lives in its own block so that it is gone before the device is read again.
    const QList<QByteArray> before = records();
    {
        RemoteConfigDialogBase dialog(m_dvr.get());
        dialog.show();
        AlarmKit *p = open(dialog);
        QVERIFY(p);
        p->OnCellClicked(Shock, 4);
        QCOMPARE(p->shownView(), int(AlarmKit::Shock));
        QLineEdit *name = p->shockEditor()->nameEdit();
        QCOMPARE(name->text(), QStringLiteral("Window shock"));
        typeOver(name, QStringLiteral("Gate"));
        // A name beyond 24 bytes or outside Latin-1 cannot be typed.
        QCOMPARE(name->maxLength(), 24);
        // Leaving the editor puts its values into the page's record and returns to the table;
        // nothing reaches the device until save().
        p->exitButton()->click();
        QCOMPARE(p->shownView(), int(AlarmKit::Table));
        save(dialog);
    }
    const QList<QByteArray> after = records();
    QByteArray expected = before.at(Shock);
    // The name fills bytes 4 to 27. "Gate" takes 4 of them and 20 zeros follow; without the fill
    // the old "Window shock" would show through as "Gateow shock".
    expected.replace(4, 24, QByteArray("Gate") + QByteArray(20, '\0'));
    QCOMPARE(after.at(Shock).toHex(), expected.toHex());
    for (int i : {0, 1, 2, 4})
        QCOMPARE(after.at(i), before.at(i));
}

void TestAlarmKitPage::sirenTogglesItsWeekOnly()
{
    QList<QByteArray> planted = records();
    // The week starts at byte 40 with 48 bytes a row, so row 7 begins at 40 + 336 = 376. The value
    // 9 is neither of the two that toggling writes, so any rewrite of this row would be noticed.
    planted[Siren].replace(40 + 7 * 48, 48, QByteArray(48, char(9))); // row 7, kept
    plant(planted);
    {
        RemoteConfigDialogBase dialog(m_dvr.get());
        dialog.show();
        AlarmKit *p = open(dialog);
        QVERIFY(p);
        p->OnCellClicked(Siren, 4);
        AlarmKitSub2 *editor = p->sirenEditor();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->size(), QSize(600, 400));
        // One slot: row 2, column 10.
        const QPoint at = slotCentre(editor, 2, 10);
        // Press and release on the same point toggle exactly one slot.
        QTest::mousePress(editor, Qt::LeftButton, {}, at);
        QTest::mouseRelease(editor, Qt::LeftButton, {}, at);
        // Another button draws nothing.
        QTest::mousePress(editor, Qt::RightButton, {}, slotCentre(editor, 0, 0));
        QTest::mouseRelease(editor, Qt::RightButton, {}, slotCentre(editor, 3, 3));
        // From row 6, column 40 past the bottom right: clamped to row 6 and
        // column 47.
        QTest::mousePress(editor, Qt::LeftButton, {}, slotCentre(editor, 6, 40));
        // The last pixel of the 600 x 400 editor, beyond the grid, which makes the editor clamp
        // the end of the drag.
        QTest::mouseMove(editor, QPoint(599, 399));
        QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(599, 399));
        p->exitButton()->click();
        save(dialog);
    }
    const QByteArray after = records().at(Siren);
    QByteArray expected = planted.at(Siren);
    // Byte 40 + 96 + 10 = 146, expected to go from 0 to 1.
    expected[40 + 2 * 48 + 10] = 1;
    // Toggling inverts each slot by itself. The range covers bytes 368 to 375, directly before the
    // planted row 7 at 376, so a drag that was not clamped would damage the nines.
    for (int c = 40; c < 48; ++c)
        expected[40 + 6 * 48 + c] = expected.at(40 + 6 * 48 + c) ? 0 : 1;
    QCOMPARE(after.toHex(), expected.toHex());
}

void TestAlarmKitPage::linkBlockAndSirenChoice_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the linked siren listed") << 5 << "Siren";
    // No siren has number 9, so the list shows a substitute text while the number itself must stay
    // in the block.
    QTest::newRow("a link to no siren kept") << 9 << text(2000);
}

// Compares what the editor would write with what was planted, without saving. A link that the list
// cannot show must still come back byte for byte.
void TestAlarmKitPage::linkBlockAndSirenChoice()
{
    QFETCH(int, link);
    QFETCH(QString, shown);
    QList<QByteArray> planted = records();
    SensorLinkBlock block;
    // Copied out into a real structure and later back, which avoids reading the fields through a
    // misaligned pointer into the byte array.
    std::memcpy(&block, planted.at(Door).constData() + 40, sizeof block);
    block.siren = link;
    // Conspicuous values in fields that the editor has to pass on untouched; zeros would not
    // reveal a loss.
    block.carried[0] = 0x11223344;
    block.carried[1] = -7;
    planted[Door].replace(40, int(sizeof block),
                          QByteArray(reinterpret_cast<const char *>(&block), sizeof block));
    plant(planted);
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.show();
    AlarmKit *p = open(dialog);
    QVERIFY(p);
    p->OnCellClicked(Door, 4);
    QCOMPARE(p->shownView(), int(AlarmKit::Link));
    AlarmKitSub3 *editor = p->linkEditor();
    QCOMPARE(editor->sirenCombo()->currentText(), shown);
    QByteArray first, second;
    QVERIFY(editor->linkBlock(&first));
    // Asked twice because building the block must not alter the editor's state.
    QVERIFY(editor->linkBlock(&second));
    QCOMPARE(first.toHex(), planted.at(Door).mid(40, 24).toHex());
    QCOMPARE(second, first);
}

void TestAlarmKitPage::codeBeyond16BitsRefused()
{
    const QList<QByteArray> before = records();
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.show();
    AlarmKit *p = open(dialog);
    QVERIFY(p);
    p->OnCellClicked(1, 4);
    // The code is stored in two bytes. Cut to 16 bits, 70000 would become 4464, a valid but wrong
    // code, so the editor must refuse it.
    typeOver(p->linkEditor()->codeEdit(), QStringLiteral("70000"));
    p->exitButton()->click();
    // The editor stays with its value; Save sends nothing.
    QCOMPARE(p->shownView(), int(AlarmKit::Link));
    QCOMPARE(p->linkEditor()->codeEdit()->text(), QStringLiteral("70000"));
    save(dialog, false);
    QCOMPARE(records(), before);
    // The largest code that fits, which sets both bytes to 0xff. This time it is saved with the
    // editor still open.
    typeOver(p->linkEditor()->codeEdit(), QStringLiteral("65535"));
    save(dialog);
    QCOMPARE(quint8(records().at(1).at(40)), quint8(0xff));
    QCOMPARE(quint8(records().at(1).at(41)), quint8(0xff));
}

// Record 0 is the edge case here: its index must not be taken for "no editor open" when Save
// collects the pending value.
void TestAlarmKitPage::firstRecordsEditorSaved()
{
    {
        RemoteConfigDialogBase dialog(m_dvr.get());
        dialog.show();
        AlarmKit *p = open(dialog);
        QVERIFY(p);
        p->OnCellClicked(Door, 4);
        typeOver(p->linkEditor()->codeEdit(), QStringLiteral("4321"));
        // Saved with the editor of record 0 still open.
        save(dialog);
    }
    const QByteArray door = records().at(Door);
    // Low byte first: 4321 is 0x10E1, so byte 40 holds 0xE1 and byte 41 holds 0x10.
    QCOMPARE(int(quint8(door.at(40)) | quint8(door.at(41)) << 8), 4321);
}

void TestAlarmKitPage::combosAndBoxesStored()
{
    const QList<QByteArray> before = records();
    {
        RemoteConfigDialogBase dialog(m_dvr.get());
        dialog.show();
        AlarmKit *p = open(dialog);
        QVERIFY(p);
        ComboBox *b = p->mainView()->comboB();
        QCOMPARE(b->currentIndex(), 0);
        b->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the test emits it to imitate one.
        emit b->activated(2);
        QTableWidgetItem *enable = p->mainView()->table()->item(1, 0);
        QCOMPARE(enable->checkState(), Qt::Checked);
        enable->setCheckState(Qt::Unchecked);
        save(dialog);
    }
    const QList<QByteArray> after = records();
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        // The list's choice goes into byte 29 of every record, while the cleared box changes byte
        // 31 of record 1 alone. All other bytes must equal the earlier ones.
        QByteArray expected = before.at(i);
        expected[29] = 2;
        if (i == 1)
            expected[31] = 0;
        QCOMPARE(after.at(i).toHex(), expected.toHex());
    }
}

// The page is created without a dialog or device, so its query fails. It then disables itself, and
// setParam reports failure too, since writing would send values that were not read from a device.
void TestAlarmKitPage::failedQueryRefusesSave()
{
    AlarmKit page;
    page.initPage();
    QCOMPARE(page.getParam(), 1);
    QVERIFY(!page.isEnabled());
    QCOMPARE(page.setParam(), 1);
}

void TestAlarmKitPage::partialRecordsDisablePage()
{
    QList<QByteArray> planted = records();
    planted.append(QByteArray(100, 'x')); // not a whole record
    plant(planted);
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.show();
    AlarmKit *p = open(dialog);
    QVERIFY(p);
    // One incomplete element is enough to disable the whole page, although the five before it are
    // whole. The device must then keep the full list, the 100 byte piece included.
    QVERIFY(!p->isEnabled());
    QCOMPARE(p->setParam(), 1);
    QCOMPARE(records(), planted);
}

void TestAlarmKitPage::noSensorsSavedAsNone()
{
    // An empty list is a valid answer, unlike a failed query, so the page stays enabled with no
    // rows.
    plant({});
    RemoteConfigDialogBase dialog(m_dvr.get());
    dialog.show();
    AlarmKit *p = open(dialog);
    QVERIFY(p);
    QVERIFY(p->isEnabled());
    QCOMPARE(p->mainView()->table()->rowCount(), 0);
    QCOMPARE(p->mainView()->comboA()->currentIndex(), 0);
    QCOMPARE(p->mainView()->comboB()->currentIndex(), 0);
    // The lists' choice goes into no record: the write holds no sensor,
    // and the device takes it.
    ComboBox *a = p->mainView()->comboA();
    a->setCurrentIndex(1);
    emit a->activated(1);
    save(dialog);
    QVERIFY(records().isEmpty());
}

// Q_OBJECT stands in a .cpp here, so the generated moc code has to be included after the class.
OCELLUS_TEST_MAIN(TestAlarmKitPage)
#include "tst_alarmkitpage.moc"
