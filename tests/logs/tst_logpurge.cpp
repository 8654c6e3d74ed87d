/*
 * Checks what the log purge deletes and when it runs next. Entries stamped around a cut-off go
 * into three log tables, a test clock takes the place of the real one, and after
 * purgeExpiredLogs() the tables must agree on the times left. The purge also arms the shared log
 * timer for the coming midnight. init() empties the tables, and cleanup() drops the test clock and
 * stops the timer, which the arming test relies on when it first expects an inactive timer.
 */
#include "support/logtestdb.h"
#include "support/testhome.h"

#include "app/model_servicelocator.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lulogtimer.h"

#include <QTimer>
#include <QTest>

namespace {
const char *tables[] = {"TSystemLog", "TOperationLog", "TAlarmLog"};

void insertEverywhere(const QString &time)
{
    for (const char *table : tables)
        ClientDb::exec(QStringLiteral("INSERT INTO %1(HappenTime, LogType, Content, Comment) "
                                      "VALUES('%2', 1, 1, '')")
                           .arg(QLatin1String(table), time));
}

// Times left in all three tables; they must agree.
QString remaining()
{
    QString first;
    for (const char *table : tables) {
        // The inner ORDER BY makes the lists comparable whatever order the rows are stored in, and
        // IFNULL turns the NULL that group_concat gives for an empty table into an empty string.
        const QString times =
            ClientDb::value(QStringLiteral("SELECT IFNULL(group_concat(HappenTime, "
                                           "','), '') FROM (SELECT HappenTime FROM ") +
                            QLatin1String(table) + QStringLiteral(" ORDER BY 1)"))
                .toString();
        if (table == tables[0])
            first = times;
        else if (times != first)
            return QStringLiteral("tables differ");
    }
    return first;
}
} // namespace

class TestLogPurge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keepsDaysBySetting_data();
    void keepsDaysBySetting();
    void armsTheTimerForMidnight_data();
    void armsTheTimerForMidnight();
    void purgesAgainJustAfterMidnight();

private:
    Model_ServiceLocator *m_locator = nullptr;
};

void TestLogPurge::initTestCase()
{
    ClientDb::setUp();
    m_locator = new Model_ServiceLocator(this);
    m_locator->createCoreServices();
    QVERIFY(Service::getLogTimer());
}

void TestLogPurge::init()
{
    clearLogTestTables();
}

void TestLogPurge::cleanup()
{
    // The test clocks are locals of the test functions, so the pointer to one must not stay in use
    // after its test.
    LUClock::setInstance(nullptr);
    Service::getLogTimer()->timer()->stop();
}

void TestLogPurge::keepsDaysBySetting_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("cutOff");
    const QDateTime may10(QDate(2024, 5, 10), QTime(10, 0));
    // Today counts as one of the days kept: 10 May less six days is 4 May. The longer settings
    // likewise take off 14 and 29 days.
    QTest::newRow("7 days") << 0 << may10 << "2024-05-04 00:00:00";
    QTest::newRow("15 days") << 1 << may10 << "2024-04-26 00:00:00";
    QTest::newRow("30 days") << 2 << may10 << "2024-04-11 00:00:00";
    // 29 days before 31 March is 2 March; stepping back a calendar month would land in February
    // instead.
    QTest::newRow("30 days on 31 March")
        << 2 << QDateTime(QDate(2024, 3, 31), QTime(0, 0, 5)) << "2024-03-02 00:00:00";
    QTest::newRow("5 counts as 7 days") << 5 << may10 << "2024-05-04 00:00:00";
    QTest::newRow("-1 counts as 7 days") << -1 << may10 << "2024-05-04 00:00:00";
}

void TestLogPurge::keepsDaysBySetting()
{
    QFETCH(int, setting);
    QFETCH(QDateTime, now);
    QFETCH(QString, cutOff);
    const QDateTime cut = QDateTime::fromString(cutOff, "yyyy-MM-dd hh:mm:ss");
    const QString before = cut.addSecs(-1).toString("yyyy-MM-dd hh:mm:ss");
    const QString after = cut.addSecs(1).toString("yyyy-MM-dd hh:mm:ss");
    insertEverywhere(before);
    insertEverywhere(cutOff);
    insertEverywhere(after);
    Service::getSettings()->logKeepingTime.setValue(setting);
    FixedClock clock(now);
    LUClock::setInstance(&clock);
    purgeExpiredLogs();
    // An entry stamped exactly at the cut-off goes too.
    QCOMPARE(remaining(), after);
}

void TestLogPurge::armsTheTimerForMidnight_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("interval");
    QTest::newRow("23:59:30") << QTime(23, 59, 30) << 30000;
    // The next midnight is meant, not the one just passed: 86,400 - 30 = 86,370 seconds, in
    // milliseconds.
    QTest::newRow("00:00:30") << QTime(0, 0, 30) << (24 * 3600 - 30) * 1000;
    QTest::newRow("a fraction before midnight") << QTime(23, 59, 59, 700) << 300;
}

void TestLogPurge::armsTheTimerForMidnight()
{
    QFETCH(QTime, time);
    QFETCH(int, interval);
    FixedClock clock(QDateTime(QDate(2024, 5, 10), time));
    LUClock::setInstance(&clock);
    QVERIFY(!Service::getLogTimer()->timer()->isActive());
    purgeExpiredLogs();
    QVERIFY(Service::getLogTimer()->timer()->isActive());
    QCOMPARE(Service::getLogTimer()->timer()->interval(), interval);
}

void TestLogPurge::purgesAgainJustAfterMidnight()
{
    Service::getSettings()->logKeepingTime.setValue(0);
    // Kept on 10 May, expired once 11 May has begun.
    insertEverywhere("2024-05-04 12:00:00");
    // With seven days kept, the cut-off is 4 May 00:00:00 on 10 May and 5 May 00:00:00 on 11 May,
    // so this entry outlives the second purge by a single second.
    insertEverywhere("2024-05-05 00:00:01");
    // Thirty seconds before midnight, with time running a thousand times
    // faster: the timer's midnight comes after some 30 ms.
    FastClock clock(QDateTime(QDate(2024, 5, 10), QTime(23, 59, 30)), 1000);
    LUClock::setInstance(&clock);
    purgeExpiredLogs();
    // The timer can fire only once events are processed, as QTRY_COMPARE does below, so this sees
    // the result of the first purge alone.
    QCOMPARE(remaining(), QStringLiteral("2024-05-04 12:00:00,2024-05-05 00:00:01"));
    QTRY_COMPARE(remaining(), QStringLiteral("2024-05-05 00:00:01"));
    // The older entry must have gone because the day changed, not through an early timer.
    QVERIFY(clock.now() >= QDateTime(QDate(2024, 5, 11), QTime(0, 0)));
    // Re-armed for the following midnight (about a day of clock time).
    QVERIFY(Service::getLogTimer()->timer()->interval() > 80000);
}

OCELLUS_TEST_MAIN_CORE(TestLogPurge)
#include "tst_logpurge.moc"
