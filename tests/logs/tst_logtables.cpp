/*
 * Checks the three log tables of the client database from both sides: what a record's write()
 * stores, and what a table's queryLogs() and deleteLogsUntil() find or remove. init() empties the
 * tables and plants the same small tree of users, groups, devices and channels before each run, so
 * expected results can name fixed IDs. Tests build records and write them directly, then read them
 * back with raw SQL or through a LogSearch that starts as searchOfDay() and is narrowed field by
 * field. The last two tests take the longer way through the logging functions and stop the writer
 * thread first. Lists returned by queryLogs() belong to the caller, which deletes the records.
 */
#include "support/logtestdb.h"
#include "support/testhome.h"

#include "core/languagetable.h"
#include "data/alarmlogtable.h"
#include "data/logtypecatalogue.h"
#include "data/lulog.h"
#include "data/lulogstruct.h"
#include "data/lulogwriter.h"
#include "data/operationlogtable.h"
#include "data/systemlogtable.h"

#include <QDateTime>
#include <QTest>

namespace {
// Both ends of a search are inclusive and log times have whole seconds, so a day runs from
// 00:00:00 to 23:59:59. A dayEnd at the next midnight would also catch r5, stamped 2024-05-11
// 00:00:00.
const QDateTime dayStart(QDate(2024, 5, 10), QTime(0, 0));
const QDateTime dayEnd(QDate(2024, 5, 10), QTime(23, 59, 59));

// Users: 1 super user; 2 administrator made by 1; 3 operator made by 2;
// 4 operator made by 1; 5 operator made by 3. Group 1 holds devices 10
// (channels 100, 101) and 11; group 2 holds device 12 (channel 103).
void seedTree()
{
    // The ParentUserID chain is three steps deep (5 under 3 under 2 under 1), which lets a test
    // tell a user's direct children from grandchildren.
    ClientDb::exec("INSERT INTO TUser(ID, Name, Type, ParentUserID) VALUES"
                   "(1, 'super', 0, NULL), (2, 'admin', 1, 1), (3, 'op3', 2, 2), (4, 'op4', 2, 1),"
                   "(5, 'op5', 2, 3)");
    ClientDb::exec("INSERT INTO TDevice(ID, Name) VALUES(1, 'dvr')");
    ClientDb::exec("INSERT INTO TGroup(ID, Name) VALUES(1, 'hall'), (2, 'yard')");
    // All three group devices point at the single TDevice row; only the group device's ID and name
    // tell them apart in the log.
    ClientDb::exec("INSERT INTO TGroupDevice(ID, Name, DeviceID, GroupID) VALUES"
                   "(10, 'dvr-a', 1, 1), (11, 'dvr-b', 1, 1), (12, 'dvr-c', 1, 2)");
    ClientDb::exec("INSERT INTO TGroupChannel(ID, Name, GroupDeviceID) VALUES"
                   "(100, 'door', 10), (101, 'stairs', 10), (103, 'gate', 12)");
}

// One row to be written to the operation log, in plain types so that the table below stays
// readable.
struct Seed
{
    // Ends up in the record's comment, and tagsOf() reads it back from there.
    const char *tag;
    qint64 user;
    // Says how deep in the tree the entry is placed: 1 user only, 2 group, 4 group device, 5
    // channel. It decides which of the three IDs below are stored.
    int level;
    // -1 marks an ID that the row's level doesn't store, as with the channel of r5, a level 4 row.
    qint64 group, device, channel;
    int type, content;
    const char *time;
};

// The comment carries a tag so that a test can tell the rows apart.
const Seed operationSeeds[] = {
    {"r1", 2, 1, -1, -1, -1, 1, 0, "2024-05-10 00:00:00"},
    {"r2", 2, 2, 1, -1, -1, 2, 0, "2024-05-10 08:00:00"},
    {"r3", 3, 5, 1, 10, 100, 3, 3, "2024-05-10 12:00:00"},
    {"r4", 3, 5, 1, 10, 101, 3, 4, "2024-05-10 23:59:59"},
    {"r5", 4, 4, 1, 11, -1, 12, 2, "2024-05-11 00:00:00"},
    {"r6", 1, 5, 2, 12, 103, 9, 3, "2024-05-09 23:59:59"},
    {"r7", 2, 4, 2, 12, -1, 12, 0, "2024-05-10 10:00:00"},
    {"r8", 4, 1, -1, -1, -1, 16, 0, "2024-05-10 15:00:00"},
    {"r9", 5, 1, -1, -1, -1, 14, 5, "2024-05-10 16:00:00"},
};

// Copies what the constructor doesn't take. Type, content and level must already have been passed
// to the constructor, since they are not set here.
template <class Record> void fill(Record &log, const Seed &s)
{
    log.userId = s.user;
    log.groupId = s.group;
    log.groupDeviceId = s.device;
    log.groupChannelId = s.channel;
    log.happenTime = QString::fromLatin1(s.time);
    log.comment = QString::fromLatin1(s.tag);
}

// Turns a search result into one comparable string, keeping the order of the result, e.g. "r4,r3".
// It deletes the records, so the list passed in must not be used afterwards.
QString tagsOf(QList<LULogStruct *> logs)
{
    QStringList tags;
    for (LULogStruct *log : logs)
        tags << log->comment;
    qDeleteAll(logs);
    return tags.join(QLatin1Char(','));
}

// The widest search of the day: every operation type, no user or node filter, seen by super user
// 1. Searches of the alarm or system log must replace the type with one of their own.
LogSearch searchOfDay()
{
    LogSearch s;
    s.type = OperationLogAllTypes;
    s.from = dayStart;
    s.to = dayEnd;
    s.viewer = LogViewer{1, true};
    return s;
}
} // namespace

// Qt Test runs the slots in the order declared and feeds each one from the _data slot of the same
// name, if there is one. No test relies on rows left by an earlier one.
class TestLogTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void insertStoresTheColumnsOfItsLevel_data();
    void insertStoresTheColumnsOfItsLevel();
    void systemAndAlarmRepeatTheTypeInContent();
    void valuesAreBoundNotPasted();
    void operationSearch_data();
    void operationSearch();
    void searchFillsNamesAndTexts();
    void alarmAndSystemSearch();
    void deleteIncludesTheCutOff();
    void typeTexts();
    void alarmRowsReadApart_data();
    void alarmRowsReadApart();
    void alarmEntryTakesItsArrivalTime();
    void trustedCertificateNamesItsFingerprint();
};

void TestLogTables::initTestCase()
{
    ClientDb::setUp();
}

// Called by Qt Test before every test function and again before every data row. Clearing comes
// first because the seeded IDs are fixed, and because many checks count or join a whole table
// without a WHERE.
void TestLogTables::init()
{
    clearLogTestTables();
    seedTree();
}

void TestLogTables::insertStoresTheColumnsOfItsLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("stored");
    // Expected group, group device and channel ID joined by '|', with nothing in place of a NULL:
    // level 4 gives "1|10|". Unused where the row isn't stored.
    QTest::addColumn<QString>("ids");
    QTest::newRow("user only") << 1 << true << "||";
    QTest::newRow("group") << 2 << true << "1||";
    QTest::newRow("group device") << 4 << true << "1|10|";
    QTest::newRow("channel") << 5 << true << "1|10|100";
    // Levels 3, 0 and 6 name no set of columns, so write() must leave the table untouched.
    QTest::newRow("level 3") << 3 << false << "";
    QTest::newRow("level 0") << 0 << false << "";
    QTest::newRow("level 6") << 6 << false << "";
}

void TestLogTables::insertStoresTheColumnsOfItsLevel()
{
    QFETCH(int, level);
    QFETCH(bool, stored);
    QFETCH(QString, ids);
    // Every ID is set; only those of the level may reach the row.
    LUOperationLog op(3, 3, level);
    LUAlarmLog alarm(4, level);
    // Both classes go through the same steps, and write() is called through the base pointer, so
    // the override of each class is what runs.
    for (LULogStruct *log : std::initializer_list<LULogStruct *>{&op, &alarm}) {
        // The auto parameter lets one lambda set the fields of either concrete class.
        auto setIds = [](auto *r) {
            r->userId = 2;
            r->groupId = 1;
            r->groupDeviceId = 10;
            r->groupChannelId = 100;
            r->happenTime = QStringLiteral("2024-05-10 09:00:00");
        };
        if (auto *o = qobject_cast<LUOperationLog *>(log))
            setIds(o);
        else
            setIds(static_cast<LUAlarmLog *>(log));
        log->write();
    }
    for (const char *table : {"TOperationLog", "TAlarmLog"}) {
        const QString from = QLatin1String(table);
        // Exactly one row for a valid level and none otherwise; a refused record must not leave a
        // partial row.
        QCOMPARE(ClientDb::value("SELECT COUNT(*) FROM " + from).toInt(), stored ? 1 : 0);
        if (!stored)
            continue;
        // In SQL, joining NULL with || makes the whole result NULL, hence the IFNULL around each
        // column. An unused ID stored as a number instead of NULL would show up in the text and
        // fail the comparison.
        QCOMPARE(
            ClientDb::value("SELECT IFNULL(GroupID, '') || '|' || IFNULL(GroupDeviceID, '') || '|' "
                            "|| IFNULL(GroupChannelID, '') FROM " +
                            from)
                .toString(),
            ids);
        // User and time don't depend on the level and are stored for each valid one.
        QCOMPARE(ClientDb::value("SELECT UserID || ' ' || HappenTime FROM " + from).toString(),
                 QStringLiteral("2 2024-05-10 09:00:00"));
        // The comment is stored as empty text, not as NULL.
        QCOMPARE(ClientDb::value("SELECT COUNT(*) FROM " + from + " WHERE Comment = ''").toInt(),
                 1);
    }
}

void TestLogTables::systemAndAlarmRepeatTheTypeInContent()
{
    // Only the type is given here; the content of 3 checked below comes from the record itself.
    LUSystemLog sys(3);
    sys.userId = 4;
    sys.happenTime = QStringLiteral("2024-05-10 09:00:00");
    sys.write();
    LUAlarmLog alarm(12, 5);
    alarm.userId = 4;
    alarm.groupId = 2;
    alarm.groupDeviceId = 12;
    alarm.groupChannelId = 103;
    alarm.happenTime = sys.happenTime;
    alarm.write();
    QCOMPARE(ClientDb::value("SELECT LogType || '/' || Content FROM TSystemLog").toString(),
             QStringLiteral("3/3"));
    // typeof() shows that the content is stored as a number; the joined text alone would look the
    // same for a stored string.
    QCOMPARE(
        ClientDb::value("SELECT LogType || '/' || Content || '/' || typeof(Content) FROM TAlarmLog")
            .toString(),
        QStringLiteral("12/12/integer"));
    // A plain record has nothing to store.
    LULogStruct plain;
    plain.happenTime = sys.happenTime;
    plain.write();
    // Two is the system row plus the alarm row from above, so the plain record added nothing to
    // any of the three tables.
    QCOMPARE(ClientDb::value("SELECT (SELECT COUNT(*) FROM TSystemLog) + (SELECT COUNT(*) FROM "
                             "TOperationLog) + (SELECT COUNT(*) FROM TAlarmLog)")
                 .toInt(),
             2);
}

void TestLogTables::valuesAreBoundNotPasted()
{
    LUOperationLog log(1, 0, 1);
    log.userId = 2;
    log.happenTime = QStringLiteral("2024-05-10 09:00:00");
    // The quote would close a string literal if the comment were pasted into the statement. Bound
    // as a value, it comes back character for character.
    log.comment = QStringLiteral("it's'); DELETE FROM TUser; --");
    log.write();
    QCOMPARE(ClientDb::value("SELECT Comment FROM TOperationLog").toString(), log.comment);
    // Five is the number of users seedTree() inserts.
    QCOMPARE(ClientDb::value("SELECT COUNT(*) FROM TUser").toInt(), 5);
}

void TestLogTables::operationSearch_data()
{
    // Space-separated key=value terms that operationSearch() applies to searchOfDay(); an empty
    // text leaves the search as it is.
    QTest::addColumn<QString>("what");
    // Tags in the order of the result, newest first: r4 at 23:59:59 leads and r1 at midnight comes
    // last. r5 and r6 lie one second outside the day.
    QTest::addColumn<QString>("expected");
    // Each row changes the search of one whole day seen by the super user.
    QTest::newRow("super user sees all, both day bounds inclusive") << ""
                                                                    << "r4,r9,r8,r3,r7,r2,r1";
    QTest::newRow("given user") << "user=3"
                                << "r4,r3";
    // User 2 sees his own rows and those of user 3, whose parent he is. r9 belongs to user 5, a
    // grandchild, and r8 to user 4, made by user 1, so neither shows.
    QTest::newRow("administrator sees own and his users', not theirs") << "viewer=2"
                                                                       << "r4,r3,r7,r2,r1";
    QTest::newRow("operator sees own and his users'") << "viewer=3"
                                                      << "r4,r9,r3";
    // A search without a viewer must find nothing, rather than be taken as one without
    // restrictions.
    QTest::newRow("nobody logged in sees nothing") << "noviewer"
                                                   << "";
    QTest::newRow("group") << "group=1"
                           << "r4,r3,r2";
    QTest::newRow("group device") << "group=1 device=10"
                                  << "r4,r3";
    QTest::newRow("channel") << "group=1 device=10 channel=100"
                             << "r3";
    // Device 10 does have rows that day, but a device filter is only valid together with its
    // group. The incomplete path finds nothing instead of being widened or guessed.
    QTest::newRow("device without group: level 6") << "device=10"
                                                   << "";
    QTest::newRow("channel without device: level 6") << "group=1 channel=100"
                                                     << "";
    QTest::newRow("one type") << "type=3"
                              << "r4,r3";
    QTest::newRow("a type no row has") << "type=5"
                                       << "";
    // From and to are the same second, which finds r3 only if both bounds are inclusive.
    QTest::newRow("one second, stamped exactly") << "at=2024-05-10 12:00:00"
                                                 << "r3";
    QTest::newRow("next day starts at midnight") << "day=2024-05-11"
                                                 << "r5";
    QTest::newRow("user, type and channel") << "user=3 type=3 group=1 device=10 channel=101"
                                            << "r4";
    // Both limits apply together: group 2 alone would also fit r6, but that is user 1's row and
    // from the day before.
    QTest::newRow("viewer with group filter") << "viewer=2 group=2"
                                              << "r7";
}

void TestLogTables::operationSearch()
{
    QFETCH(QString, what);
    QFETCH(QString, expected);
    for (const Seed &s : operationSeeds) {
        LUOperationLog log(s.type, s.content, s.level);
        fill(log, s);
        log.write();
    }
    LogSearch search = searchOfDay();
    for (const QString &term : what.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A term without '=', such as noviewer, comes out whole as the key and leaves the value
        // empty.
        const QString key = term.section(QLatin1Char('='), 0, 0);
        const QString value = term.section(QLatin1Char('='), 1);
        if (key == QLatin1String("user"))
            search.userId = value.toLongLong();
        else if (key == QLatin1String("viewer"))
            search.viewer = LogViewer{value.toLongLong(), false};
        else if (key == QLatin1String("noviewer"))
            search.viewer.reset();
        else if (key == QLatin1String("group"))
            search.groupId = value.toLongLong();
        else if (key == QLatin1String("device"))
            search.groupDeviceId = value.toLongLong();
        else if (key == QLatin1String("channel"))
            search.groupChannelId = value.toLongLong();
        else if (key == QLatin1String("type"))
            search.type = value.toInt();
        else if (key == QLatin1String("day"))
            search.from = QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0)),
            search.to = search.from.addSecs(86399);
    }
    // The time in an "at=" text contains a space, so the loop above sees two terms it doesn't know
    // and skips them. The whole text is read here instead, from behind the three characters "at=".
    if (what.startsWith(QLatin1String("at="))) {
        search.from = QDateTime::fromString(what.mid(3), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        search.to = search.from;
    }
    QCOMPARE(tagsOf(OperationLogTable().queryLogs(search)), expected);
}

void TestLogTables::searchFillsNamesAndTexts()
{
    for (const Seed &s : operationSeeds) {
        LUOperationLog log(s.type, s.content, s.level);
        fill(log, s);
        log.write();
    }
    // A row whose type and action form no known pair.
    LUOperationLog odd(11, 0, 1);
    odd.userId = 2;
    odd.happenTime = QStringLiteral("2024-05-10 05:00:00");
    odd.write();
    LogSearch search = searchOfDay();
    search.groupId = 1;
    search.groupDeviceId = 10;
    search.groupChannelId = 100;
    QList<LULogStruct *> logs = OperationLogTable().queryLogs(search);
    QCOMPARE(logs.size(), 1);
    auto *log = qobject_cast<LUOperationLog *>(logs.first());
    QVERIFY(log);
    // The record was written with IDs only; the names come from the seeded user and tree tables
    // when the search runs.
    QCOMPARE(log->userName, QStringLiteral("op3"));
    QCOMPARE(log->groupName, QStringLiteral("hall"));
    QCOMPARE(log->groupDeviceName, QStringLiteral("dvr-a"));
    QCOMPARE(log->groupChannelName, QStringLiteral("door"));
    QCOMPARE(log->userId, 3);
    QCOMPARE(log->groupChannelId, 100);
    QCOMPARE(log->happenTime, QStringLiteral("2024-05-10 12:00:00"));
    QCOMPARE(int(log->logType), 3);
    QCOMPARE(log->content, 3u);
    QCOMPARE(log->contentText, OperationLogTable::typeText(3, 3));
    qDeleteAll(logs);

    search = searchOfDay();
    search.type = 11;
    logs = OperationLogTable().queryLogs(search);
    QCOMPARE(logs.size(), 1);
    // Type 11 has the same text for every action.
    QCOMPARE(logs.first()->contentText, OperationLogTable::typeText(11, 7));
    // The row has no group, yet the search must return it, with the name left empty. A lookup that
    // dropped rows without a tree node would lose it.
    QCOMPARE(logs.first()->groupName, QString());
    qDeleteAll(logs);
}

void TestLogTables::alarmAndSystemSearch()
{
    const char *times[] = {"2024-05-10 01:00:00", "2024-05-10 02:00:00", "2024-05-10 03:00:00"};
    const int types[] = {3, 4, 12};
    for (int i = 0; i < 3; ++i) {
        LUAlarmLog alarm(types[i], 5);
        alarm.userId = 3;
        alarm.groupId = 1;
        alarm.groupDeviceId = 10;
        // Channel 101 gets only the last alarm, a2, so the channel filter has one row to find and
        // two to leave out.
        alarm.groupChannelId = i == 2 ? 101 : 100;
        alarm.happenTime = QLatin1String(times[i]);
        alarm.comment = QStringLiteral("a%1").arg(i);
        alarm.write();
        LUSystemLog sys(i + 1);
        // s0 belongs to user 3, s1 and s2 to user 4; the user and viewer filters below rely on
        // this split.
        sys.userId = i == 0 ? 3 : 4;
        sys.happenTime = alarm.happenTime;
        sys.comment = QStringLiteral("s%1").arg(i);
        sys.write();
    }
    LogSearch search = searchOfDay();
    search.type = AlarmLogAllTypes;
    QCOMPARE(tagsOf(AlarmLogTable().queryLogs(search)), QStringLiteral("a2,a1,a0"));
    search.type = 4;
    QCOMPARE(tagsOf(AlarmLogTable().queryLogs(search)), QStringLiteral("a1"));
    search.type = AlarmLogAllTypes;
    search.groupId = 1;
    search.groupDeviceId = 10;
    search.groupChannelId = 101;
    QCOMPARE(tagsOf(AlarmLogTable().queryLogs(search)), QStringLiteral("a2"));

    // The system log has no tree columns: node filters are ignored.
    search.type = SystemLogAllTypes;
    QCOMPARE(tagsOf(SystemLogTable().queryLogs(search)), QStringLiteral("s2,s1,s0"));
    search.userId = 4;
    QCOMPARE(tagsOf(SystemLogTable().queryLogs(search)), QStringLiteral("s2,s1"));
    search.type = 2;
    QList<LULogStruct *> logs = SystemLogTable().queryLogs(search);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first()->userName, QStringLiteral("op4"));
    QCOMPARE(logs.first()->contentText, SystemLogTable::typeText(2));
    qDeleteAll(logs);
    // The viewer limit is to be tested alone. With user 4 still set, s0 of user 3 could not be
    // found.
    search.userId.reset();
    search.type = SystemLogAllTypes;
    // Viewer 2 covers himself and user 3, so only s0 remains; user 4 was made by user 1.
    search.viewer = LogViewer{2, false};
    QCOMPARE(tagsOf(SystemLogTable().queryLogs(search)), QStringLiteral("s0"));
}

void TestLogTables::deleteIncludesTheCutOff()
{
    // One second before the cut-off, the cut-off itself and one second after it. Only the last may
    // survive the deletion.
    for (const char *time : {"2024-05-03 23:59:59", "2024-05-04 00:00:00", "2024-05-04 00:00:01"}) {
        for (const char *table : {"TSystemLog", "TOperationLog", "TAlarmLog"})
            ClientDb::exec(
                QStringLiteral("INSERT INTO %1(UserID, HappenTime, LogType, Content, Comment) "
                               "VALUES(2, '%2', 1, 1, '')")
                    .arg(QLatin1String(table), QLatin1String(time)));
    }
    const QDateTime cutOff(QDate(2024, 5, 4), QTime(0, 0));
    SystemLogTable().deleteLogsUntil(cutOff);
    OperationLogTable().deleteLogsUntil(cutOff);
    AlarmLogTable().deleteLogsUntil(cutOff);
    // group_concat joins all remaining times, so the comparison with a single time also proves
    // that just one row is left.
    for (const char *table : {"TSystemLog", "TOperationLog", "TAlarmLog"})
        QCOMPARE(ClientDb::value(QStringLiteral("SELECT group_concat(HappenTime) FROM ") +
                                 QLatin1String(table))
                     .toString(),
                 QStringLiteral("2024-05-04 00:00:01"));
}

// Pins the mapping from types to text IDs at its edges: the last known type, the first one past it
// (-1), and pairs of type and action that don't exist. A type without a text gives an empty
// string.
void TestLogTables::typeTexts()
{
    QVERIFY(!SystemLogTable::typeText(1).isEmpty());
    QVERIFY(SystemLogTable::typeText(5).isEmpty());
    QCOMPARE(alarmLogTextId(1), 1709);
    QCOMPARE(alarmLogTextId(12), 1720);
    QCOMPARE(alarmLogTextId(13), -1);
    QCOMPARE(operationLogTextId(1, 2), 1723);
    QCOMPARE(operationLogTextId(1, 3), -1);
    QCOMPARE(operationLogTextId(3, 4), 1728);
    QCOMPARE(operationLogTextId(17, 9), 1752);
    QCOMPARE(operationLogTextId(18, 0), -1);
    // The certificate text belongs to this type and action together; the same action under type 2
    // has no text.
    QCOMPARE(operationLogTextId(OperationDeviceType, OperationTrustCertificate), 95062);
    QCOMPARE(operationLogTextId(2, OperationTrustCertificate), -1);
    QCOMPARE(systemLogTextId(4), 1665);
}

void TestLogTables::alarmRowsReadApart_data()
{
    // For an alarm row the content tells start from end: the type repeated means the start, 0 the
    // end. Type 4 with content 4 is motion starting, 4 with 0 motion ending.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("motion start") << 4 << 4 << AlarmLogTable::typeText(4);
    QTest::newRow("motion end") << 4 << 0 << languageText(325);
    QTest::newRow("input end") << 12 << 0 << languageText(327);
    QTest::newRow("video loss end") << 3 << 0 << languageText(329);
    // Here the content is neither a start nor an end but a count, which is put into the text.
    QTest::newRow("reports dropped in a storm")
        << AlarmLogTable::DroppedReportsType << 1234 << languageText(93202).arg(1234);
}

// The start and the end of one alarm read apart in the log, as in the list.
void TestLogTables::alarmRowsReadApart()
{
    QFETCH(int, type);
    QFETCH(int, content);
    QFETCH(QString, text);
    // Without this, a missing language text would compare equal to an empty result and the test
    // would pass for nothing.
    QVERIFY(!text.isEmpty());
    LUAlarmLog alarm(type, 1);
    alarm.userId = 3;
    // Set after construction, because the constructor fills the content with the type, which would
    // make every row a start.
    alarm.content = quint32(content);
    alarm.happenTime = QStringLiteral("2024-05-10 01:00:00");
    alarm.write();
    LogSearch search = searchOfDay();
    search.type = AlarmLogAllTypes;
    const QList<LULogStruct *> logs = AlarmLogTable().queryLogs(search);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first()->contentText, text);
    qDeleteAll(logs);
}

// An alarm's entry has the time its report arrived; its end is an end.
void TestLogTables::alarmEntryTakesItsArrivalTime()
{
    LULogWriter::stopThread(); // stored as it is logged
    // Read as local time, as the stored text is, so the check below holds in whatever zone the
    // test runs.
    const qint64 arrived = QDateTime::fromString(QStringLiteral("2024-05-10 01:02:03"),
                                                 QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                               .toMSecsSinceEpoch();
    LogNodeIds ids;
    ids.groupId = 1;
    ids.groupDeviceId = 10;
    ids.groupChannelId = 100;
    // The last argument says whether the alarm has ended: false stores content 4, the motion type,
    // and true stores 0. The second report comes 1000 ms later and must be stamped one second
    // later.
    logMotionAlarm(ids, arrived, false);
    logMotionAlarm(ids, arrived + 1000, true);
    // The inner ORDER BY ID hands the rows to group_concat in the order they were written.
    QCOMPARE(ClientDb::value("SELECT group_concat(HappenTime || '/' || Content, ',') FROM "
                             "(SELECT * FROM TAlarmLog ORDER BY ID)")
                 .toString(),
             QStringLiteral("2024-05-10 01:02:03/4,2024-05-10 01:02:04/0"));
}

// Trusting a device's new certificate is an entry of its own, found under
// device management against the device's node, naming the certificate
// trusted; not a device change like any other.
void TestLogTables::trustedCertificateNamesItsFingerprint()
{
    LULogWriter::stopThread(); // stored as it is logged
    const QString fingerprint =
        QStringLiteral("3f1c9a0b5e7d2468ace013579bdf2468ace013579bdf2468ace013579bdf2468");
    LogNodeIds ids;
    ids.groupId = 1;
    ids.groupDeviceId = 10;
    logTrustCertificate(ids, fingerprint);
    // A second entry against the same node. The search for type 1 below must return one row, so
    // this ordinary change has to be filed under another type.
    logModifyGroupDevice(ids);
    LogSearch search = searchOfDay();
    // These entries carry the current time, not the fixed day of searchOfDay(), so the range is
    // moved to a day either side of now.
    search.from = QDateTime::currentDateTime().addDays(-1);
    search.to = QDateTime::currentDateTime().addDays(1);
    search.type = 1; // device management
    search.groupId = 1;
    search.groupDeviceId = 10;
    const QList<LULogStruct *> logs = OperationLogTable().queryLogs(search);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first()->groupDeviceName, QStringLiteral("dvr-a"));
    QCOMPARE(logs.first()->contentText, languageText(95062).arg(fingerprint));
    QVERIFY(logs.first()->contentText.contains(fingerprint));
    QVERIFY(logs.first()->contentText != OperationLogTable::typeText(1, 2));
    qDeleteAll(logs);
}

OCELLUS_TEST_MAIN_CORE(TestLogTables)
#include "tst_logtables.moc"
