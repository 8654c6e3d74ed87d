// The login, first-super-user and lock forms: what they refuse before any
// lookup, what a login changes, and what the settings remember.
#include "support/usersfixture.h"

#include "accounts/widget_account_addsupper.h"
#include "accounts/widget_account_lock.h"
#include "accounts/widget_account_login.h"
#include "app/model_servicelocator.h"
#include "core/languagetable.h"
#include "core/passwordhash.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/luusertable.h"
#include "support/testhome.h"
#include "widgets/lucombobox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace UsersFixture;

namespace {

// What a form ended with: the result code and object, or nothing yet.
struct Outcome
{
    // Kept apart from result, because 0 is also what an Outcome holds that nothing has written to.
    bool done = false;
    int result = 0;
    QObject *object = nullptr;
};

// Copies what the form's doneRequest carries into outcome. The lambda holds a reference, so
// outcome must still exist whenever the form emits; the tests keep both in one scope. The form is
// also the context object, so the connection ends with it.
void watch(Widget_DialogBase *form, Outcome &outcome)
{
    QObject::connect(form, &Widget_DialogBase::doneRequest, form,
                     [&outcome](ResultType result, QObject *object) {
                         // Replaces the whole Outcome, so after several signals the last one
                         // counts.
                         outcome = {true, int(result), object};
                     });
}

// A tip that is not visible counts as an empty text, so a refusal without a tip fails the
// comparison with its expected message.
QString shownTip()
{
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Reads the counter from the table and not from a loaded user, so the tests see what a login has
// stored.
qint64 loginTimes(const QString &name)
{
    return value(QStringLiteral("SELECT LoginTimes FROM TUser WHERE Name = ?"), {name})
        .toLongLong();
}

} // namespace

// The tests add users to the table, drive a real form through its child widgets, and then look at
// the outcome it signalled, the current user, and the stored rows or settings. Qt Test runs init
// and cleanup around each data row as well, so a row starts without the users and the login of the
// row before it.
class TestAccountDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginChecks_data();
    void loginChecks();
    void loginRemembersOnlyASuccess();
    void loginListAndSwitchUser();
    void loginByEnterAndCancel();
    void loginPrefillComesFromDefaultIni();

    void registerChecks_data();
    void registerChecks();
    void registerCreatesAndLogsInTheSuperUser();
    void registerThatCannotStoreHandsOverNoUser();

    void lockChecks_data();
    void lockChecks();
    void unlockAsAnotherUser();

private:
    // Lives as long as the test object, since the tests reach the services through the Service
    // getters again and again.
    std::unique_ptr<Model_ServiceLocator> m_locator;
};

void TestAccountDialogs::initTestCase()
{
    setUp();
    // One for the process: its getters keep pointing at what it created.
    m_locator = std::make_unique<Model_ServiceLocator>();
    m_locator->createCoreServices();
}

void TestAccountDialogs::init()
{
    reset();
    Settings *settings = Service::getSettings();
    // loginChecks and lockChecks turn this on for some rows; the other tests count on it being
    // off.
    settings->autoCreateSuper.setValue(false);
    settings->autoLoginUserName.setValue(QString());
    // loginPrefillComesFromDefaultIni sets flags 37 and 41, which would put a password into forms
    // made later.
    settings->clearEditionFlags();
}

void TestAccountDialogs::cleanup()
{
    // The tool tip is shared by the whole application: one left over from a refused row could be
    // taken by shownTip for the answer of the next.
    QToolTip::hideText();
}

// The users behind the rows are boss with the password "secret" and admin with an empty one. The
// rows also fix the order of the checks: the length of the password comes first, so "secre" is
// refused with 822 without a lookup, while "secret" goes on to it. An unknown name gets the same
// 825 as a wrong password, so the message does not tell which names exist.
void TestAccountDialogs::loginChecks_data()
{
    QTest::addColumn<bool>("autoCreate");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("refusal"); // language id of the tool tip; 0: logged in
    // For a refusal: whether it came after the lookup, in which case the password field is
    // expected to be empty.
    QTest::addColumn<bool>("looksUp");

    QTest::newRow("empty password") << false << "boss"
                                    << "" << 823 << false;
    QTest::newRow("5 characters") << false << "boss"
                                  << "secre" << 822 << false;
    QTest::newRow("6 characters") << false << "boss"
                                  << "secret" << 0 << true;
    QTest::newRow("wrong password") << false << "boss"
                                    << "secreT" << 825 << true;
    QTest::newRow("unknown name") << false << "nobody"
                                  << "secret" << 825 << true;
    QTest::newRow("empty name") << false << ""
                                << "secret" << 825 << true;
    // Eleven characters get this password past the length check, so the quotes reach the lookup
    // and have to be treated there as part of a name.
    QTest::newRow("name that looks like SQL") << false << "' OR '1'='1"
                                              << "' OR '1'='1" << 825 << true;
    // If the quote ended the name inside a query, this would find boss; the counter of boss is
    // checked for that reason.
    QTest::newRow("name that comments out the rest") << false << "boss'--"
                                                     << "anything" << 825 << true;
    // With the flag on, admin may have an empty password, which is otherwise refused with 823.
    QTest::newRow("admin created by the edition") << true << "admin"
                                                  << "" << 0 << true;
    // One character would normally be too short and give 822. The 825 shows that the length check
    // is skipped for this admin and that the password is still compared.
    QTest::newRow("that admin, wrong password") << true << "admin"
                                                << "x" << 825 << true;
    // The exception goes by the exact name: with a capital A the empty password is refused before
    // the lookup, flag or not.
    QTest::newRow("Admin is another name") << true << "Admin"
                                           << "" << 823 << false;
    QTest::newRow("admin without the edition flag") << false << "admin"
                                                    << "" << 823 << false;
}

void TestAccountDialogs::loginChecks()
{
    QFETCH(bool, autoCreate);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, refusal);
    QFETCH(bool, looksUp);
    UserPtr boss(addUser(QStringLiteral("boss"), QStringLiteral("secret"), 0));
    // Stored under boss and with an empty password, which is what the rows with the edition flag
    // log in with.
    UserPtr admin(addUser(QStringLiteral("admin"), QString(), 1, boss->ID));
    Service::getSettings()->autoCreateSuper.setValue(autoCreate);

    Widget_Account_Login form;
    Outcome outcome;
    watch(&form, outcome);
    form.show();
    form.userNameBox()->setEditText(name);
    form.passwordEdit()->setText(password);
    form.loginButton()->click();

    // A row with a name other than admin checks the counter of boss, so a refused login that was
    // counted for boss after all would show up.
    const qint64 target = name == QLatin1String("admin") ? admin->ID : boss->ID;
    const qint64 counted =
        value(QStringLiteral("SELECT LoginTimes FROM TUser WHERE ID = ?"), {target}).toLongLong();
    if (refusal == 0) {
        QVERIFY(outcome.done);
        QCOMPARE(outcome.result, int(RESULT_ACCEPTED));
        QCOMPARE(Service::getCurUser()->Name, name);
        // The row was new, so one login takes the counter from 0 to 1; a login that was counted
        // twice fails here.
        QCOMPARE(counted, 1);
        return;
    }
    QVERIFY(!outcome.done);
    QVERIFY(!Service::getCurUser());
    QCOMPARE(shownTip(), languageText(refusal));
    // focusWidget() of the form gives the child that has the focus inside it, even when the window
    // is not the active one.
    QCOMPARE(form.focusWidget(), form.passwordEdit());
    // A password refused for its length stays in the field: "secre" is still there. After a failed
    // lookup the field is cleared: "secreT" is gone.
    QCOMPARE(form.passwordEdit()->text(), looksUp ? QString() : password);
    QCOMPARE(counted, 0);
}

// Follows the remembered name through three logins: a failed one leaves it alone, a successful one
// with the box ticked stores the name, and a successful one with the box clear empties it.
void TestAccountDialogs::loginRemembersOnlyASuccess()
{
    UserPtr boss(addUser(QStringLiteral("boss"), QStringLiteral("secret"), 0));
    // This is a copy of the settings item, so the checks below rely on value() of the copy showing
    // what the form stores through the settings.
    ConfigItem<QString> remembered = Service::getSettings()->autoLoginUserName;
    // A value that no login here would write, so that an untouched setting can be told from a
    // rewritten one.
    remembered.setValue(QStringLiteral("earlier"));
    {
        Widget_Account_Login form;
        form.userNameBox()->setEditText(QStringLiteral("boss"));
        form.autoLoginBox()->setChecked(true);
        // Six characters pass the length check, so this attempt fails on the password itself,
        // after the lookup.
        form.passwordEdit()->setText(QStringLiteral("wrong!"));
        form.loginButton()->click();
        QCOMPARE(remembered.value(), QStringLiteral("earlier"));
        form.passwordEdit()->setText(QStringLiteral("secret"));
        form.loginButton()->click();
        QCOMPARE(remembered.value(), QStringLiteral("boss"));
    }
    // A new form, because the first has already ended with a login. The setting still holds "boss"
    // at this point, so the empty value expected below must come from the clear box.
    Widget_Account_Login form;
    form.userNameBox()->setEditText(QStringLiteral("boss"));
    form.autoLoginBox()->setChecked(false);
    form.passwordEdit()->setText(QStringLiteral("secret"));
    form.loginButton()->click();
    QCOMPARE(remembered.value(), QString());
}

void TestAccountDialogs::loginListAndSwitchUser()
{
    UserPtr boss(addUser(QStringLiteral("boss"), QStringLiteral("secret"), 0));
    UserPtr ann(addUser(QStringLiteral("ann"), QStringLiteral("secret"), 1, boss->ID));
    UserPtr bob(addUser(QStringLiteral("bob"), QStringLiteral("secret"), 2, boss->ID));
    QVERIFY(Service::getUsersModel()->login(QStringLiteral("bob"), QStringLiteral("secret")));
    QTest::qWait(1100); // login times have whole seconds
    QVERIFY(Service::getUsersModel()->login(QStringLiteral("boss"), QStringLiteral("secret")));

    // The current user is left out; the others by their last login.
    Widget_Account_Login form;
    QStringList listed;
    for (int i = 0; i < form.userNameBox()->count(); ++i)
        listed << form.userNameBox()->itemText(i);
    // ann has not logged in during this test, so she comes after bob although she was added before
    // him.
    QCOMPARE(listed, (QStringList{"bob", "ann"}));
    QCOMPARE(form.userNameBox()->currentText(), QStringLiteral("bob"));

    // Typing his own name logs him in again without a change of user.
    LUUser *current = Service::getCurUser();
    Outcome outcome;
    watch(&form, outcome);
    form.userNameBox()->setEditText(QStringLiteral("boss"));
    form.passwordEdit()->setText(QStringLiteral("secret"));
    form.loginButton()->click();
    QCOMPARE(outcome.result, int(RESULT_ACCEPTED));
    // Compares the pointers, not the names: the same LUUser object has to stay in place, so that
    // pointers to the current user held elsewhere remain good.
    QCOMPARE(Service::getCurUser(), current);
    // One login went through the model above and one through the form.
    QCOMPARE(loginTimes(QStringLiteral("boss")), 2);
}

// Return in the password field has to do the work of the login button, and the cancel button has
// to end a form on which nothing was typed.
void TestAccountDialogs::loginByEnterAndCancel()
{
    UserPtr boss(addUser(QStringLiteral("boss"), QStringLiteral("secret"), 0));
    Widget_Account_Login form;
    Outcome outcome;
    watch(&form, outcome);
    form.show();
    form.userNameBox()->setEditText(QStringLiteral("boss"));
    form.passwordEdit()->setText(QStringLiteral("secret"));
    form.passwordEdit()->setFocus();
    QTest::keyClick(form.passwordEdit(), Qt::Key_Return);
    QCOMPARE(outcome.result, int(RESULT_ACCEPTED));
    // Exactly one: the key press must not start a second login on its way through the form.
    QCOMPARE(loginTimes(QStringLiteral("boss")), 1);

    Widget_Account_Login other;
    Outcome cancelled;
    watch(&other, cancelled);
    other.cancelButton()->click();
    // Checked besides the result, so that an Outcome without any signal cannot pass for a cancel.
    QVERIFY(cancelled.done);
    QCOMPARE(cancelled.result, int(RESULT_CANCEL));
}

// Takes the expected texts from the shipped defaults instead of spelling them out, so a change of
// the defaults needs no change here.
void TestAccountDialogs::loginPrefillComesFromDefaultIni()
{
    Settings *settings = Service::getSettings();
    const QString v37 =
        Settings::distValue(QStringLiteral("function-customize/login_prefill_password_edition37"))
            .toString();
    const QString v41 =
        Settings::distValue(QStringLiteral("function-customize/login_prefill_password_edition41"))
            .toString();
    // The comparisons below can tell the two flags apart only when both texts exist and differ.
    QVERIFY(!v37.isEmpty() && !v41.isEmpty() && v37 != v41);
    // Each check makes a new form and reads the field straight after construction, so a prefill
    // has to be there from the start.
    QCOMPARE(Widget_Account_Login().passwordEdit()->text(), QString());
    settings->setEditionFlag(37, true);
    QCOMPARE(Widget_Account_Login().passwordEdit()->text(), v37);
    settings->setEditionFlag(41, true);
    // The test has not turned flag 37 off, yet the text of 41 is expected: 41 takes precedence.
    QCOMPARE(Widget_Account_Login().passwordEdit()->text(), v41);
}

// The rows follow the order of the checks: name, empty password, length of the password,
// confirmation. The first row breaks several rules at once and expects the message about the name.
// The field column names the edit that must have the focus afterwards.
void TestAccountDialogs::registerChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("field");
    QTest::newRow("nothing filled in: the name first") << ""
                                                       << ""
                                                       << "" << 805 << "name";
    QTest::newRow("empty password") << "root"
                                    << ""
                                    << "" << 811 << "password";
    // Password and confirmation agree here, so the length is the one reason left to refuse.
    QTest::newRow("5 characters, confirmed") << "root"
                                             << "12345"
                                             << "12345" << 809 << "password";
    // The password is long enough and the confirmation has the same length, so just the comparison
    // by case can refuse it.
    QTest::newRow("confirmation differs in case") << "root"
                                                  << "secret"
                                                  << "Secret" << 810 << "confirm";
}

void TestAccountDialogs::registerChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(int, refusal);
    QFETCH(QString, field);
    // With a value in place and the box ticked below, a refused form that stored the name anyway
    // would be noticed.
    Service::getSettings()->autoLoginUserName.setValue(QStringLiteral("kept"));
    Widget_Account_AddSupper form;
    Outcome outcome;
    watch(&form, outcome);
    form.show();
    form.userNameEdit()->setText(name);
    form.passwordEdit()->setText(password);
    form.confirmEdit()->setText(confirm);
    form.autoLoginBox()->setChecked(true);
    form.registerButton()->click();

    QVERIFY(!outcome.done);
    QCOMPARE(shownTip(), languageText(refusal));
    QLineEdit *expected = field == QLatin1String("name")       ? form.userNameEdit()
                          : field == QLatin1String("password") ? form.passwordEdit()
                                                               : form.confirmEdit();
    QCOMPARE(form.focusWidget(), expected);
    // A refusal must come before the insert, so the table still has no user.
    QCOMPARE(LUUserTable().userCount(), 0);
    QCOMPARE(Service::getSettings()->autoLoginUserName.value(), QStringLiteral("kept"));
}

// Registering is a login as well: the test checks the user that the form hands over, then the
// stored row, the current user, the name list and the remembered name.
void TestAccountDialogs::registerCreatesAndLogsInTheSuperUser()
{
    Widget_Account_AddSupper form;
    Outcome outcome;
    watch(&form, outcome);
    form.userNameEdit()->setText(QStringLiteral("root"));
    form.passwordEdit()->setText(QStringLiteral("secret"));
    form.confirmEdit()->setText(QStringLiteral("secret"));
    form.autoLoginBox()->setChecked(true);
    form.registerButton()->click();

    QCOMPARE(outcome.result, int(RESULT_ACCEPTED));
    // qobject_cast gives null for a missing object and for one of another class, so the next check
    // covers both.
    auto *handed = qobject_cast<LUUser *>(outcome.object);
    QVERIFY(handed);
    QCOMPARE(handed->Name, QStringLiteral("root"));
    QCOMPARE(int(handed->Type), 0);
    // Looks for the plain password inside the stored text, so a password that was merely given a
    // prefix or a suffix fails too.
    QVERIFY(!handed->Password.contains(QStringLiteral("secret")));

    // Read again from the table, so the checks below do not depend on the object that the form
    // made.
    UserPtr stored(LUUserTable().getSuperUser());
    QVERIFY(stored);
    QCOMPARE(stored->Name, QStringLiteral("root"));
    QVERIFY(PasswordHash::isHash(stored->Password));
    // Registering counts as the first login.
    QCOMPARE(stored->LoginTimes, quint64(1));
    QCOMPARE(Service::getCurUser()->ID, stored->ID);
    QCOMPARE(Service::getUsersModel()->userNames(), QStringList{"root"});
    QCOMPARE(Service::getSettings()->autoLoginUserName.value(), QStringLiteral("root"));
}

void TestAccountDialogs::registerThatCannotStoreHandsOverNoUser()
{
    // Another start created a super user meanwhile: no second one is made.
    UserPtr first(addUser(QStringLiteral("first"), QStringLiteral("secret"), 0));
    Widget_Account_AddSupper form;
    Outcome outcome;
    watch(&form, outcome);
    form.userNameEdit()->setText(QStringLiteral("root"));
    form.passwordEdit()->setText(QStringLiteral("secret"));
    form.confirmEdit()->setText(QStringLiteral("secret"));
    form.registerButton()->click();
    // The form ends as accepted even though nothing was stored; the null object is what tells the
    // receiver. Code that handles this signal has to test the object and not rely on the result
    // alone.
    QCOMPARE(outcome.result, int(RESULT_ACCEPTED));
    QVERIFY(!outcome.object);
    QCOMPARE(LUUserTable().allNames(), QStringList{"first"});
    QVERIFY(!Service::getCurUser());

    Widget_Account_AddSupper cancelled;
    Outcome none;
    watch(&cancelled, none);
    cancelled.cancelButton()->click();
    QCOMPARE(none.result, int(RESULT_CANCEL));
}

// The locked user is admin with the password "secret". The checks are those of the login form
// under ids of their own: 816 for empty, 815 for too short, 819 for wrong.
void TestAccountDialogs::lockChecks_data()
{
    QTest::addColumn<bool>("autoCreate");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("refusal");
    QTest::newRow("empty") << false << "" << 816;
    QTest::newRow("5 characters") << false << "secre" << 815;
    QTest::newRow("wrong") << false << "secreT" << 819;
    QTest::newRow("right") << false << "secret" << 0;
    // The flag lets the empty password past the first check, but the stored one is "secret", so
    // the answer is 819 and not 816.
    QTest::newRow("admin with the edition flag, empty") << true << "" << 819;
}

void TestAccountDialogs::lockChecks()
{
    QFETCH(bool, autoCreate);
    QFETCH(QString, password);
    QFETCH(int, refusal);
    UserPtr admin(addUser(QStringLiteral("admin"), QStringLiteral("secret"), 0));
    Service::getSettings()->autoCreateSuper.setValue(autoCreate);
    // The form opens with the name of the current user, so someone has to be logged in before it
    // is made.
    QVERIFY(Service::getUsersModel()->login(QStringLiteral("admin"), QStringLiteral("secret")));

    Widget_Account_Lock form;
    QVERIFY(!form.userNameBox()->isEditable());
    QCOMPARE(form.userNameBox()->currentText(), QStringLiteral("admin"));
    Outcome outcome;
    watch(&form, outcome);
    form.show();
    form.passwordEdit()->setText(password);
    form.loginButton()->click();
    if (refusal == 0) {
        QCOMPARE(outcome.result, int(RESULT_ACCEPTED));
        // One login came before the lock, and unlocking counts as the second.
        QCOMPARE(loginTimes(QStringLiteral("admin")), 2);
        return;
    }
    QVERIFY(!outcome.done);
    QCOMPARE(shownTip(), languageText(refusal));
    QCOMPARE(loginTimes(QStringLiteral("admin")), 1);
}

void TestAccountDialogs::unlockAsAnotherUser()
{
    UserPtr boss(addUser(QStringLiteral("boss"), QStringLiteral("secret"), 0));
    // Her password differs from that of boss, so the form cannot unlock by comparing with the user
    // who locked it.
    UserPtr ann(addUser(QStringLiteral("ann"), QStringLiteral("secret2"), 2, boss->ID));
    QVERIFY(Service::getUsersModel()->login(QStringLiteral("boss"), QStringLiteral("secret")));
    // Made after boss has logged in, so the count of 1 below is the change to ann alone.
    QSignalSpy changed(Service::getUsersModel(), &LUUsersModel::curUserChangeSingal);

    Widget_Account_Lock form;
    Outcome outcome;
    watch(&form, outcome);
    // The box is not editable, so this selects an existing entry and does nothing when there is
    // none: ann has to be in the list.
    form.userNameBox()->setCurrentText(QStringLiteral("ann"));
    form.passwordEdit()->setText(QStringLiteral("secret2"));
    // Key_Enter is the key on the number pad; loginByEnterAndCancel covers Key_Return.
    QTest::keyClick(form.passwordEdit(), Qt::Key_Enter);
    QCOMPARE(outcome.result, int(RESULT_ACCEPTED));
    QCOMPARE(Service::getCurUser()->Name, QStringLiteral("ann"));
    QCOMPARE(changed.count(), 1);
    // The name list follows the new user: ann sees herself, and boss is no longer in it.
    QCOMPARE(Service::getUsersModel()->userNames(), QStringList{"ann"});
}

OCELLUS_TEST_MAIN(TestAccountDialogs)
#include "tst_accountdialogs.moc"
