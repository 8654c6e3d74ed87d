// The users page and the user editor over a real database: which buttons an
// operator gets, what the editor offers and refuses, how far rights reach,
// and that a user is written whole or not at all.
#include "accountsfixture.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "support/usersfixture.h"

#include "accounts/lurightlistwidget.h"
#include "accounts/widget_account_add.h"
#include "accounts/widget_accountmanagement.h"
#include "core/languagetable.h"
#include "core/passwordhash.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/lucuruserright.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/luusertable.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/lutableview.h"
#include "widgets/widget_confirmbox.h"
#include "widgets/widget_playback_grouptree.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolTip>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Seven characters, which is above the limit of six that validation() pins down; the seeded users
// share it.
const QString UserPassword = QStringLiteral("secret1");

// Row numbers of the full rights list.
enum Row { LiveRow = 0, PtzRow = 1, CaptureRow = 2, PlaybackRow = 4, ConfigRow = 8, LogRow = 10,
           DeviceOpRow = 14, ReportRow = 16 };

// A text counts only while its tip is on screen, so one left from an earlier refusal is not read
// once it is hidden.
QString tip()
{
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// root > adm > op. Channels: "DVR-1" and "DVR-2" of "Demo DVR" in group G1,
// "NVR-1" of "NVR" in G2. adm holds every channel right but Capture on
// DVR-1, nothing on the others, and DeviceConfig on the DVR; op holds live
// view on DVR-1.
struct Ids
{
    // root, adm and op are IDs in TUser, dvr and nvr are the device IDs used in TDeviceRight, and
    // the last three are the GroupChannelID values of TChannelRight.
    qint64 root, adm, op, dvr, nvr, dvr1, dvr2, nvr1;
};

Ids seed()
{
    using namespace AccountsFixture;
    Ids ids{};
    // addUser() hands over the object; only the IDs are kept, and the users are freed when this
    // function returns. The parent's ID is needed for the next user, so the order is fixed.
    std::unique_ptr<LUUser> root(UsersFixture::addUser(QStringLiteral("root"), UserPassword, 0));
    std::unique_ptr<LUUser> adm(
        UsersFixture::addUser(QStringLiteral("adm"), UserPassword, 1, root->ID));
    std::unique_ptr<LUUser> op(
        UsersFixture::addUser(QStringLiteral("op"), UserPassword, 2, adm->ID));
    ids.root = root->ID;
    ids.adm = adm->ID;
    ids.op = op->ID;
    // These three are the function rights adm can pass on. Tests look for LogOP to arrive at a new
    // operator and for AlarmConfig, which is not given here, to stay 0.
    exec(QStringLiteral("UPDATE TUser SET LogOP = 1, EmapOP = 1, DeviceOP = 1 WHERE ID = ?"),
         {ids.adm});
    ids.dvr = addDevice(QStringLiteral("Demo DVR"), 2);
    ids.nvr = addDevice(QStringLiteral("NVR"), 1);
    const qint64 g1 = addGroup(QStringLiteral("G1"), 0);
    const qint64 g2 = addGroup(QStringLiteral("G2"), 1);
    const qint64 gd1 = addGroupDevice(g1, ids.dvr, QStringLiteral("Demo DVR"));
    const qint64 gd2 = addGroupDevice(g2, ids.nvr, QStringLiteral("NVR"));
    ids.dvr1 = addChannel(gd1, QStringLiteral("DVR-1"), 0);
    ids.dvr2 = addChannel(gd1, QStringLiteral("DVR-2"), 1);
    ids.nvr1 = addChannel(gd2, QStringLiteral("NVR-1"), 0);
    // The schema hands administrators every new device and channel; these
    // tests give rights by hand.
    exec(QStringLiteral("DELETE FROM TChannelRight"));
    exec(QStringLiteral("DELETE FROM TDeviceRight"));
    // Read back through channelRights() this row is "1|1|0|1|1|1|1|1". The single 0 is Capture,
    // the right that tests use to see a limit at work on a channel adm otherwise holds.
    exec(QStringLiteral("INSERT INTO TChannelRight(UserID, GroupChannelID, LiveView, PTZControl, "
                        "Capture, Record, Playback, DownloadRecord, RemoteRecord, LocalPlayBack) "
                        "VALUES(?, ?, 1, 1, 0, 1, 1, 1, 1, 1)"),
         {ids.adm, ids.dvr1});
    exec(QStringLiteral("INSERT INTO TChannelRight(UserID, GroupChannelID, LiveView) "
                        "VALUES(?, ?, 1)"),
         {ids.op, ids.dvr1});
    // The seed ends with two rows in TChannelRight and one in TDeviceRight. The tests for failed
    // writes compare against these counts, so a row added here changes their numbers too.
    exec(QStringLiteral("INSERT INTO TDeviceRight(UserID, DeviceID, DeviceConfig, Dualtalk) "
                        "VALUES(?, ?, 1, 0)"),
         {ids.adm, ids.dvr});
    return ids;
}

using AccountsFixture::loginAs;

// The columns stand in the order of the first eight rows of the rights list, joined by "|", so
// position and row number agree: the second figure is PtzRow.
QString channelRights(qint64 user, qint64 channel)
{
    return AccountsFixture::rows(QStringLiteral("SELECT LiveView, PTZControl, Capture, Record, "
                                              "Playback, DownloadRecord, RemoteRecord, "
                                              "LocalPlayBack FROM TChannelRight WHERE UserID = ? "
                                              "AND GroupChannelID = ?"),
                               {user, channel});
}

// Callers use the result without a check, so the name must be one that seed() creates. Names have
// to stay unique there, as the first match is returned.
QTreeWidgetItem *channelItem(Widget_Account_Add &editor, const QString &name)
{
    for (QTreeWidgetItem *item : editor.channelTreeItems())
        if (item->text(0) == name)
            return item;
    return nullptr;
}

// Hidden rows keep their place in the list, which is why they are skipped here and why the Row
// numbers stay good when an edition hides some.
QString visibleRows(const Widget_Account_Add &editor)
{
    QStringList rows;
    for (int r = 0; r < editor.rightList()->count(); ++r)
        if (!editor.rightList()->item(r)->isHidden())
            rows << editor.rightList()->item(r)->text();
    return rows.join(QLatin1Char('|'));
}

void fill(Widget_Account_Add &editor, const QString &name, const QString &password,
          const QString &confirm)
{
    editor.nameEdit()->setText(name);
    editor.passwordEdit()->setText(password);
    editor.confirmEdit()->setText(confirm);
}

// Clicks a row of the rights list the way a user does.
void clickRow(LuRightListWidget *list, int row, bool onCheckBox)
{
    // The rectangle is in viewport coordinates and needs a laid-out list, so the editor must be
    // shown first. Ten pixels from the left edge is meant to hit the check box, the centre the
    // rest of the row.
    const QRect rect = list->visualItemRect(list->item(row));
    const QPoint at = onCheckBox ? QPoint(rect.left() + 10, rect.center().y()) : rect.center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestUsersPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before each data row as well as before each plain test, so a row may delete or change
    // users without harm to the next one.
    void init();
    void cleanup();

    void buttonStates_data();
    void buttonStates();
    void deleteRemovesDescendants_data();
    void deleteRemovesDescendants();
    void doubleClickOpensTheEditor();
    void userSwitchRenewsThePage();

    void typesOffered_data();
    void typesOffered();
    void validation_data();
    void validation();
    void newUserGetsAtMostTheCreatorsRights();
    void modifiedUserGetsAtMostTheParentsRights();
    void ticksFollowTheTreeAndCountPerDevice();
    void defaultPrivilegeGrantsTheLimit();
    void twoLevelSettingSavesNoDeviceOrGroupRight();
    void combinedPlaybackEdition();
    void passwordOnlyTicksNothing();
    void modifyKeepsTheStoredPasswordWhenEmpty();
    void failedRightsWriteLeavesNothing();
    void lockedDatabaseLeavesNothing();
    void refusedNameWritesNothing();
    void newOperatorLogsIn();

private:
    Ids m_ids{};
    std::unique_ptr<AccountsFixture::Models> m_models;
    // What the exec hook does with the next dialog. Tests store lambdas that capture their locals
    // by reference, so an answer is good only until its test returns; init() then drops it.
    std::function<int(Dialog_Base *)> m_answer;
};

void TestUsersPage::initTestCase()
{
    UsersFixture::setUp();
    // The hook is set once and looks up m_answer at each call. Without an answer a dialog counts
    // as cancelled, so an unexpected one cannot block the run.
    Dialog_Base::setExecHook([this](Dialog_Base *dialog) {
        return m_answer ? m_answer(dialog) : int(RESULT_CANCEL);
    });
}

void TestUsersPage::init()
{
    // The models of the previous test go before the database under them is reset.
    m_models.reset();
    AccountsFixture::reset();
    // The settings object outlives a test, so a two-level row or an edition flag would otherwise
    // reach the next one.
    Service::getSettings()->twoLevelPermission.setValue(false);
    Service::getSettings()->clearEditionFlags();
    m_ids = seed();
    // The user must have been seeded to log in, and the models are built after that so that they
    // start out with root's view of the users.
    loginAs(QStringLiteral("root"));
    m_models = std::make_unique<AccountsFixture::Models>();
    m_answer = nullptr;
}

void TestUsersPage::cleanup()
{
    // Tips and toasts stay on screen for a while, and the next test would take them for its own.
    QToolTip::hideText();
    testsupport::closeToasts();
    // Dropped here and not in the test, because a failed check returns from the test at once. IF
    // EXISTS lets the other tests pass through this line.
    AccountsFixture::exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_channel_rights"));
    m_models.reset();
}

void TestUsersPage::buttonStates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("twoLevel");
    QTest::addColumn<QStringList>("selected");
    // One digit for each button in that order: "110" is add and modify enabled, delete disabled.
    QTest::addColumn<QString>("states"); // add, modify, delete: 1 enabled

    const QStringList none;
    QTest::newRow("super, nothing selected") << "root" << false << none << "100";
    QTest::newRow("super, one other") << "root" << false << QStringList{"adm"} << "111";
    // Modify needs exactly one selected row, while delete takes several.
    QTest::newRow("super, two others") << "root" << false << QStringList{"adm", "op"} << "101";
    // Users may edit themselves but not delete themselves. The next row shows that one's own row
    // among others blocks delete for the whole selection.
    QTest::newRow("super, own row") << "root" << false << QStringList{"root"} << "110";
    QTest::newRow("admin, own among others") << "adm" << false << QStringList{"adm", "op"} << "100";
    // Add is off because an administrator has no type to offer in this mode, as typesOffered()
    // shows; modify and delete still work on op.
    QTest::newRow("admin, two-level") << "adm" << true << QStringList{"op"} << "011";
    QTest::newRow("super, two-level") << "root" << true << none << "100";
    QTest::newRow("operator sees himself") << "op" << false << QStringList{"op"} << "010";
}

void TestUsersPage::buttonStates()
{
    QFETCH(QString, user);
    QFETCH(bool, twoLevel);
    QFETCH(QStringList, selected);
    QFETCH(QString, states);
    Service::getSettings()->twoLevelPermission.setValue(twoLevel);
    loginAs(user);
    Widget_AccountManagement page;
    LUUsersModel *users = Service::getUsersModel();
    // Rows are found by the name in column 1, since their numbers depend on who is logged in: adm
    // is row 1 for root but row 0 for himself.
    for (int row = 0; row < users->rowCount(); ++row)
        if (selected.contains(users->index(row, 1).data().toString()))
            page.table()->selectionModel()->select(
                users->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A bool goes into QString::number() as 0 or 1, so the three calls join to a text such as
    // "101".
    const QString shown = QString::number(page.addButton()->isEnabled()) +
                          QString::number(page.modifyButton()->isEnabled()) +
                          QString::number(page.deleteButton()->isEnabled());
    QCOMPARE(shown, states);
}

void TestUsersPage::deleteRemovesDescendants_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("left");
    // Only adm is selected, yet op goes as well because adm is his parent; root is left alone.
    QTest::newRow("yes") << int(RESULT_YES) << "root";
    QTest::newRow("cancel") << int(RESULT_CANCEL) << "root;adm;op";
}

void TestUsersPage::deleteRemovesDescendants()
{
    QFETCH(int, answer);
    QFETCH(QString, left);
    Widget_AccountManagement page;
    // Row 1 is adm, as the users stand in the order root, adm, op.
    page.table()->selectRow(1);
    QString asked;
    // The text stays empty unless a confirmation box comes up, so a delete without a question
    // fails the first comparison below.
    m_answer = [&](Dialog_Base *dialog) {
        if (auto *box = qobject_cast<Widget_ConfirmBox *>(dialog->contentWidget()))
            asked = box->messageLabel()->text();
        return answer;
    };
    page.deleteButton()->click();
    QCOMPARE(asked, languageText(769));
    QCOMPARE(AccountsFixture::rows(QStringLiteral("SELECT Name FROM TUser ORDER BY ID")), left);
    // The names are joined by ";", so "root;adm;op" has two separators and stands for three rows.
    // The model must agree with the table after either answer.
    QCOMPARE(Service::getUsersModel()->rowCount(), int(left.count(QLatin1Char(';')) + 1));
}

void TestUsersPage::doubleClickOpensTheEditor()
{
    Widget_AccountManagement page;
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    LUUsersModel *users = Service::getUsersModel();
    // With two rows selected modify is disabled. The double click on the third row therefore works
    // only if the selection is reduced to that row first.
    for (int row : {0, 1})
        page.table()->selectionModel()->select(
            users->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(!page.modifyButton()->isEnabled());
    QString edited;
    m_answer = [&](Dialog_Base *dialog) {
        auto *editor = qobject_cast<Widget_Account_Add *>(dialog->contentWidget());
        edited = editor ? editor->nameEdit()->text() : QString();
        return int(RESULT_CANCEL);
    };
    // A double click begins with a click, which selects the row.
    const QRect rect = page.table()->visualRect(users->index(2, 1));
    QTest::mouseClick(page.table()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(page.table()->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(edited, QStringLiteral("op"));
}

void TestUsersPage::userSwitchRenewsThePage()
{
    Widget_AccountManagement page;
    page.table()->selectRow(1);
    QVERIFY(page.deleteButton()->isEnabled());
    // The login goes through the model while the page is open. The page has to take up adm's
    // shorter list and drop the old selection, which leaves only the add button enabled.
    QVERIFY(Service::getUsersModel()->login(QStringLiteral("adm"), UserPassword));
    QCOMPARE(Service::getUsersModel()->userNames(), (QStringList{"adm", "op"}));
    QVERIFY(page.addButton()->isEnabled());
    QVERIFY(!page.modifyButton()->isEnabled());
    QVERIFY(!page.deleteButton()->isEnabled());
}

void TestUsersPage::typesOffered_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("twoLevel");
    // Numbers of language texts in the order of the combo box. For root the second entry is the
    // operator type, and newOperatorLogsIn() picks it by that index.
    QTest::addColumn<QList<int>>("texts");
    QTest::newRow("super") << "root" << false << QList<int>{803, 790};
    QTest::newRow("administrator") << "adm" << false << QList<int>{790};
    QTest::newRow("operator") << "op" << false << QList<int>{};
    QTest::newRow("super, two-level") << "root" << true << QList<int>{778};
    QTest::newRow("administrator, two-level") << "adm" << true << QList<int>{};
}

void TestUsersPage::typesOffered()
{
    QFETCH(QString, user);
    QFETCH(bool, twoLevel);
    QFETCH(QList<int>, texts);
    // The mode and the user are set before the editor is built, because its types and rows are
    // read right after construction.
    Service::getSettings()->twoLevelPermission.setValue(twoLevel);
    loginAs(user);
    Widget_Account_Add editor(nullptr);
    QStringList expected;
    for (int id : texts)
        expected << languageText(id);
    QStringList offered;
    for (int i = 0; i < editor.typeCombo()->count(); ++i)
        offered << editor.typeCombo()->itemText(i);
    QCOMPARE(offered, expected);
    // In two-level mode the list has two rows fewer.
    QCOMPARE(editor.rightList()->count(), twoLevel ? 15 : 17);
}

void TestUsersPage::validation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    // The number of the language text expected as a tip, with the field that must then have the
    // focus.
    QTest::addColumn<int>("refusal"); // 0: saved
    QTest::addColumn<QString>("focus");

    QTest::newRow("empty name") << "" << "secret1" << "secret1" << 773 << "name";
    QTest::newRow("empty password") << "new" << "" << "" << 788 << "password";
    // Together with the row of six characters this fixes the shortest password at six: "12345" is
    // refused, "123456" is saved.
    QTest::newRow("5 characters") << "new" << "12345" << "12345" << 787 << "password";
    QTest::newRow("confirmation differs in case")
        << "new" << "secretA" << "secreta" << 794 << "password";
    QTest::newRow("known name") << "adm" << "secret1" << "secret1" << 772 << "name";
    QTest::newRow("6 characters") << "new" << "123456" << "123456" << 0 << "";
    // The name is not trimmed before the check for an empty one, so three spaces are accepted.
    QTest::newRow("a name of spaces") << "   " << "123456" << "123456" << 0 << "";
}

void TestUsersPage::validation()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(int, refusal);
    QFETCH(QString, focus);
    Widget_Account_Add editor(nullptr);
    editor.show();
    QSignalSpy done(&editor, &Widget_DialogBase::doneRequest);
    fill(editor, name, password, confirm);
    editor.saveButton()->click();
    const int users = AccountsFixture::value(QStringLiteral("SELECT COUNT(*) FROM TUser")).toInt();
    // The seed has three users, so a save makes four and a refusal leaves three. The request to
    // close is sent once on success and not at all on a refusal.
    if (refusal == 0) {
        QCOMPARE(done.count(), 1);
        QCOMPARE(users, 4);
        return;
    }
    QCOMPARE(done.count(), 0);
    QCOMPARE(users, 3);
    QCOMPARE(tip(), languageText(refusal));
    // A wrong confirmation leads back to the password field, not to the field that differs.
    QWidget *expected = focus == QLatin1String("name") ? editor.nameEdit() : editor.passwordEdit();
    QCOMPARE(editor.focusWidget(), expected);
}

void TestUsersPage::newUserGetsAtMostTheCreatorsRights()
{
    loginAs(QStringLiteral("adm"));
    Widget_Account_Add editor(nullptr);
    // Live view: only DVR-1, where adm holds it, may be ticked.
    QVERIFY(channelItem(editor, "DVR-1")->flags() & Qt::ItemIsEnabled);
    // A new user starts with the rights within the limit already ticked.
    QCOMPARE(channelItem(editor, "DVR-1")->checkState(0), Qt::Checked);
    for (const char *beyond : {"DVR-2", "NVR-1"}) {
        QVERIFY(!(channelItem(editor, beyond)->flags() & Qt::ItemIsEnabled));
        QCOMPARE(channelItem(editor, beyond)->checkState(0), Qt::Unchecked);
    }
    // adm lacks Capture even on DVR-1, so for this right the channel that was open for live view
    // is closed as well.
    editor.rightList()->setCurrentRow(CaptureRow);
    QVERIFY(!(channelItem(editor, "DVR-1")->flags() & Qt::ItemIsEnabled));
    // A function right adm lacks is offered disabled and unticked.
    QVERIFY(!(editor.rightList()->item(13)->flags() & Qt::ItemIsEnabled));
    // Ticks on channels beyond the limit are not written even if forced.
    channelItem(editor, "NVR-1")->setCheckState(0, Qt::Checked);
    fill(editor, "op1", UserPassword, UserPassword);
    editor.saveButton()->click();
    // A missing row turns into 0, which the next line catches before the ID is used in the queries
    // below.
    const qint64 op1 = AccountsFixture::value("SELECT ID FROM TUser WHERE Name = 'op1'").toLongLong();
    QVERIFY(op1 > 0);
    // Nothing was unticked, so the operator ends up with exactly adm's own row, Capture still 0.
    // The other two channels get rows too, filled with zeros.
    QCOMPARE(channelRights(op1, m_ids.dvr1), QStringLiteral("1|1|0|1|1|1|1|1"));
    QCOMPARE(channelRights(op1, m_ids.dvr2), QStringLiteral("0|0|0|0|0|0|0|0"));
    QCOMPARE(channelRights(op1, m_ids.nvr1), QStringLiteral("0|0|0|0|0|0|0|0"));
    // The DVR was added first and sorts first: adm's "1|0" is passed on there, and the NVR gets
    // "0|0".
    QCOMPARE(AccountsFixture::rows("SELECT DeviceConfig, Dualtalk FROM TDeviceRight WHERE UserID = ? "
                                 "ORDER BY DeviceID",
                                 {op1}),
             QStringLiteral("1|0;0|0"));
    // Type 2 with adm as the parent. LogOP comes along because adm holds it, AlarmConfig stays 0
    // because he does not.
    QCOMPARE(AccountsFixture::rows("SELECT Type, ParentUserID, LogOP, AlarmConfig FROM TUser "
                                 "WHERE ID = ?",
                                 {op1}),
             QStringLiteral("2|%1|1|0").arg(m_ids.adm));
}

void TestUsersPage::modifiedUserGetsAtMostTheParentsRights()
{
    // Index 2 is op. root is logged in, but the limit is taken from op's parent adm, so Capture is
    // closed on DVR-1 although root creates users without that limit.
    Widget_Account_Add editor(Service::getUsersModel()->users().at(2));
    QVERIFY(!editor.isPasswordOnly());
    QCOMPARE(channelItem(editor, "DVR-1")->checkState(0), Qt::Checked);
    editor.rightList()->setCurrentRow(CaptureRow);
    QVERIFY(!(channelItem(editor, "DVR-1")->flags() & Qt::ItemIsEnabled));
    editor.rightList()->setCurrentRow(PtzRow);
    QVERIFY(channelItem(editor, "DVR-1")->flags() & Qt::ItemIsEnabled);
    QVERIFY(!(channelItem(editor, "NVR-1")->flags() & Qt::ItemIsEnabled));
    channelItem(editor, "DVR-1")->setCheckState(0, Qt::Checked);
    // PTZ is still the current row here, so saving has to take in the ticks of the open row as
    // well. Only that one figure is added to op's live view.
    editor.saveButton()->click();
    QCOMPARE(channelRights(m_ids.op, m_ids.dvr1), QStringLiteral("1|1|0|0|0|0|0|0"));
}

void TestUsersPage::ticksFollowTheTreeAndCountPerDevice()
{
    Widget_Account_Add editor(nullptr);
    QListWidgetItem *ptz = editor.rightList()->item(PtzRow);
    // root is the creator, so the right starts out ticked for the channels of both devices.
    QCOMPARE(ptz->checkState(), Qt::Checked);
    editor.rightList()->setCurrentRow(PtzRow);
    ptz->setCheckState(Qt::Unchecked);
    // Called directly to pass the row's new state on to the channels in the tree.
    editor.itemChangedResponse(ptz);
    for (QTreeWidgetItem *item : editor.channelTreeItems())
        QCOMPARE(item->checkState(0), Qt::Unchecked);
    // Nothing is taken into the values before the row is left.
    QVERIFY(Widget_Account_Add::entryOf(channelItem(editor, "NVR-1"))->value.at(1));

    channelItem(editor, "DVR-1")->setCheckState(0, Qt::Checked);
    QCOMPARE(ptz->checkState(), Qt::Checked);
    // One of the DVR's two channels is ticked, which leaves the device half ticked while the row
    // of the right counts as ticked.
    QCOMPARE(channelItem(editor, "DVR-1")->parent()->checkState(0), Qt::PartiallyChecked);
    channelItem(editor, "NVR-1")->setCheckState(0, Qt::Checked);
    channelItem(editor, "NVR-1")->setCheckState(0, Qt::Unchecked);
    // DVR-1 is still ticked, but only the NVR's channels count now.
    QCOMPARE(ptz->checkState(), Qt::Unchecked);

    // Leaving the PTZ row is what moves the ticks into the entries, so the two value checks below
    // must come after this line.
    editor.rightList()->setCurrentRow(ConfigRow);
    // isVisibleTo() tells whether the widget would be seen if the editor were shown, so this test
    // needs no window on screen.
    QVERIFY(editor.deviceRightList()->isVisibleTo(&editor));
    QVERIFY(!editor.rightTree()->isVisibleTo(&editor));
    QVERIFY(!Widget_Account_Add::entryOf(channelItem(editor, "NVR-1"))->value.at(1));
    QVERIFY(Widget_Account_Add::entryOf(channelItem(editor, "DVR-1"))->value.at(1));
    editor.rightList()->setCurrentRow(LogRow);
    QVERIFY(editor.functionRightPane()->isVisibleTo(&editor));
}

void TestUsersPage::defaultPrivilegeGrantsTheLimit()
{
    // adm creates an operator: the limit is adm's rights.
    loginAs(QStringLiteral("adm"));
    Widget_Account_Add editor(nullptr);
    editor.rightList()->setCurrentRow(PtzRow);
    // Ticks and the log right are cleared first, so that what is found afterwards can only come
    // from the default button.
    for (QTreeWidgetItem *item : editor.channelTreeItems())
        item->setCheckState(0, Qt::Unchecked);
    editor.rightList()->setCurrentRow(LogRow);
    editor.rightList()->item(LogRow)->setCheckState(Qt::Unchecked);
    editor.defaultButton()->click();
    // Rows 0 to 7 are the channel rights and share one tree, which shows the ticks of the current
    // row. Each row has to be made current before its ticks can be read.
    for (int row = 0; row < 8; ++row) {
        editor.rightList()->setCurrentRow(row);
        QCOMPARE(channelItem(editor, "DVR-1")->checkState(0),
                 row == CaptureRow ? Qt::Unchecked : Qt::Checked);
        QCOMPARE(channelItem(editor, "NVR-1")->checkState(0), Qt::Unchecked);
    }
    QCOMPARE(editor.rightList()->item(LogRow)->checkState(), Qt::Checked);
    // The button grants the limit and not everything: this function right stays off.
    QVERIFY(!editor.functionRights().value.at(6));
}

void TestUsersPage::twoLevelSettingSavesNoDeviceOrGroupRight()
{
    Service::getSettings()->twoLevelPermission.setValue(true);
    Widget_Account_Add editor(nullptr);
    QCOMPARE(editor.rightList()->count(), 15);
    // The text must not appear in any row of the shortened list.
    for (int row = 0; row < 15; ++row)
        QVERIFY(editor.rightList()->item(row)->text() != languageText(798));
    fill(editor, "op1", UserPassword, UserPassword);
    editor.saveButton()->click();
    // The creator is root, yet DeviceOP and GroupOP are stored as 0 in this mode, while LogOP is
    // granted as usual.
    QCOMPARE(AccountsFixture::rows("SELECT Type, DeviceOP, GroupOP, LogOP FROM TUser "
                                 "WHERE Name = 'op1'"),
             QStringLiteral("2|0|0|1"));
}

void TestUsersPage::combinedPlaybackEdition()
{
    // Set before the editor is built, so that the list is already arranged for it when its rows
    // are read.
    Service::getSettings()->setEditionFlag(31, true);
    Widget_Account_Add editor(nullptr);
    // Two rows remain visible, the first with two texts joined by a comma. The rest are hidden and
    // not removed, so PlaybackRow still finds its item.
    QCOMPARE(visibleRows(editor),
             languageText(786) + ',' + languageText(797) + '|' + languageText(2092));
    editor.rightList()->setCurrentRow(PlaybackRow);
    QListWidgetItem *playback = editor.rightList()->item(PlaybackRow);
    playback->setCheckState(Qt::Unchecked);
    editor.itemChangedResponse(playback);
    channelItem(editor, "NVR-1")->setCheckState(0, Qt::Checked);
    // Leaving the row takes its ticks into the entries before the save.
    editor.rightList()->setCurrentRow(ReportRow);
    fill(editor, "op1", UserPassword, UserPassword);
    editor.saveButton()->click();
    const qint64 op1 = AccountsFixture::value("SELECT ID FROM TUser WHERE Name = 'op1'").toLongLong();
    // The one combined row writes both columns: DVR-1 and DVR-2 give "0|0" each, NVR-1, the only
    // one ticked, gives "1|1".
    QCOMPARE(AccountsFixture::rows("SELECT Playback, DownloadRecord FROM TChannelRight WHERE "
                                 "UserID = ? ORDER BY GroupChannelID",
                                 {op1}),
             QStringLiteral("0|0;0|0;1|1"));
}

void TestUsersPage::passwordOnlyTicksNothing()
{
    loginAs(QStringLiteral("adm"));
    // adm's list begins with adm himself, so this opens his own entry, for which only the password
    // can be changed.
    Widget_Account_Add editor(Service::getUsersModel()->users().at(0));
    // clickRow() below needs the list laid out on screen.
    editor.show();
    QVERIFY(editor.isPasswordOnly());
    QVERIFY(!editor.saveButton()->isEnabled());
    QVERIFY(editor.passwordEdit()->text().isEmpty());
    const Qt::CheckState before = editor.rightList()->item(PtzRow)->checkState();
    // A click on the check box may select the row to look at it but must not change the tick.
    clickRow(editor.rightList(), PtzRow, true);
    QCOMPARE(editor.rightList()->currentRow(), int(PtzRow));
    QCOMPARE(editor.rightList()->item(PtzRow)->checkState(), before);
    clickRow(editor.rightList(), LiveRow, false);
    QCOMPARE(editor.rightList()->currentRow(), int(LiveRow));
    // Pressed to show that it grants nothing here either; the comparison of the rights after the
    // save would reveal it.
    editor.defaultButton()->click();

    editor.passwordEdit()->setText("newpass");
    QVERIFY(editor.saveButton()->isEnabled());
    editor.confirmEdit()->setText("newpass");
    const QString rightsBefore = channelRights(m_ids.adm, m_ids.dvr1);
    editor.saveButton()->click();
    QCOMPARE(channelRights(m_ids.adm, m_ids.dvr1), rightsBefore);
    // getUser() hands over the user it finds, and the pointer frees it at the end of the
    // statement. A match shows that the new password was stored while the rights stayed as they
    // were.
    QVERIFY(std::unique_ptr<LUUser>(LUUserTable().getUser("adm", "newpass")));
}

void TestUsersPage::modifyKeepsTheStoredPasswordWhenEmpty()
{
    // The stored text itself is compared, not just whether the old password still works.
    const QString stored =
        AccountsFixture::value("SELECT Password FROM TUser WHERE Name = 'op'").toString();
    Widget_Account_Add editor(Service::getUsersModel()->users().at(2));
    QSignalSpy done(&editor, &Widget_DialogBase::doneRequest);
    editor.saveButton()->click();
    QCOMPARE(done.count(), 1);
    QCOMPARE(AccountsFixture::value("SELECT Password FROM TUser WHERE Name = 'op'").toString(),
             stored);
    // A typed password is checked like a new one.
    Widget_Account_Add again(Service::getUsersModel()->users().at(2));
    again.show();
    // Filling the confirmation alone already counts as a change, so the empty password is refused
    // with the same text as for a new user.
    again.confirmEdit()->setText("abc");
    again.saveButton()->click();
    QCOMPARE(tip(), languageText(788));
}

void TestUsersPage::failedRightsWriteLeavesNothing()
{
    // The table of users still accepts its row and only the channel rights fail. This shows
    // whether a user already inserted is taken back with them.
    AccountsFixture::exec(QStringLiteral("CREATE TRIGGER refuse_channel_rights BEFORE INSERT ON "
                                       "TChannelRight BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Widget_Account_Add editor(nullptr);
    QSignalSpy done(&editor, &Widget_DialogBase::doneRequest);
    fill(editor, "op1", UserPassword, UserPassword);
    editor.saveButton()->click();
    QCOMPARE(done.count(), 0);
    QCOMPARE(AccountsFixture::value("SELECT COUNT(*) FROM TUser WHERE Name = 'op1'").toInt(), 0);
    // The one seeded row: no device right of the failed user is left behind.
    QCOMPARE(AccountsFixture::value("SELECT COUNT(*) FROM TDeviceRight").toInt(), 1);
    QVERIFY(!Service::getUsersModel()->userNames().contains("op1"));
    QVERIFY(testsupport::toasted(93500));
    // The editor stays open with its input, so the user can try again without typing it once more.
    QCOMPARE(editor.nameEdit()->text(), QStringLiteral("op1"));

    // The edit of an existing user is rolled back the same way.
    Widget_Account_Add modify(Service::getUsersModel()->users().at(2));
    // Changing a user runs into the same trigger, since the edit inserts channel rights too. The
    // new password must not survive that failure.
    fill(modify, "op", "changed1", "changed1");
    modify.saveButton()->click();
    QVERIFY(!std::unique_ptr<LUUser>(LUUserTable().getUser("op", "changed1")));
}

void TestUsersPage::lockedDatabaseLeavesNothing()
{
    // A second connection under its own name to the same file, which SQLite treats as another user
    // of the database.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
    other.setDatabaseName(DbConnection::databaseFileName());
    // Connect options count only if they are set before open(). This one concerns the locking
    // connection alone, not the editor's.
    other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
    QVERIFY(other.open());
    {
        // The block ends the query before its connection is removed below.
        QSqlQuery lock(other);
        QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
        Widget_Account_Add editor(nullptr);
        QSignalSpy done(&editor, &Widget_DialogBase::doneRequest);
        fill(editor, "op1", UserPassword, UserPassword);
        editor.saveButton()->click();
        QCOMPARE(done.count(), 0);
        QVERIFY(testsupport::toasted(93500));
        // Releases the lock, without which the count at the end could not be read.
        lock.exec("ROLLBACK");
    }
    other.close();
    // The handle is replaced by an empty one because removeDatabase() wants no copy of the
    // connection left in use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");
    QCOMPARE(AccountsFixture::value(QStringLiteral("SELECT COUNT(*) FROM TUser")).toInt(), 3);
}

void TestUsersPage::refusedNameWritesNothing()
{
    // "root" is outside adm's users: only the table knows the name.
    loginAs(QStringLiteral("adm"));
    Widget_Account_Add editor(nullptr);
    editor.show();
    QSignalSpy done(&editor, &Widget_DialogBase::doneRequest);
    fill(editor, "root", UserPassword, UserPassword);
    // The refusal comes from the write and not from the check against the list, yet it must look
    // the same as for a known name: same tip, same field.
    editor.saveButton()->click();
    QCOMPARE(done.count(), 0);
    QCOMPARE(tip(), languageText(772));
    QCOMPARE(editor.focusWidget(), editor.nameEdit());
    QCOMPARE(AccountsFixture::value(QStringLiteral("SELECT COUNT(*) FROM TUser")).toInt(), 3);
    // The two rows from seed(); the refused user has added none.
    QCOMPARE(AccountsFixture::value(QStringLiteral("SELECT COUNT(*) FROM TChannelRight")).toInt(), 2);
}

void TestUsersPage::newOperatorLogsIn()
{
    Widget_AccountManagement page;
    // Runs inside the click on the add button. It returns the dialog's own result and not a fixed
    // code, so the page learns that the editor has saved.
    m_answer = [](Dialog_Base *dialog) {
        auto *editor = qobject_cast<Widget_Account_Add *>(dialog->contentWidget());
        editor->typeCombo()->setCurrentIndex(1);
        fill(*editor, "op1", UserPassword, UserPassword);
        editor->saveButton()->click();
        return dialog->result();
    };
    page.addButton()->click();
    const QString stored =
        AccountsFixture::value("SELECT Password FROM TUser WHERE Name = 'op1'").toString();
    QVERIFY(PasswordHash::isHash(stored));
    // Being recognised as a hash is not enough; the plain password must not appear anywhere in the
    // stored text.
    QVERIFY(!stored.contains(UserPassword));
    QVERIFY(Service::getUsersModel()->userNames().contains("op1"));
    QVERIFY(Service::getUsersModel()->login("op1", UserPassword));
    QCOMPARE(Service::getCurUser()->Type, quint8(LUUser::Operator));
    // root created this operator and no tick was changed, so he holds live view even on the NVR,
    // where adm and op have no rights.
    QVERIFY(Service::getCurUserRight()->canLiveView(m_ids.nvr1));
}

OCELLUS_TEST_MAIN(TestUsersPage)
#include "tst_userspage.moc"
