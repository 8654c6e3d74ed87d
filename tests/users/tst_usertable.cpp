// The user table: names, the super user's parent, descendants, passwords
// that are stored only as hashes and checked outside SQL.
#include "support/usersfixture.h"

#include "core/passwordhash.h"
#include "data/luuser.h"
#include "data/luusertable.h"
#include "support/testhome.h"

#include <QTest>

#include <memory>

using namespace UsersFixture;

// Each test starts with an empty table, so the user counts below are absolute and every test adds
// the users it needs.
class TestUserTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void namesAreUniqueAndCaseSensitive();
    void superUserHasNoParent();
    void updateMatchesIdNameAndType();
    void descendantsInTreeOrder();
    void passwordIsStoredHashedAndChecked();
    void namesThatLookLikeSql_data();
    void namesThatLookLikeSql();
    void legacyClearTextRowIsAcceptedAndRehashed();
    void countsAndLastLoginOrder();
};

void TestUserTable::initTestCase()
{
    setUp();
}

void TestUserTable::init()
{
    reset();
}

void TestUserTable::namesAreUniqueAndCaseSensitive()
{
    UserPtr ward(addUser(QStringLiteral("ward"), QStringLiteral("secret1"), LUUser::SuperUser));
    LUUser again;
    again.Name = QStringLiteral("ward");
    again.Type = LUUser::Administrator;
    again.ParentUserID = ward->ID;
    // Type and parent differ from the first ward and the insert is still refused: the name alone
    // must be unique, over all types.
    QCOMPARE(LUUserTable().insertUser(again), int(LUUserTable::NameTaken));
    QCOMPARE(LUUserTable().userCount(), 1);
    again.Name = QStringLiteral("Ward");
    QCOMPARE(LUUserTable().insertUser(again), int(LUUserTable::Inserted));
    QCOMPARE(LUUserTable().userCount(), 2);
}

void TestUserTable::superUserHasNoParent()
{
    UserPtr super(addUser(QStringLiteral("root"), QStringLiteral("secret1"), LUUser::SuperUser));
    // value() also gives a null result when there is no row at all; the read through
    // getSuperUser() below shows that the row exists.
    QVERIFY(
        value(QStringLiteral("SELECT ParentUserID FROM TUser WHERE ID = ?"), {super->ID}).isNull());
    UserPtr read(LUUserTable().getSuperUser());
    QVERIFY(read);
    QCOMPARE(read->ID, super->ID);
    QCOMPARE(read->ParentUserID, qint64(0));
}

void TestUserTable::updateMatchesIdNameAndType()
{
    UserPtr super(addUser(QStringLiteral("root"), QStringLiteral("secret1"), LUUser::SuperUser));
    LUUser other;
    other.assign(*super);
    // ID and type still fit, only the name does not, which is enough to miss the row.
    other.Name = QStringLiteral("someone-else");
    other.LoginTimes = 7;
    // True says that the statement ran, not that a row was changed; the counter read back below is
    // the real check.
    QVERIFY(LUUserTable().updateUser(other));
    QCOMPARE(
        value(QStringLiteral("SELECT LoginTimes FROM TUser WHERE ID = ?"), {super->ID}).toInt(), 0);
    super->LoginTimes = 3;
    QVERIFY(LUUserTable().updateUser(*super));
    QCOMPARE(
        value(QStringLiteral("SELECT LoginTimes FROM TUser WHERE ID = ?"), {super->ID}).toInt(), 3);
}

void TestUserTable::descendantsInTreeOrder()
{
    UserPtr u1(addUser(QStringLiteral("U1"), QStringLiteral("secret1"), LUUser::SuperUser));
    UserPtr u2(addUser(QStringLiteral("U2"), QStringLiteral("secret1"), 1, u1->ID));
    UserPtr u3(addUser(QStringLiteral("U3"), QStringLiteral("secret1"), 2, u2->ID));
    UserPtr u4(addUser(QStringLiteral("U4"), QStringLiteral("secret1"), 1, u1->ID));
    // U3 sits below U2, so it comes ahead of U4 although U4 is a direct child of U1; going level
    // by level would give U2, U4, U3.
    const QList<LUUser *> below = LUUserTable().descendants(*u1);
    QStringList names;
    for (LUUser *u : below)
        names << u->Name;
    // The caller owns the returned records. They are deleted ahead of QCOMPARE, which leaves the
    // function when it fails and would skip the deletion.
    qDeleteAll(below);
    QCOMPARE(names, (QStringList{"U2", "U3", "U4"}));
}

void TestUserTable::passwordIsStoredHashedAndChecked()
{
    UserPtr super(addUser(QStringLiteral("root"), QStringLiteral("secret1"), LUUser::SuperUser));
    const QString stored =
        value(QStringLiteral("SELECT Password FROM TUser WHERE ID = ?"), {super->ID}).toString();
    QVERIFY(PasswordHash::isHash(stored));
    QVERIFY(!stored.contains(QStringLiteral("secret1")));

    QVERIFY(!UserPtr(LUUserTable().getUser(QStringLiteral("root"), QStringLiteral("secret2"))));
    // The stored hash must not work as a password itself, even though a clear-text row is matched
    // by its own text.
    QVERIFY(!UserPtr(LUUserTable().getUser(QStringLiteral("root"), stored)));
    QVERIFY(!UserPtr(LUUserTable().getUser(QStringLiteral("Root"), QStringLiteral("secret1"))));
    UserPtr ok(LUUserTable().getUser(QStringLiteral("root"), QStringLiteral("secret1")));
    QVERIFY(ok);
    QCOMPARE(ok->ID, super->ID);
}

void TestUserTable::namesThatLookLikeSql_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // If the text were pasted into a statement, the quote would end the string and the rest would
    // be read as SQL; this row would then make the condition true for every user.
    QTest::newRow("always true") << "' OR '1'='1"
                                 << "' OR '1'='1";
    QTest::newRow("comment out the password") << "admin'--"
                                              << "whatever";
    QTest::newRow("comment, empty password") << "admin' --"
                                             << "";
    QTest::newRow("stacked statement") << "admin'; DELETE FROM TUser; --"
                                       << "x";
    // The only row whose name exists, so here the password has to cause the refusal.
    QTest::newRow("quote in password") << "admin"
                                       << "' OR ''='";
}

void TestUserTable::namesThatLookLikeSql()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    UserPtr admin(addUser(QStringLiteral("admin"), QStringLiteral("secret1"), LUUser::SuperUser));
    QVERIFY(!UserPtr(LUUserTable().getUser(name, password)));
    QCOMPARE(LUUserTable().userCount(), 1);

    // Such a name is just a name: it is stored and logs in as it stands.
    if (name == admin->Name)
        return;
    UserPtr odd(addUser(name, QStringLiteral("secret2"), LUUser::Administrator, admin->ID));
    UserPtr back(LUUserTable().getUser(name, QStringLiteral("secret2")));
    QVERIFY(back);
    QCOMPARE(back->ID, odd->ID);
    QCOMPARE(LUUserTable().userCount(), 2);
}

void TestUserTable::legacyClearTextRowIsAcceptedAndRehashed()
{
    UserPtr super(addUser(QStringLiteral("old"), QStringLiteral("unused"), LUUser::SuperUser));
    // Written past addUser(), which would store a hash. value() runs any statement; an UPDATE
    // yields no row and its empty result is dropped.
    value(QStringLiteral("UPDATE TUser SET Password = ? WHERE ID = ?"),
          {QStringLiteral("plain-old"), super->ID});

    // One character short: a beginning of the password must not do, and the failed attempt must
    // leave the old text in place.
    QVERIFY(!UserPtr(LUUser::authenticate(QStringLiteral("old"), QStringLiteral("plain-ol"))));
    QCOMPARE(
        value(QStringLiteral("SELECT Password FROM TUser WHERE ID = ?"), {super->ID}).toString(),
        QStringLiteral("plain-old"));

    UserPtr in(LUUser::authenticate(QStringLiteral("old"), QStringLiteral("plain-old")));
    QVERIFY(in);
    const QString stored =
        value(QStringLiteral("SELECT Password FROM TUser WHERE ID = ?"), {super->ID}).toString();
    QVERIFY(PasswordHash::isHash(stored));
    // Being a hash is not enough: it has to belong to the same password, or the first login would
    // have locked the user out.
    QCOMPARE(int(PasswordHash::verify(QStringLiteral("plain-old"), stored)),
             int(PasswordHash::Result::Match));
    QVERIFY(UserPtr(LUUser::authenticate(QStringLiteral("old"), QStringLiteral("plain-old"))));
}

void TestUserTable::countsAndLastLoginOrder()
{
    QCOMPARE(LUUserTable().userCount(), 0);
    QVERIFY(LUUserTable().namesByLastLogin().isEmpty());
    UserPtr a(addUser(QStringLiteral("a"), QStringLiteral("secret1"), LUUser::SuperUser));
    UserPtr b(addUser(QStringLiteral("b"), QStringLiteral("secret1"), 1, a->ID));
    // The times are text in a form that sorts by time. The first order, a before b, would also
    // come from the order of insertion; moving b to 10:00:01 and getting b first shows that the
    // time decides, latest first.
    a->LastLoginTime = QStringLiteral("2024-01-02 10:00:00");
    b->LastLoginTime = QStringLiteral("2024-01-02 09:59:59");
    QVERIFY(LUUserTable().updateUser(*a));
    QVERIFY(LUUserTable().updateUser(*b));
    QCOMPARE(LUUserTable().namesByLastLogin(), (QStringList{"a", "b"}));
    b->LastLoginTime = QStringLiteral("2024-01-02 10:00:01");
    QVERIFY(LUUserTable().updateUser(*b));
    QCOMPARE(LUUserTable().namesByLastLogin(), (QStringList{"b", "a"}));
    QCOMPARE(LUUserTable().userCount(), 2);
}

OCELLUS_TEST_MAIN_CORE(TestUserTable)
#include "tst_usertable.moc"
