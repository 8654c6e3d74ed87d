// Rights: what the logged-in user's checks answer, and how saving rights
// narrows the users below, stays within the saver's own rights and is
// all or nothing.
#include "support/usersfixture.h"

#include "data/channelrighttable.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/devicerighttable.h"
#include "data/luchannelright.h"
#include "data/lucuruserright.h"
#include "data/ludeviceright.h"
#include "data/luuser.h"
#include "data/luuserbaseright.h"
#include "data/luusertable.h"
#include "data/userbaserighttable.h"
#include "support/testhome.h"

#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

using namespace UsersFixture;

namespace {

// The order of these columns gives the flag strings their meaning, and setBaseRow() spells out the
// same order in its UPDATE. Example: "1010111" sets DeviceOP, LogOP, LocalRecordSchuOP,
// AlarmConfig and GetReportOP, and leaves GroupOP and EmapOP off.
const QString BaseColumns =
    QStringLiteral("DeviceOP, GroupOP, LogOP, EmapOP, LocalRecordSchuOP, AlarmConfig, GetReportOP");
// Eight columns: the loop in channelRow() and the placeholders in setChannelRow() count on that
// number. Example: "10101000" allows LiveView, Capture and Playback.
const QString ChannelColumns = QStringLiteral("LiveView, PTZControl, Capture, Record, Playback, "
                                              "DownloadRecord, RemoteRecord, LocalPlayBack");

// Flags written as a string of 0 and 1, in column order.
QString bits(const QList<bool> &flags)
{
    QString s;
    for (bool f : flags)
        s += f ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The reverse of bits(); a character other than '1' counts as off.
QList<bool> flagsOf(const QString &bits)
{
    QList<bool> out;
    for (QChar c : bits)
        out << (c == QLatin1Char('1'));
    return out;
}

// The user's function rights as they stand in the database, read past the rights classes under
// test. A failed query gives "none" just as a missing row does.
QString baseRow(qint64 user)
{
    DbConnection db;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM TUser WHERE ID = ?").arg(BaseColumns));
    q.addBindValue(user);
    if (!q.exec() || !q.next())
        return QStringLiteral("none");
    QList<bool> f;
    for (int i = 0; i < 7; ++i)
        f << (q.value(i).toInt() != 0);
    return bits(f);
}

// Needs seven flags, one per placeholder; the user's ID is appended last for the WHERE clause. The
// UPDATE goes through the fixture's value(), whose result is not looked at.
void setBaseRow(qint64 user, const QString &flags)
{
    QVariantList values;
    for (bool f : flagsOf(flags))
        values << int(f);
    value(QStringLiteral("UPDATE TUser SET DeviceOP = ?, GroupOP = ?, LogOP = ?, EmapOP = ?, "
                         "LocalRecordSchuOP = ?, AlarmConfig = ?, GetReportOP = ? WHERE ID = ?"),
          values << user);
}

// "none" tells a missing row from a row with all flags off ("00000000"), a difference the tests
// depend on.
QString channelRow(qint64 user, qint64 channel)
{
    DbConnection db;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM TChannelRight WHERE UserID = ? AND GroupChannelID = ?")
                  .arg(ChannelColumns));
    q.addBindValue(user);
    q.addBindValue(channel);
    if (!q.exec() || !q.next())
        return QStringLiteral("none");
    QList<bool> f;
    for (int i = 0; i < 8; ++i)
        f << (q.value(i).toInt() != 0);
    return bits(f);
}

// Deleting first makes this work whether or not the user already has a row for the channel, such
// as one made by a trigger.
void setChannelRow(qint64 user, qint64 channel, const QString &flags)
{
    value(QStringLiteral("DELETE FROM TChannelRight WHERE UserID = ? AND GroupChannelID = ?"),
          {user, channel});
    // User and channel, then the eight flags, fill the ten placeholders in this order.
    QVariantList values{user, channel};
    for (bool f : flagsOf(flags))
        values << int(f);
    value(QStringLiteral("INSERT INTO TChannelRight(UserID, GroupChannelID, %1) "
                         "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
              .arg(ChannelColumns),
          values);
}

QString deviceRow(qint64 user, qint64 device)
{
    DbConnection db;
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT DeviceConfig, Dualtalk FROM TDeviceRight WHERE UserID = ? AND DeviceID = ?"));
    q.addBindValue(user);
    q.addBindValue(device);
    if (!q.exec() || !q.next())
        return QStringLiteral("none");
    return bits({q.value(0).toInt() != 0, q.value(1).toInt() != 0});
}

// Takes two flags, DeviceConfig then Dualtalk; a shorter string would index past the end of the
// list. An existing row is replaced, as in setChannelRow().
void setDeviceRow(qint64 user, qint64 device, const QString &flags)
{
    value(QStringLiteral("DELETE FROM TDeviceRight WHERE UserID = ? AND DeviceID = ?"),
          {user, device});
    const QList<bool> f = flagsOf(flags);
    value(QStringLiteral("INSERT INTO TDeviceRight(UserID, DeviceID, DeviceConfig, Dualtalk) "
                         "VALUES(?, ?, ?, ?)"),
          {user, device, int(f[0]), int(f[1])});
}

using Check = std::function<bool(const LUCurUserRight &, qint64)>;

} // namespace

// The tests share one small tree of users, which init() builds anew before each test function and
// each data row, so a test may change rows freely. Expected values are mostly read back from the
// tables with the row helpers above.
class TestUserRights : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void checks_data();
    void checks();
    void removedChannelRowNoLongerPasses();
    void baseRightsOfTheSuperUserAndAMissingRow();
    void baseSaveNarrowsTheUsersBelow_data();
    void baseSaveNarrowsTheUsersBelow();
    void deviceSaveOfAFirstRowLeavesTheUsersBelow();
    void channelSaveNarrowsTheUsersBelow();
    void saveFailingHalfWayLeavesTheOldRights();
    void nobodyGrantsWhatHeLacks();
    void onlyUsersBelowMayBeEdited();

private:
    // Loads a new record from the user table. The tests hold it in a UserPtr, while loginAs()
    // passes it on to the service instead.
    LUUser *user(qint64 id);
    void loginAs(qint64 id);

    // super S -> admin A -> operators O (with rows) and N (none); S -> operator P.
    // D0 and C0 exist before A; D1 and C1 after him (the triggers give A rows).
    qint64 S = 0, A = 0, O = 0, N = 0, P = 0, D0 = 0, D1 = 0, C0 = 0, C1 = 0;
};

void TestUserRights::initTestCase()
{
    setUp();
}

void TestUserRights::init()
{
    // The IDs of the previous round go stale here; the fields below are assigned again from the
    // new rows.
    reset();
    // The temporary UserPtr frees the record once its ID is read; from here on the tests know the
    // users by ID.
    S = UserPtr(addUser(QStringLiteral("S"), QStringLiteral("secret"), 0))->ID;
    D0 = addDevice(QStringLiteral("D0"));
    C0 = addChannel(D0, QStringLiteral("C0"));
    A = UserPtr(addUser(QStringLiteral("A"), QStringLiteral("secret"), 1, S))->ID;
    O = UserPtr(addUser(QStringLiteral("O"), QStringLiteral("secret"), 2, A))->ID;
    N = UserPtr(addUser(QStringLiteral("N"), QStringLiteral("secret"), 2, A))->ID;
    P = UserPtr(addUser(QStringLiteral("P"), QStringLiteral("secret"), 2, S))->ID;
    // Has to stay below the users: the triggers that give A his rows act when a device or channel
    // is added. Moved up, D1 and C1 would be without rows for him, like D0 and C0.
    D1 = addDevice(QStringLiteral("D1"));
    C1 = addChannel(D1, QStringLiteral("C1"));

    // Known starting rights for A and O. N and P get no such calls, so they keep the function
    // rights their insertion gave them, which the tests expect to be all off.
    setBaseRow(A, QStringLiteral("1010111"));
    setBaseRow(O, QStringLiteral("0100000"));
    setChannelRow(O, C1, QStringLiteral("10101000"));
    setDeviceRow(O, D1, QStringLiteral("01"));
}

LUUser *TestUserRights::user(qint64 id)
{
    return LUUserTable().getUserById(id);
}

void TestUserRights::loginAs(qint64 id)
{
    makeCurrent(user(id));
}

// Users and targets are passed by name, not by ID: QTest calls this function before init() has run
// for the first row, when the ID fields are not filled yet.
void TestUserRights::checks_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("expected");

    // Same order as BaseColumns, so that index i names both a check and its flag in a string such
    // as adminBase.
    const QStringList functions{"hasDeviceRight",
                                "hasGroupRight",
                                "hasLogRight",
                                "hasEmapRight",
                                "hasLocalRecordScheduleRight",
                                "hasAlarmConfigRight",
                                "hasReportRight"};
    // The first six follow ChannelColumns. The seventh, canLocalPlayback, belongs to the eighth
    // column, as RemoteRecord has no check here; that is why it gets rows of its own below.
    const QStringList channels{"canLiveView", "canControlPtz",     "canCapture",      "canRecord",
                               "canPlayback", "canDownloadRecord", "canLocalPlayback"};
    auto row = [](const QString &who, const QString &check, const QString &target, bool on) {
        QTest::addRow("%s %s %s", qPrintable(who), qPrintable(check), qPrintable(target))
            << who << check << target << on;
    };
    // The super user passes everything, rows or not.
    for (const QString &c : functions + QStringList{"canAddUser", "canModifyUser"})
        row("S", c, "-", true);
    for (const QString &c : channels)
        row("S", c, "no row", true);
    row("S", "canConfigDevice", "no row", true);

    // Administrator: function rights from his row 1010111; rows by trigger.
    const QString adminBase = QStringLiteral("1010111");
    // Example: i = 1 pairs hasGroupRight with the second flag, '0', so A is expected to fail it.
    for (int i = 0; i < functions.size(); ++i)
        row("A", functions[i], "-", adminBase[i] == QLatin1Char('1'));
    row("A", "canAddUser", "-", true);
    row("A", "canConfigDevice", "D1", true);
    // D0 is older than A, so no trigger gave him a row, and a missing device row denies.
    row("A", "canConfigDevice", "D0", false);
    for (const QString &c : channels.mid(0, 6))
        row("A", c, "C1", true);
    row("A", "canLiveView", "C0", false);

    // Operator with a channel row 10101000, a device row 01 and GroupOP only.
    const QString opChannel = QStringLiteral("1010100");
    // Stops after six checks, leaving out canLocalPlayback, so the seventh character of opChannel
    // is not read. Example: i = 2 expects canCapture to pass.
    for (int i = 0; i < channels.size() - 1; ++i)
        row("O", channels[i], "C1", opChannel[i] == QLatin1Char('1'));
    // Local playback is the one channel right that a missing row grants. For C1 the row's last
    // flag is 0 and denies it; for C0 there is no row, so it passes.
    row("O", "canLocalPlayback", "C1", false);
    row("O", "canLocalPlayback", "C0", true);
    row("O", "canLiveView", "C0", false);
    row("O", "canConfigDevice", "D1", false);
    row("O", "hasGroupRight", "-", true);
    row("O", "hasDeviceRight", "-", false);
    row("O", "canAddUser", "-", false);
    row("O", "canModifyUser", "-", false);

    // Operator without any rows or rights.
    for (const QString &c : functions)
        row("N", c, "-", false);
    // N has no row for C1: the first six rights are denied, and local playback, tested next, is
    // granted.
    for (const QString &c : channels.mid(0, 6))
        row("N", c, "C1", false);
    row("N", "canLocalPlayback", "C1", true);
    row("N", "canConfigDevice", "D1", false);
}

void TestUserRights::checks()
{
    QFETCH(QString, who);
    QFETCH(QString, check);
    QFETCH(QString, target);
    QFETCH(bool, expected);
    const QMap<QString, qint64> users{{"S", S}, {"A", A}, {"O", O}, {"N", N}};
    // 987654 stands for a device or channel without a row; 0 fills the argument for checks that
    // take no ID.
    const QMap<QString, qint64> targets{{"C0", C0}, {"C1", C1},         {"D0", D0},
                                        {"D1", D1}, {"no row", 987654}, {"-", 0}};
    // Gives the checks one common signature, so that the data rows can pick them by name. Those
    // about functions or users ignore the ID.
    const QMap<QString, Check> checks{
        {"hasDeviceRight", [](auto &r, qint64) { return r.hasDeviceRight(); }},
        {"hasGroupRight", [](auto &r, qint64) { return r.hasGroupRight(); }},
        {"hasLogRight", [](auto &r, qint64) { return r.hasLogRight(); }},
        {"hasEmapRight", [](auto &r, qint64) { return r.hasEmapRight(); }},
        {"hasLocalRecordScheduleRight",
         [](auto &r, qint64) { return r.hasLocalRecordScheduleRight(); }},
        {"hasAlarmConfigRight", [](auto &r, qint64) { return r.hasAlarmConfigRight(); }},
        {"hasReportRight", [](auto &r, qint64) { return r.hasReportRight(); }},
        {"canAddUser", [](auto &r, qint64) { return r.canAddUser(); }},
        {"canModifyUser", [](auto &r, qint64) { return r.canModifyUser(); }},
        {"canConfigDevice", [](auto &r, qint64 id) { return r.canConfigDevice(id); }},
        {"canLiveView", [](auto &r, qint64 id) { return r.canLiveView(id); }},
        {"canControlPtz", [](auto &r, qint64 id) { return r.canControlPtz(id); }},
        {"canCapture", [](auto &r, qint64 id) { return r.canCapture(id); }},
        {"canRecord", [](auto &r, qint64 id) { return r.canRecord(id); }},
        {"canPlayback", [](auto &r, qint64 id) { return r.canPlayback(id); }},
        {"canDownloadRecord", [](auto &r, qint64 id) { return r.canDownloadRecord(id); }},
        {"canLocalPlayback", [](auto &r, qint64 id) { return r.canLocalPlayback(id); }},
    };
    // A name missing from the const map would yield an empty std::function, and calling that
    // throws; this turns a misspelt data row into a plain failure.
    QVERIFY(checks.contains(check));
    loginAs(users.value(who));
    QCOMPARE(checks[check](*Service::getCurUserRight(), targets.value(target)), expected);
}

// Removing a row in memory is not the same as denying everything: O's stored row for C1 denies
// local playback, yet once the row is gone from his loaded rights the check passes, as for a
// channel without a row.
void TestUserRights::removedChannelRowNoLongerPasses()
{
    loginAs(O);
    LUCurUserRight *rights = Service::getCurUserRight();
    QVERIFY(rights->canLiveView(C1));
    rights->removeChannelRight(C1);
    QVERIFY(!rights->canLiveView(C1));
    QVERIFY(rights->canLocalPlayback(C1));
    // The database keeps the row; the next login reads it again.
    loginAs(O);
    // Asked of the service again, because the pointer fetched above belongs to the earlier login.
    QVERIFY(Service::getCurUserRight()->canLiveView(C1));
}

void TestUserRights::baseRightsOfTheSuperUserAndAMissingRow()
{
    // With his stored flags all off, the ones expected below can come only from his being the
    // super user, not from the row.
    setBaseRow(S, QStringLiteral("0000000"));
    UserPtr super(user(S));
    std::unique_ptr<LUUserBaseRight> all(UserBaseRightTable().getRight(*super));
    QVERIFY(all);
    QCOMPARE(bits(all->flags()), QStringLiteral("1111111"));
    // A record that was not inserted: no row has its ID, so getRight() must return null. N,
    // further down, does have a row, and gets an object with its flags off.
    LUUser ghost;
    ghost.ID = 424242;
    ghost.Type = LUUser::Operator;
    QVERIFY(!std::unique_ptr<LUUserBaseRight>(UserBaseRightTable().getRight(ghost)));
    UserPtr n(user(N));
    std::unique_ptr<LUUserBaseRight> none(UserBaseRightTable().getRight(*n));
    QVERIFY(none);
    QCOMPARE(bits(none->flags()), QStringLiteral("0000000"));
}

void TestUserRights::baseSaveNarrowsTheUsersBelow_data()
{
    QTest::addColumn<QString>("operatorBefore");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("operatorAfter");
    // Flag by flag the result is the old rights AND the saved ones: 1110110 and 1101111 give
    // 1100110. Only LogOP, the third flag, is lost.
    QTest::newRow("lost LogOP is taken from below") << "1110110"
                                                    << "1101111"
                                                    << "1100110";
    // 1000000 AND 1111111 stays 1000000: a save for the administrator can take rights from his
    // operators but adds none.
    QTest::newRow("granted LogOP is not handed down") << "1000000"
                                                      << "1111111"
                                                      << "1000000";
}

void TestUserRights::baseSaveNarrowsTheUsersBelow()
{
    QFETCH(QString, operatorBefore);
    QFETCH(QString, saved);
    QFETCH(QString, operatorAfter);
    setBaseRow(O, operatorBefore);
    // The super user saves, so his own rights do not cut the saved flags and A's row must match
    // them exactly.
    loginAs(S);
    LUUserBaseRight rights;
    rights.setFlags(flagsOf(saved));
    UserPtr admin(user(A));
    QVERIFY(UserBaseRightTable().saveRight(*admin, rights));
    QCOMPARE(baseRow(A), saved);
    QCOMPARE(baseRow(O), operatorAfter);
    // P is an operator too, but below S and not below A, so a save for A must not touch him.
    QCOMPARE(baseRow(P), QStringLiteral("0000000"));
}

// Going from no row to a first row is not treated as a loss of rights, so the users below keep
// theirs. Only a save over an existing row narrows them.
void TestUserRights::deviceSaveOfAFirstRowLeavesTheUsersBelow()
{
    setDeviceRow(O, D0, QStringLiteral("11"));
    QCOMPARE(deviceRow(A, D0), QStringLiteral("none"));
    loginAs(S);
    LUDeviceRight row;
    // Starts from a row with both flags off, then turns Dualtalk on, which is stored as "01".
    row.setDenied(A, D0);
    row.Dualtalk = true;
    UserPtr admin(user(A));
    QVERIFY(admin->saveDeviceRights({&row}));
    QCOMPARE(deviceRow(A, D0), QStringLiteral("01"));
    QCOMPARE(deviceRow(O, D0), QStringLiteral("11"));

    // Once he has a row, the next save narrows the users below him.
    QVERIFY(admin->saveDeviceRights({&row}));
    // The same row saved again now narrows O: 11 AND 01 gives 01.
    QCOMPARE(deviceRow(O, D0), QStringLiteral("01"));
}

void TestUserRights::channelSaveNarrowsTheUsersBelow()
{
    setChannelRow(O, C1, QStringLiteral("11111111"));
    setChannelRow(N, C1, QStringLiteral("01111111"));
    loginAs(S);
    LUChannelRight row;
    row.setAllowed(A, C1);
    // All rights but the first column, stored as "01111111".
    row.LiveView = false;
    UserPtr admin(user(A));
    QVERIFY(admin->saveChannelRights({&row}));
    QCOMPARE(channelRow(A, C1), QStringLiteral("01111111"));
    QCOMPARE(channelRow(O, C1), QStringLiteral("01111111"));
    // N already lacked LiveView, so narrowing leaves his row as it was, while O loses that one
    // flag.
    QCOMPARE(channelRow(N, C1), QStringLiteral("01111111"));
    // Narrowing changes rows of the saved channel and must not create one for another.
    QCOMPARE(channelRow(O, C0), QStringLiteral("none"));
}

// A temporary trigger exists only on the connection that created it, so the failure depends on the
// save using the same connection as value(). The channel ID is written into the statement because
// SQLite allows no bound parameters inside a trigger.
void TestUserRights::saveFailingHalfWayLeavesTheOldRights()
{
    // The second row's insert fails inside the database.
    value(QStringLiteral("CREATE TEMP TRIGGER refuse_c0 BEFORE INSERT ON TChannelRight "
                         "WHEN NEW.GroupChannelID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
              .arg(C0),
          {});
    // All flags on, so that a narrowing left behind by the failed save would show in N's row.
    setChannelRow(N, C1, QStringLiteral("11111111"));
    loginAs(S);
    UserPtr admin(user(A));
    const QString adminBefore = channelRow(A, C1);
    LUChannelRight first, second;
    // The order matters: the row for C1 is handled before the one for C0 fails, so there is
    // earlier work to undo. Denying everything on C1 would also bring O and N down to "00000000".
    first.setDenied(A, C1);
    second.setAllowed(A, C0);
    QVERIFY(!admin->saveChannelRights({&first, &second}));
    // Dropped before the comparisons, because a failing one returns from the function at once and
    // would leave the trigger in place for later tests.
    value(QStringLiteral("DROP TRIGGER refuse_c0"), {});

    QCOMPARE(channelRow(A, C1), adminBefore);
    // The users below are part of the same transaction: their rows must come back too, not just
    // A's.
    QCOMPARE(channelRow(O, C1), QStringLiteral("10101000"));
    QCOMPARE(channelRow(N, C1), QStringLiteral("11111111"));
    QCOMPARE(channelRow(A, C0), QStringLiteral("none"));
    // The connection is usable again: the next save goes through.
    QVERIFY(admin->saveChannelRights({&first}));
    QCOMPARE(channelRow(A, C1), QStringLiteral("00000000"));
}

// Asking for too much is no error: the save succeeds and stores what the saver holds himself. Here
// 1111111 AND A's 1010111 gives 1010111.
void TestUserRights::nobodyGrantsWhatHeLacks()
{
    loginAs(A);
    UserPtr op(user(O));
    LUUserBaseRight all;
    all.setAll(true);
    QVERIFY(UserBaseRightTable().saveRight(*op, all));
    QCOMPARE(baseRow(O), QStringLiteral("1010111"));

    LUChannelRight onC1, onC0;
    onC1.setAllowed(O, C1);
    onC0.setAllowed(O, C0);
    QVERIFY(op->saveChannelRights({&onC1, &onC0}));
    // Compared with A's own row, not a fixed string, since a trigger wrote that row.
    QCOMPARE(channelRow(O, C1), channelRow(A, C1));
    // A has no row for C0: of all its rights he holds only local playback.
    QCOMPARE(channelRow(O, C0), QStringLiteral("00000001"));

    LUDeviceRight onD0;
    onD0.setAllowed(O, D0);
    QVERIFY(op->saveDeviceRights({&onD0}));
    // A has no row for D0 and so neither device right. The save still writes a row for O, with
    // both flags off, rather than leaving "none".
    QCOMPARE(deviceRow(O, D0), QStringLiteral("00"));
}

// Two different outcomes: saving for a user outside one's own branch is refused with false, while
// saving for oneself returns true but grants nothing new.
void TestUserRights::onlyUsersBelowMayBeEdited()
{
    UserPtr p(user(P));
    LUUserBaseRight all;
    all.setAll(true);
    LUChannelRight row;
    row.setAllowed(P, C1);
    LUDeviceRight device;
    device.setAllowed(P, D1);

    // Nobody logged in grants nothing.
    QVERIFY(!UserBaseRightTable().saveRight(*p, all));
    QVERIFY(!p->saveChannelRights({&row}));
    // An administrator cannot reach a user of the super user.
    loginAs(A);
    QVERIFY(!UserBaseRightTable().saveRight(*p, all));
    QVERIFY(!p->saveChannelRights({&row}));
    QVERIFY(!p->saveDeviceRights({&device}));
    // The refused saves must leave no trace: P's flags are still off, and he has gained neither a
    // channel row nor a device row.
    QCOMPARE(baseRow(P), QStringLiteral("0000000"));
    QCOMPARE(channelRow(P, C1), QStringLiteral("none"));
    QCOMPARE(deviceRow(P, D1), QStringLiteral("none"));
    // An operator cannot widen his own rights.
    loginAs(O);
    UserPtr op(user(O));
    QVERIFY(UserBaseRightTable().saveRight(*op, all));
    // 1111111 AND O's own 0100000 gives 0100000, the row init() gave him.
    QCOMPARE(baseRow(O), QStringLiteral("0100000"));
}

// The rights and tables need no widgets, so a QCoreApplication is enough and no display is
// required.
OCELLUS_TEST_MAIN_CORE(TestUserRights)
#include "tst_userrights.moc"
