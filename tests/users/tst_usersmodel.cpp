// The users model: login and its counters, automatic login, the change of
// user, adding and removing users within the logged-in user's reach.
#include "support/usersfixture.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/luusertable.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace UsersFixture;

namespace {

// Plays a live view that is open in one group when the user changes.
class ModelWithOpenView : public LUUsersModel
{
public:
    using LUUsersModel::LUUsersModel;
    LUGroup group;
    int closed = 0;

protected:
    // The method is const, which makes the member const too; the cast is needed to put its address
    // into a list of non-const pointers. A list that is not empty is what makes a change of user
    // ask first.
    QList<LUGroup *> groupsInUse() const override { return {const_cast<LUGroup *>(&group)}; }
    void closeGroups(const QList<LUGroup *> &groups) override { closed += int(groups.size()); }
};

// Reads the counter from the table, not from the record in memory, because the two can differ: see
// sameUserAgainKeepsTheList(). A missing row reads as 0.
qint64 loginTimes(qint64 id)
{
    return value(QStringLiteral("SELECT LoginTimes FROM TUser WHERE ID = ?"), {id}).toLongLong();
}

} // namespace

// QtTest calls init() before and cleanup() after each test function and each of its data rows, so
// every run starts with the five seeded users, a new model and nobody logged in.
class TestUsersModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wrongPasswordChangesNothing();
    void twoLoginsCountAndStamp();
    void autoLogin();
    void changeOfUserAsksWhileViewsAreOpen_data();
    void changeOfUserAsksWhileViewsAreOpen();
    void sameUserAgainKeepsTheList();
    void addUserWithinReach_data();
    void addUserWithinReach();
    void removingAnAdministratorRemovesHisOperators();
    void nobodyRemovesHimself();
    void modifyWritesThePasswordOnly();
    void typeNames_data();
    void typeNames();

private:
    // super -> admin A -> operators O1, O2; super -> operator P
    void seed();
    std::unique_ptr<LUUsersModel> m_model;
    ScriptedPrompt m_prompt;
    // Copies of the row IDs, since the records themselves are held only by the local pointers in
    // seed().
    qint64 m_super = 0, m_admin = 0, m_op1 = 0, m_op2 = 0, m_p = 0;
};

void TestUsersModel::initTestCase()
{
    setUp();
}

void TestUsersModel::init()
{
    // The table has to be emptied before seed(): names are unique, and addUser() ends the program
    // when "super" is already there.
    reset();
    seed();
    m_model = std::make_unique<LUUsersModel>();
}

void TestUsersModel::cleanup()
{
    m_model.reset();
    // The answer set in changeOfUserAsksWhileViewsAreOpen() captures that function's locals by
    // reference, so it must be dropped before anything can call it again.
    m_prompt.answer = {};
    // Otherwise the question from changeOfUserAsksWhileViewsAreOpen() would still be listed when
    // sameUserAgainKeepsTheList() checks that nothing was asked.
    m_prompt.asked.clear();
}

void TestUsersModel::seed()
{
    // Parents come before their children, because ID is filled in by the insert and the next row
    // needs it as its parent. Types 0, 1 and 2 are super user, administrator and operator.
    UserPtr super(addUser(QStringLiteral("super"), QStringLiteral("secret0"), 0));
    UserPtr admin(addUser(QStringLiteral("A"), QStringLiteral("secretA"), 1, super->ID));
    UserPtr op1(addUser(QStringLiteral("O1"), QStringLiteral("secret1"), 2, admin->ID));
    UserPtr op2(addUser(QStringLiteral("O2"), QStringLiteral("secret2"), 2, admin->ID));
    UserPtr p(addUser(QStringLiteral("P"), QStringLiteral("secretP"), 2, super->ID));
    m_super = super->ID;
    m_admin = admin->ID;
    m_op1 = op1->ID;
    m_op2 = op2->ID;
    m_p = p->ID;
}

void TestUsersModel::wrongPasswordChangesNothing()
{
    QSignalSpy changed(m_model.get(), &LUUsersModel::curUserChangeSingal);
    QVERIFY(!m_model->login(QStringLiteral("A"), QStringLiteral("secretB")));
    QVERIFY(!m_model->login(QStringLiteral("nobody"), QStringLiteral("secretA")));
    QVERIFY(!Service::getCurUser());
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(loginTimes(m_admin), 0);
    QCOMPARE(changed.count(), 0);
}

void TestUsersModel::twoLoginsCountAndStamp()
{
    // Both bounds use the stamp's own format, whose strings sort in time order. They are cut to
    // whole seconds like the stamp, so a login at 10:00:00.7 gives 10:00:00 and still lies within
    // them.
    const QString before =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(m_model->login(QStringLiteral("A"), QStringLiteral("secretA")));
    QVERIFY(m_model->login(QStringLiteral("A"), QStringLiteral("secretA")));
    const QString after =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(loginTimes(m_admin), 2);
    const QString stamp =
        value(QStringLiteral("SELECT LastLoginTime FROM TUser WHERE ID = ?"), {m_admin}).toString();
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(stamp));
    QCOMPARE(Service::getCurUser()->Name, QStringLiteral("A"));
    // The list starts with the logged-in user and goes on with those below him; super and P lie
    // outside A's branch and are missing.
    QCOMPARE(m_model->userNames(), (QStringList{"A", "O1", "O2"}));
}

void TestUsersModel::autoLogin()
{
    QVERIFY(!m_model->autoLogin(QStringLiteral("gone")));
    QVERIFY(!m_model->autoLogin(QString()));
    QVERIFY(!Service::getCurUser());
    QVERIFY(m_model->autoLogin(QStringLiteral("O1")));
    QCOMPARE(Service::getCurUser()->ID, m_op1);
    // An automatic login counts like one with a password.
    QCOMPARE(loginTimes(m_op1), 1);
    QCOMPARE(m_model->userNames(), (QStringList{"O1"}));
}

void TestUsersModel::changeOfUserAsksWhileViewsAreOpen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(true);
    QTest::newRow("cancel") << int(false);
}

void TestUsersModel::changeOfUserAsksWhileViewsAreOpen()
{
    QFETCH(int, answer);
    ModelWithOpenView model;
    QVERIFY(model.login(QStringLiteral("O1"), QStringLiteral("secret1")));
    QSignalSpy changed(&model, &LUUsersModel::curUserChangeSingal);
    m_prompt.answer = [&](int) { return bool(answer); };
    const bool switched = model.login(QStringLiteral("A"), QStringLiteral("secretA"));

    // Two logins but one question: the first had no user to replace and asked nothing.
    QCOMPARE(m_prompt.asked, QList<int>{543});
    // The login itself happened either way.
    QCOMPARE(loginTimes(m_admin), 1);
    if (answer) {
        QVERIFY(switched);
        QCOMPARE(model.closed, 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Service::getCurUser()->Name, QStringLiteral("A"));
        QCOMPARE(model.userNames(), (QStringList{"A", "O1", "O2"}));
    } else {
        // After a refusal everything except the counter stays with O1: view open, no signal, same
        // user and same list.
        QVERIFY(!switched);
        QCOMPARE(model.closed, 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(Service::getCurUser()->Name, QStringLiteral("O1"));
        QCOMPARE(model.userNames(), (QStringList{"O1"}));
    }
}

void TestUsersModel::sameUserAgainKeepsTheList()
{
    ModelWithOpenView model;
    QVERIFY(model.login(QStringLiteral("A"), QStringLiteral("secretA")));
    LUUser *record = Service::getCurUser();
    QSignalSpy changed(&model, &LUUsersModel::curUserChangeSingal);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QVERIFY(model.login(QStringLiteral("A"), QStringLiteral("secretA")));
    QVERIFY(m_prompt.asked.isEmpty());
    // The signal is sent even though the user is the same, but the list is not rebuilt.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(Service::getCurUser(), record);
    // The kept record is not refreshed: it still shows the 1 of the first login, while the table
    // has gone on to 2.
    QCOMPARE(record->LoginTimes, quint64(1));
    QCOMPARE(loginTimes(m_admin), 2);
}

void TestUsersModel::addUserWithinReach_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("parent");
    // 0 is success and -2 a refusal, whatever its reason: rank, branch, missing login or taken
    // name.
    QTest::addColumn<int>("expected");
    QTest::newRow("super adds administrator") << "super" << 1 << "super" << 0;
    QTest::newRow("super adds operator") << "super" << 2 << "super" << 0;
    QTest::newRow("super adds a second super user") << "super" << 0 << "" << -2;
    QTest::newRow("administrator adds operator") << "A" << 2 << "A" << 0;
    QTest::newRow("administrator adds administrator") << "A" << 1 << "A" << -2;
    QTest::newRow("administrator adds under someone else") << "A" << 2 << "P" << -2;
    QTest::newRow("operator adds operator") << "O1" << 2 << "O1" << -2;
    QTest::newRow("nobody logged in") << "" << 2 << "super" << -2;
    // Same case as "super adds operator" except for the name, so only the name can cause the
    // refusal.
    QTest::newRow("name taken") << "super" << 2 << "super" << -2;
}

void TestUsersModel::addUserWithinReach()
{
    QFETCH(QString, current);
    QFETCH(int, type);
    QFETCH(QString, parent);
    QFETCH(int, expected);
    if (!current.isEmpty())
        QVERIFY(m_model->autoLogin(current));
    const int rows = m_model->rowCount();
    const int users = LUUserTable().userCount();
    auto *user = new LUUser;
    // The row's tag picks the name: "name taken" uses O2 from the seed, the other rows a free one.
    user->Name = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("taken"))
                     ? QStringLiteral("O2")
                     : QStringLiteral("new");
    user->setPassword(QStringLiteral("secretN"));
    user->Type = quint8(type);
    // The row with an empty parent name finds nobody and gets -1.
    UserPtr parentUser(LUUserTable().getUserByName(parent));
    user->ParentUserID = parentUser ? parentUser->ID : -1;

    QCOMPARE(m_model->addUser(user), expected);
    // A refusal has to leave the model as well as the table untouched; a success adds one to both.
    QCOMPARE(m_model->rowCount(), rows + (expected == 0 ? 1 : 0));
    QCOMPARE(LUUserTable().userCount(), users + (expected == 0 ? 1 : 0));
}

void TestUsersModel::removingAnAdministratorRemovesHisOperators()
{
    QVERIFY(m_model->login(QStringLiteral("super"), QStringLiteral("secret0")));
    QCOMPARE(m_model->rowCount(), 5);
    LUUser *admin = nullptr;
    for (LUUser *u : m_model->users())
        if (u->ID == m_admin)
            admin = u;
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    QCOMPARE(m_model->removeUsers({admin}), 0);
    // A, O1 and O2 go in three separate removals, which leaves 5 - 3 = 2 rows.
    QCOMPARE(removed.count(), 3);
    QCOMPARE(m_model->userNames(), (QStringList{"super", "P"}));
    QCOMPARE(LUUserTable().allNames(), (QStringList{"super", "P"}));
}

void TestUsersModel::nobodyRemovesHimself()
{
    QVERIFY(m_model->login(QStringLiteral("A"), QStringLiteral("secretA")));
    QCOMPARE(m_model->removeUsers({Service::getCurUser()}), -1);
    QCOMPARE(LUUserTable().userCount(), 5);
    QCOMPARE(Service::getCurUser()->Name, QStringLiteral("A"));

    // An operator may not remove anybody, himself included.
    QVERIFY(m_model->login(QStringLiteral("O1"), QStringLiteral("secret1")));
    // An operator's list holds only himself, so this passes his own record.
    QCOMPARE(m_model->removeUsers(m_model->users()), -1);
    QCOMPARE(LUUserTable().userCount(), 5);
}

void TestUsersModel::modifyWritesThePasswordOnly()
{
    QVERIFY(m_model->login(QStringLiteral("A"), QStringLiteral("secretA")));
    LUUser edited;
    // A separate copy of row 1, ID included; row 0 is A himself. Changing the copy leaves the
    // model's record alone until modifyUser().
    edited.assign(*m_model->users().at(1));
    QCOMPARE(edited.Name, QStringLiteral("O1"));
    edited.setPassword(QStringLiteral("changed"));
    QCOMPARE(m_model->modifyUser(edited), 0);
    // Asks the table instead of the model, so it proves that the new password was written and
    // replaced the old one.
    QVERIFY(UserPtr(LUUserTable().getUser(QStringLiteral("O1"), QStringLiteral("changed"))));
    QVERIFY(!UserPtr(LUUserTable().getUser(QStringLiteral("O1"), QStringLiteral("secret1"))));

    // A changed name is no write: the model keeps showing what the table holds.
    edited.Name = QStringLiteral("renamed");
    QCOMPARE(m_model->modifyUser(edited), -2);
    QCOMPARE(m_model->userNames(), (QStringList{"A", "O1", "O2"}));
    // The name is still the changed one, yet the result is -1 and not -2: an unknown ID is noticed
    // before a differing name.
    edited.ID = 987654;
    QCOMPARE(m_model->modifyUser(edited), -1);
}

void TestUsersModel::typeNames_data()
{
    // The setting swaps the names of types 0 and 2; a type outside the known ones gives the same
    // text in both modes.
    QTest::addColumn<bool>("twoLevel");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("super") << false << 0 << "SuperUser";
    QTest::newRow("administrator") << false << 1 << "Administrator";
    QTest::newRow("operator") << false << 2 << "Operator";
    QTest::newRow("unknown") << false << 5 << "Type Error";
    QTest::newRow("two-level super") << true << 0 << "Admin";
    QTest::newRow("two-level operator") << true << 2 << "User";
    QTest::newRow("two-level unknown") << true << 5 << "Type Error";
}

void TestUsersModel::typeNames()
{
    QFETCH(bool, twoLevel);
    QFETCH(int, type);
    QFETCH(QString, name);
    // The setting is shared by the whole program, so it is set before the name is asked for and
    // put back to false at the end.
    Service::getSettings()->twoLevelPermission.setValue(twoLevel);
    LUUser user;
    user.Type = quint8(type);
    QCOMPARE(user.typeName(), name);
    Service::getSettings()->twoLevelPermission.setValue(false);
}

OCELLUS_TEST_MAIN_CORE(TestUsersModel)
#include "tst_usersmodel.moc"
