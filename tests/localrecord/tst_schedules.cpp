// Local-record strategies, their day rows and channel assignments through
// the database and back, and what a refused statement leaves behind.

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "support/groupsfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QLoggingCategory>
#include <QTest>

using namespace GroupsFixture;

namespace {
LURecordScheModelManager *scheduleManager()
{
    return LURecordScheModelManager::instance();
}

// Sized by SlotCount, so that a mask built here equals a loaded one in length as well as in bits.
QBitArray maskOf(const QList<int> &set)
{
    QBitArray mask(LULocalRecordStrategyTime::SlotCount);
    for (int slot : set)
        mask.setBit(slot);
    return mask;
}

QList<int> slotsOf(const QBitArray &mask)
{
    QList<int> set;
    for (int i = 0; i < mask.size(); ++i) {
        if (mask.testBit(i))
            set << i;
    }
    return set;
}

// The caller owns the row until the manager accepts it; after a refused call the caller still has
// to delete it. The strategy's ID is not set here, as replaceTimesOfStrategy() receives it
// separately.
LULocalRecordStrategyTime *dayRow(int weekDay, const QList<int> &set)
{
    auto *time = new LULocalRecordStrategyTime;
    time->weekDay = weekDay;
    time->NomalRecord = maskOf(set);
    return time;
}

// One text for all three tables, to compare before and after an operation. A letter marks the
// table and the order is by letter, then ID, so assignments (C) come before strategies (S) and day
// rows (T). Each SELECT must keep five columns for the UNION.
QString tableRows()
{
    return rows(QStringLiteral("SELECT 'S', ID, Name, LocalRecordStreamType, SwitchFileTime FROM "
                               "TLocalRecordStrategy UNION ALL SELECT 'T', ID, weekDay, "
                               "NomalRecord, StrategyID FROM TLocalRecordStrategyTime UNION ALL "
                               "SELECT 'C', ChannelID, StrategyID, IsChecked, IsStart FROM "
                               "TLocalRecordSchedule ORDER BY 1, 2"));
}

} // namespace

// Works on the manager and the group tree without any page. A restart is played by stopModels()
// and startModels(), which destroy and reload the objects, so pointers taken before it must not be
// used after it.
class TstSchedules : public QObject
{
    Q_OBJECT

private:
    // Database ID of c1, for the rows that tests write by hand; c2 is added right after it and is
    // addressed as m_channel + 1.
    qint64 m_channel = -1;

    LUGroupsModel *groups() const { return Service::getGroupsModel(); }
    // Looks the node up on each call and keeps no pointer, because a restart of the models builds
    // new nodes.
    LUGroupChannel *channel() const
    {
        return static_cast<LUGroupChannel *>(groups()->itemFromIndex(indexOf({"G", "Cam", "c1"})));
    }

    // The text goes between the trigger's name and BEGIN, so it may carry a WHEN clause that lets
    // some rows pass and refuses a later one.
    void injectFailure(const QString &when)
    {
        exec(QStringLiteral("CREATE TRIGGER Injected ") + when +
             QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }

private slots:
    void initTestCase() { setUp(); }

    void init()
    {
        reset();
        for (const char *table : {"TLocalRecordStrategyTime", "TLocalRecordStrategy"})
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
        login(0);
        const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9000, 2);
        const qint64 node =
            addGroupDevice(addGroup(QStringLiteral("G"), 0), device, QStringLiteral("Cam"), 0);
        m_channel = addChannel(node, QStringLiteral("c1"), 0, 0);
        addChannel(node, QStringLiteral("c2"), 1, 1);
        startModels();
    }

    void cleanup() { stopModels(); }

    // Slot i is bit i of a decimal number. Slots 16 and 17, from 08:00 to 08:59, give 65536 +
    // 131072 = 196608.
    void masks_data()
    {
        QTest::addColumn<QList<int>>("set");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no slot") << QList<int>{} << QStringLiteral("0");
        QTest::newRow("00:00 to 00:59") << QList<int>{0, 1} << QStringLiteral("3");
        QTest::newRow("08:00 to 08:59") << QList<int>{16, 17} << QStringLiteral("196608");
        // 2^47 + 1 does not fit in 32 bits, so a conversion through int would lose the last half
        // hour.
        QTest::newRow("first and last half hour")
            << QList<int>{0, 47} << QString::number((quint64(1) << 47) + 1);
        QList<int> day;
        for (int i = 0; i < 48; ++i)
            day << i;
        QTest::newRow("whole day") << day << QString::number((quint64(1) << 48) - 1);
    }

    void masks()
    {
        QFETCH(QList<int>, set);
        QFETCH(QString, stored);
        // Checked in both directions, so a mistake made alike in writing and reading cannot cancel
        // itself out.
        QCOMPARE(slotsToNumberString(maskOf(set)), stored);
        QCOMPARE(slotsOf(numberToSlots(stored)), set);
    }

    void maskReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("set");
        QTest::addColumn<bool>("number");
        // 2^48 + 2^63 + 5: the two high bits lie outside the day and are dropped, and 5 is 4 + 1,
        // slots 2 and 0. The text still counts as a number.
        QTest::newRow("bits above 47 are ignored")
            << QString::number((quint64(1) << 48) + (quint64(1) << 63) + 5) << QList<int>{0, 2}
            << true;
        QTest::newRow("not a number") << QStringLiteral("abc") << QList<int>{} << false;
        QTest::newRow("negative") << QStringLiteral("-1") << QList<int>{} << false;
    }

    void maskReading()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, set);
        QFETCH(bool, number);
        // Starts as the opposite of what is expected, so the comparison fails if numberToSlots()
        // does not write to it.
        bool ok = !number;
        QCOMPARE(slotsOf(numberToSlots(stored, &ok)), set);
        QCOMPARE(ok, number);
    }

    // Two slots an hour, the second from minute 30: 8:00 gives 8 * 2 = 16 and 23:59 gives 23 * 2 +
    // 1 = 47, the last one.
    void halfHours()
    {
        QCOMPARE(halfHourSlot(0, 29), 0);
        QCOMPARE(halfHourSlot(0, 30), 1);
        QCOMPARE(halfHourSlot(8, 0), 16);
        QCOMPARE(halfHourSlot(23, 59), 47);
    }

    // The next number is the highest listed plus one, so 3 and 7 give 8 and gaps are not filled. A
    // name without a number counts as 0 and gives 1, while an empty list starts at 0.
    void names_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("number");
        QTest::newRow("empty list") << QStringList{} << 0;
        QTest::newRow("3 and 7") << QStringList{"Strategy 3", "Strategy 7"} << 8;
        QTest::newRow("no number counts as 0") << QStringList{"Strategy x"} << 1;
    }

    void names()
    {
        QFETCH(QStringList, listed);
        QFETCH(int, number);
        // The listed names are written out with this prefix, so the cases mean something only
        // while the loaded language has the same text.
        QCOMPARE(languageText(863), QStringLiteral("Strategy "));
        QCOMPARE(LURecordScheModelManager::nextStrategyName(listed), languageText(862).arg(number));
    }

    // Strategies, day rows and assignments come back after a restart and
    // reach the channel nodes without the schedule page.
    void roundTrip()
    {
        LULocalRecordStrategy *strategy = scheduleManager()->newStrategy(QStringLiteral("Front"));
        QVERIFY(strategy);
        // newStrategy() has already stored the row with its initial values; these two changes
        // reach the database through updateStrategy().
        strategy->LocalRecordStreamType = 1;
        strategy->SwitchFileTime = 45;
        QVERIFY(scheduleManager()->updateStrategy(strategy));
        QVERIFY(scheduleManager()->replaceTimesOfStrategy(
            strategy->ID, {dayRow(0, {0, 47}), dayRow(3, {16, 17})}));
        QVERIFY(scheduleManager()->strategies().contains(strategy));
        // Copied because the strategy object does not outlast stopModels().
        const qint64 id = strategy->ID;
        // Ticking a channel assigns it to the strategy chosen here, so this has to come before
        // setData().
        groups()->setRecordStrategy(strategy);
        QVERIFY(groups()->setData(indexOf({"G", "Cam", "c1"}), 2,
                                  LUGroupsModel::RecordScheduleCheckRole));
        // Set on the node itself without a save call, so the check after the restart also shows
        // that stopping the models stores the state of the channels.
        channel()->IsChecked = true;
        channel()->IsStart = true;
        stopModels();
        // Gives c2 a strategy ID that no strategy has. It is written while the models are stopped,
        // so that they meet it when loading.
        exec(QStringLiteral("INSERT INTO TLocalRecordSchedule VALUES (?, 999, 1, 0)"),
             {m_channel + 1});

        startModels();
        const QList<LULocalRecordStrategy *> loaded = scheduleManager()->strategies();
        QCOMPARE(loaded.size(), 1);
        LULocalRecordStrategy *back = loaded.first();
        QCOMPARE(back->ID, id);
        QCOMPARE(back->Name, QStringLiteral("Front"));
        QCOMPARE(back->LocalRecordStreamType, qint16(1));
        QCOMPARE(back->SwitchFileTime, qint16(45));
        const QList<LULocalRecordStrategyTime *> times = scheduleManager()->timesOfStrategy(id);
        QCOMPARE(times.size(), 2);
        QCOMPARE(times[0]->weekDay, 0);
        QCOMPARE(slotsOf(times[0]->NomalRecord), QList<int>({0, 47}));
        QCOMPARE(slotsOf(times[1]->NomalRecord), QList<int>({16, 17}));
        // The node must point to the newly loaded object, and that object must list the node in
        // turn; both links are rebuilt from the stored IDs.
        QCOMPARE(channel()->recordStrategy, back);
        QVERIFY(channel()->IsChecked && channel()->IsStart);
        QCOMPARE(back->channels, QList<LUGroupChannel *>{channel()});
        // The row of a strategy that does not exist leaves its channel free.
        QCOMPARE(scheduleManager()->schedules().size(), 2);
        QCOMPARE(scheduleManager()->schedules().at(1).strategy, nullptr);
    }

    void damagedMasksLoad()
    {
        LULocalRecordStrategy *strategy = scheduleManager()->newStrategy(QStringLiteral("S"));
        // Written by hand, because dayRow() and the manager would only ever produce numbers. One
        // column is text, one NULL and one a number with a letter behind it.
        exec(QStringLiteral("INSERT INTO TLocalRecordStrategyTime(weekDay, NomalRecord, "
                            "MotionRecord, AlarmRecord, StrategyID) VALUES (2, 'abc', NULL, "
                            "'12x', ?)"),
             {strategy->ID});
        const qint64 id = strategy->ID;
        stopModels();
        // The message is a debug one, so its category is switched on first. ignoreMessage() also
        // makes the test fail if the message does not come.
        QLoggingCategory::setFilterRules(QStringLiteral("ocellus.data.debug=true"));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("mask abc is not a number")));
        startModels();
        const QList<LULocalRecordStrategyTime *> times = scheduleManager()->timesOfStrategy(id);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(times.size(), 1);
        QVERIFY(slotsOf(times[0]->NomalRecord).isEmpty());
        // Loading reads the damaged mask as no slots but must not write that back; the stored text
        // stays as it was found.
        QCOMPARE(
            value(QStringLiteral("SELECT NomalRecord FROM TLocalRecordStrategyTime")).toString(),
            QStringLiteral("abc"));
    }

    void deleteTakesItsRows()
    {
        LULocalRecordStrategy *kept = scheduleManager()->newStrategy(QStringLiteral("Kept"));
        LULocalRecordStrategy *gone = scheduleManager()->newStrategy(QStringLiteral("Gone"));
        QVERIFY(scheduleManager()->replaceTimesOfStrategy(kept->ID, {dayRow(1, {1})}));
        QVERIFY(
            scheduleManager()->replaceTimesOfStrategy(gone->ID, {dayRow(2, {2}), dayRow(3, {3})}));
        // Gives the strategy to be deleted a channel as well, so the deletion has to clear the
        // node's pointer and the assignment row besides the day rows.
        groups()->setRecordStrategy(gone);
        QVERIFY(groups()->setData(indexOf({"G", "Cam", "c1"}), 2,
                                  LUGroupsModel::RecordScheduleCheckRole));
        QCOMPARE(channel()->recordStrategy, gone);
        const qint64 keptId = kept->ID;

        QVERIFY(scheduleManager()->deleteStrategy(gone));
        QCOMPARE(scheduleManager()->strategies(), QList<LULocalRecordStrategy *>{kept});
        QCOMPARE(channel()->recordStrategy, nullptr);
        // One strategy and its one day row remain, slot 1 being mask 2, and there is no C row. The
        // %1 stands twice, as the strategy's own ID and as the StrategyID of the day row.
        QCOMPARE(tableRows(), QStringLiteral("S|%1|Kept|0|30;T|%2|1|2|%1")
                                  .arg(keptId)
                                  .arg(scheduleManager()->timesOfStrategy(keptId).first()->ID));
    }

    // A refused statement rolls its transaction back; memory stays as the
    // database.
    void refusedStatements_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("operation");
        QTest::newRow("delete of the strategy row")
            << QStringLiteral("BEFORE DELETE ON TLocalRecordStrategy") << QStringLiteral("delete");
        QTest::newRow("delete of its time rows")
            << QStringLiteral("BEFORE DELETE ON TLocalRecordStrategyTime")
            << QStringLiteral("delete");
        // Refuses weekday 6 only, so the row for weekday 4 is written first and there is something
        // to roll back.
        QTest::newRow("save of all times: the last insert")
            << QStringLiteral("BEFORE INSERT ON TLocalRecordStrategyTime WHEN NEW.weekDay = 6")
            << QStringLiteral("saveAll");
        QTest::newRow("replacement of times: the second insert")
            << QStringLiteral("BEFORE INSERT ON TLocalRecordStrategyTime WHEN NEW.weekDay = 6")
            << QStringLiteral("replace");
        QTest::newRow("new strategy")
            << QStringLiteral("BEFORE INSERT ON TLocalRecordStrategy") << QStringLiteral("new");
        // Needs no trigger: the strategy ID itself is what gets the row refused.
        QTest::newRow("time of a strategy that is not stored")
            << QString() << QStringLiteral("orphan time");
    }

    void refusedStatements()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, operation);
        ScriptedPrompt &told = prompt();
        told.takeTold();
        LULocalRecordStrategy *strategy = scheduleManager()->newStrategy(QStringLiteral("S"));
        // Weekdays 4 and 6 are chosen to fit the triggers that refuse weekday 6.
        QVERIFY(scheduleManager()->replaceTimesOfStrategy(strategy->ID,
                                                          {dayRow(4, {4}), dayRow(6, {6})}));
        // An assignment row is added by hand so that a deletion that fails halfway has rows in
        // three tables to bring back.
        exec(QStringLiteral("INSERT INTO TLocalRecordSchedule VALUES (?, ?, 1, 1)"),
             {m_channel, strategy->ID});
        const QString before = tableRows();
        // Holds pointers, so the comparison at the end asks for the same objects in the same
        // order, not for equal copies.
        const QList<LULocalRecordStrategyTime *> timesBefore =
            scheduleManager()->timesOfStrategy(strategy->ID);
        const qint64 firstTimeId = timesBefore.first()->ID;
        if (!trigger.isEmpty())
            injectFailure(trigger);

        if (operation == QLatin1String("delete")) {
            QVERIFY(!scheduleManager()->deleteStrategy(strategy));
        } else if (operation == QLatin1String("saveAll")) {
            QVERIFY(!scheduleManager()->saveAllTimes());
            // Saving all times tells the user about the failure itself, with text 532.
            QCOMPARE(told.takeTold(), QStringList{languageText(532)});
        } else if (operation == QLatin1String("replace")) {
            LULocalRecordStrategyTime *a = dayRow(5, {5});
            LULocalRecordStrategyTime *b = dayRow(6, {7});
            QVERIFY(!scheduleManager()->replaceTimesOfStrategy(strategy->ID, {a, b}));
            // The first insert went through before the second was refused. After the rollback that
            // ID belongs to no row, so it has to be back at -1, or a later save would take the
            // object for a stored one.
            QCOMPARE(a->ID, qint64(-1));
            // The refused call did not take the rows over, so they are freed here.
            delete a;
            delete b;
        } else if (operation == QLatin1String("new")) {
            QCOMPARE(scheduleManager()->newStrategy(QStringLiteral("T")), nullptr);
        } else {
            LULocalRecordStrategyTime *orphan = dayRow(1, {1});
            orphan->StrategyID = 424242;
            QVERIFY(!scheduleManager()->addStrategyTime(orphan));
            QVERIFY(scheduleManager()->timesOfStrategy(424242).isEmpty());
            delete orphan;
        }
        QCOMPARE(tableRows(), before);
        QCOMPARE(scheduleManager()->strategies(), QList<LULocalRecordStrategy *>{strategy});
        QCOMPARE(scheduleManager()->timesOfStrategy(strategy->ID), timesBefore);
        // An ID changed during the failed operation would no longer match the row that the
        // rollback restored.
        QCOMPARE(timesBefore.first()->ID, firstTimeId);
        // init() empties the tables before it drops the trigger, so one that refuses deletions
        // must not remain for the next case.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
    }
};

OCELLUS_TEST_MAIN_GUI(TstSchedules)
#include "tst_schedules.moc"
