// Check boxes of the group tree: the playback limit, local-record and alarm
// strategy membership (written when it changes, all or nothing), and a
// device whose channel count falls.
#include "support/groupsfixture.h"

#include "core/appglobals.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/luchannelright.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lurecordschemodelmanager.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "support/testhome.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace GroupsFixture;

namespace {
// The cast is unchecked, so the index has to be one of a channel row; a group or device index
// would be read as the wrong type. Get the node anew after a change that can remove it, such as a
// lower channel count.
LUGroupChannel *channelAt(const QModelIndex &index)
{
    return static_cast<LUGroupChannel *>(index.internalPointer());
}

// Cam (channels channels) in groups A and B; A's node has every channel, B's
// the first two. Returns Cam's ID.
qint64 seedCam(int channels, bool zeroNode = false)
{
    // Names count from 1 and channel numbers from 0, so the channel named channelText(2) has
    // number 1. With three channels the seed gives A three group channels and B two, five rows
    // with IDs of their own, although both nodes stand for one device.
    const qint64 cam =
        addDevice(QStringLiteral("Cam"), QStringLiteral("127.0.0.1"), 7000, channels);
    const qint64 a =
        addGroupDevice(addGroup(QStringLiteral("A"), 0), cam, QStringLiteral("Cam"), 0);
    for (int c = 0; c < channels; ++c)
        addChannel(a, channelText(c + 1), c, c);
    // The extra channel has number 200 but takes the order after the last ordinary channel, so it
    // ends up at the end of A's node. B does not get one.
    if (zeroNode)
        addChannel(a, channelText(0), 200, channels);
    const qint64 b =
        addGroupDevice(addGroup(QStringLiteral("B"), 1), cam, QStringLiteral("Cam"), 0);
    for (int c = 0; c < 2; ++c)
        addChannel(b, channelText(c + 1), c, c);
    return cam;
}

// Hands a new strategy to the manager and keeps the pointer so that a test can look at its channel
// list. The manager's list is empty after stopModels(), so the pointer should not be used beyond
// that call.
LULocalRecordStrategy *strategy(qint64 id)
{
    auto *made = new LULocalRecordStrategy;
    made->ID = id;
    LURecordScheModelManager::instance()->addStrategy(made);
    return made;
}

// Gives the stored memberships as text, by group name and then channel order, for example
// "name@A|11;name@B|12". The inner joins leave out a schedule row whose channel, node or group is
// gone, so a test for leftover rows has to count the table itself.
QString scheduleRows()
{
    return rows(QStringLiteral("SELECT c.Name || '@' || g.Name, s.StrategyID FROM "
                               "TLocalRecordSchedule s JOIN TGroupChannel c ON c.ID = s.ChannelID "
                               "JOIN TGroupDevice d ON d.ID = c.GroupDeviceID JOIN TGroup g ON "
                               "g.ID = d.GroupID ORDER BY g.Name, c.OrderNum"));
}
} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of its _data()
// function. A failed QVERIFY or QCOMPARE returns from the test at once, and cleanup() still runs.
class TestGroupChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playbackLimit_data();
    void playbackLimit();
    void recordStrategyMembershipIsWrittenAtOnce();
    void aFailedMembershipWriteChangesNothing();
    void checksNeedTheirRight_data();
    void checksNeedTheirRight();
    void alarmStrategyAndAlarmBits();
    void channelCountFallsFrom16To8_data();
    void channelCountFallsFrom16To8();
    void endOfRunWritesEveryMembership();
    void membershipsNotReadInThisRunSurviveIt();
};

void TestGroupChecks::initTestCase()
{
    setUp();
}

void TestGroupChecks::init()
{
    // Comes before the inserts below, which use the same fixed strategy IDs for each test.
    reset();
    // The alarm strategies the tests tick channels into; rows of a strategy
    // that does not exist are refused.
    for (int id : {5, 9})
        exec(QStringLiteral("INSERT INTO TAlarmConfigStrategy(ID, Name) VALUES(?, ?)"),
             {id, QStringLiteral("Strategy %1").arg(id)});
    // The default user for the tests. Those about rights and about the falling channel count log
    // in as somebody else before they start the models.
    login(LUUser::SuperUser);
}

void TestGroupChecks::cleanup()
{
    reset();
    // playbackLimit() writes this global through the returned reference. It is put back here and
    // not in the test, so that a check failing halfway does not pass a limit of 16 on to later
    // tests.
    appMaxPlaybackChannels() = 4;
}

void TestGroupChecks::playbackLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("4") << 4;
    QTest::newRow("16") << 16;
}

void TestGroupChecks::playbackLimit()
{
    QFETCH(int, limit);
    appMaxPlaybackChannels() = limit;
    // One channel more than the limit, so the last one is the one that must be turned down: with a
    // limit of 4, channels 1 to 4 fit and channel 5 is over.
    seedCam(limit + 1);
    startModels();
    // Created after the models have started, so that the count below covers the clicks of this
    // test alone.
    QSignalSpy changed(groups(), &LUGroupsModel::modelCheckBoxChange);
    for (int c = 1; c <= limit; ++c)
        QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(c)}), 2,
                                  LUGroupsModel::PlaybackCheckRole));
    QCOMPARE(takeToasts(), QStringList());
    const QModelIndex over = indexOf({"A", "Cam", channelText(limit + 1)});
    // setData() returns true although the check is turned down. The refusal shows in the toast, in
    // the unchanged count and in the role, which stays 0.
    QVERIFY(groups()->setData(over, 2, LUGroupsModel::PlaybackCheckRole));
    QCOMPARE(
        takeToasts(),
        QStringList{QStringLiteral("Only support %1 channel payback at the same time").arg(limit)});
    // The refused click is signalled too: with a limit of 4 that makes four accepted changes and
    // one refused, five in all.
    QCOMPARE(changed.count(), limit + 1);
    QCOMPARE(groups()->playbackCount(), limit);
    QCOMPARE(over.data(LUGroupsModel::PlaybackCheckRole), QVariant(0));
    // Unchecking one that is not in the list changes nothing.
    QVERIFY(!groups()->setData(over, 0, LUGroupsModel::PlaybackCheckRole));
    // Unchecking a chosen one makes room.
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(1)}), 0,
                              LUGroupsModel::PlaybackCheckRole));
    // The list is one short after the uncheck, so the channel refused before now fits and the list
    // is full again. That is why the take below returns exactly the limit.
    QVERIFY(groups()->setData(over, 2, LUGroupsModel::PlaybackCheckRole));
    QCOMPARE(over.data(LUGroupsModel::PlaybackCheckRole), QVariant(2));
    // Taking the channels also ends the choice: the list is empty afterwards and the check boxes
    // read 0 again.
    const QList<LUGroupChannel *> taken = groups()->takePlaybackChannels();
    QCOMPARE(taken.size(), limit);
    QCOMPARE(groups()->playbackCount(), 0);
    QCOMPARE(over.data(LUGroupsModel::PlaybackCheckRole), QVariant(0));
}

void TestGroupChecks::recordStrategyMembershipIsWrittenAtOnce()
{
    seedCam(3);
    startModels();
    LULocalRecordStrategy *first = strategy(11);
    LULocalRecordStrategy *second = strategy(12);
    // With no record strategy set there is nothing to become a member of, so the check is refused.
    QVERIFY(!groups()->setData(indexOf({"A", "Cam"}), 2, LUGroupsModel::RecordScheduleCheckRole));

    groups()->setRecordStrategy(first);
    // A check on a device node goes down to its channels. B shows the same device but gets no
    // rows, as membership belongs to the group channel and not to the device's channel number.
    QVERIFY(groups()->setData(indexOf({"A", "Cam"}), 2, LUGroupsModel::RecordScheduleCheckRole));
    QCOMPARE(scheduleRows(), QStringLiteral("%1@A|11;%2@A|11;%3@A|11")
                                 .arg(channelText(1), channelText(2), channelText(3)));
    QCOMPARE(first->channels.size(), 3);
    QCOMPARE(indexOf({"A"}).data(LUGroupsModel::RecordScheduleCheckRole), QVariant(2));

    // One channel of B: B's node is partly checked, B too.
    QVERIFY(groups()->setData(indexOf({"B", "Cam", channelText(2)}), 2,
                              LUGroupsModel::RecordScheduleCheckRole));
    // One of the two channels is checked, which gives 1 for partly checked; 2 stands for fully
    // checked and 0 for unchecked. B has no other node, so it shows the same state.
    QCOMPARE(indexOf({"B", "Cam"}).data(LUGroupsModel::RecordScheduleCheckRole), QVariant(1));
    QCOMPARE(indexOf({"B"}).data(LUGroupsModel::RecordScheduleCheckRole), QVariant(1));

    // The second strategy takes A's channels from the first.
    groups()->setRecordStrategy(second);
    // The role answers for the strategy set last. A's channels are still members of 11 here, yet
    // read as unchecked under 12.
    QCOMPARE(indexOf({"A", "Cam"}).data(LUGroupsModel::RecordScheduleCheckRole), QVariant(0));
    QVERIFY(groups()->setData(indexOf({"A", "Cam"}), 2, LUGroupsModel::RecordScheduleCheckRole));
    // The first strategy had four channels, three of A and one of B. Losing A's three leaves the
    // one of B, so the lists in memory have to follow the move as well as the rows.
    QCOMPARE(first->channels.size(), 1);
    QCOMPARE(second->channels.size(), 3);
    // Four rows and not seven: the new strategy replaces the old one in a channel's row, as a
    // channel belongs to one record strategy at a time.
    QCOMPARE(scheduleRows(), QStringLiteral("%1@A|12;%2@A|12;%3@A|12;%2@B|11")
                                 .arg(channelText(1), channelText(2), channelText(3)));

    // Unchecking the group empties its channels' membership.
    QVERIFY(groups()->setData(indexOf({"A"}), 0, LUGroupsModel::RecordScheduleCheckRole));
    // B's channel belongs to the first strategy and lies outside the unchecked group, so its row
    // stays.
    QCOMPARE(scheduleRows(), QStringLiteral("%1@B|11").arg(channelText(2)));
    QVERIFY(second->channels.isEmpty());
}

void TestGroupChecks::aFailedMembershipWriteChangesNothing()
{
    seedCam(3);
    startModels();
    LULocalRecordStrategy *first = strategy(11);
    groups()->setRecordStrategy(first);
    // One membership exists before the failing write, so the test can tell a restored state from
    // one that was merely emptied.
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(1)}), 2,
                              LUGroupsModel::RecordScheduleCheckRole));
    const qint64 third = channelAt(indexOf({"A", "Cam", channelText(3)}))->ID;
    // The ID is put into the text because a trigger body cannot hold bound parameters. Just the
    // third channel is refused, so an insert for the second may already have gone through.
    // RAISE(ABORT) undoes no more than the failing statement; earlier ones vanish only when the
    // whole write is rolled back.
    exec(QStringLiteral("CREATE TRIGGER NoThird BEFORE INSERT ON TLocalRecordSchedule "
                        "WHEN NEW.ChannelID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
             .arg(third));
    QVERIFY(!groups()->setData(indexOf({"A", "Cam"}), 2, LUGroupsModel::RecordScheduleCheckRole));
    exec(QStringLiteral("DROP TRIGGER NoThird"));
    QCOMPARE(scheduleRows(), QStringLiteral("%1@A|11").arg(channelText(1)));
    QCOMPARE(first->channels.size(), 1);
    // The second channel comes before the refused one, so it is the node that would show a
    // strategy if memory were changed ahead of the finished write.
    QVERIFY(!channelAt(indexOf({"A", "Cam", channelText(2)}))->recordStrategy);
    QCOMPARE(indexOf({"A", "Cam"}).data(LUGroupsModel::RecordScheduleCheckRole), QVariant(1));

    // A move whose order cannot be written moves nothing either.
    exec(QStringLiteral("CREATE TRIGGER NoOrder BEFORE UPDATE ON TGroupChannel "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The third channel would go above the first. With the update refused, moveItem() returns -1,
    // and the tree has to keep its old order in memory too.
    QCOMPARE(groups()->moveItem(indexOf({"A", "Cam", channelText(3)}),
                                indexOf({"A", "Cam", channelText(1)}), true),
             -1);
    exec(QStringLiteral("DROP TRIGGER NoOrder"));
    // Only the part before the first semicolon is compared, which is group A; B took no part in
    // the move.
    QCOMPARE(
        treeText().section(';', 0, 0),
        QStringLiteral("A[Cam(%1,%2,%3)]").arg(channelText(1), channelText(2), channelText(3)));
}

void TestGroupChecks::checksNeedTheirRight_data()
{
    QTest::addColumn<int>("role");
    QTest::newRow("record") << int(LUGroupsModel::RecordScheduleCheckRole);
    QTest::newRow("alarm") << int(LUGroupsModel::AlarmStrategyCheckRole);
}

void TestGroupChecks::checksNeedTheirRight()
{
    QFETCH(int, role);
    seedCam(2);
    login(LUUser::Operator, false, QStringLiteral("op"));
    startModels();
    // Both strategies are set, so the refusal below comes from the user's right and not from a
    // strategy that was never chosen.
    groups()->setRecordStrategy(strategy(11));
    groups()->setAlarmStrategy(5);
    QVERIFY(!groups()->setData(indexOf({"A", "Cam"}), 2, role));
    // One toast for the click, although the node has two channels.
    QCOMPARE(takeToasts(), QStringList{languageText(1482)});
    // The sum over both tables serves both data rows: whichever role was clicked, neither table
    // may have gained a row.
    QCOMPARE(value(QStringLiteral("SELECT (SELECT COUNT(*) FROM TLocalRecordSchedule) + "
                                  "(SELECT COUNT(*) FROM TChannelAlarmStrategy)"))
                 .toInt(),
             0);
}

void TestGroupChecks::alarmStrategyAndAlarmBits()
{
    seedCam(3, true);
    startModels();
    LUDevice *cam = Service::getDevicesModel()->devices().first();
    groups()->setAlarmStrategy(5);
    QVERIFY(groups()->setData(indexOf({"A", "Cam"}), 2, LUGroupsModel::AlarmStrategyCheckRole));
    // A's node has three ordinary channels and the zero channel, which can join an alarm strategy
    // like the others.
    QCOMPARE(
        value(QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy WHERE StrategyID = 5"))
            .toInt(),
        4);
    QCOMPARE(indexOf({"A"}).data(LUGroupsModel::AlarmStrategyCheckRole), QVariant(2));

    // Number 1 is the channel named channelText(2), the one unchecked next. Number 63 belongs to
    // no node here; its bits are a marker that must outlast the unchecks.
    cam->setAlarmBits(1, 7);
    cam->setAlarmBits(63, 7);
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(2)}), 0,
                              LUGroupsModel::AlarmStrategyCheckRole));
    // Leaving the alarm strategy also clears the channel's alarm bits on the device and sets the
    // node's strategy ID to -1, which stands for none.
    QCOMPARE(cam->alarmBits(1), 0);
    QCOMPARE(channelAt(indexOf({"A", "Cam", channelText(2)}))->alarmStrategyID, qint64(-1));
    QCOMPARE(indexOf({"A", "Cam"}).data(LUGroupsModel::AlarmStrategyCheckRole), QVariant(1));
    // The zero channel (number 200) has no alarm bits; nothing else is touched.
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(0)}), 0,
                              LUGroupsModel::AlarmStrategyCheckRole));
    QCOMPARE(cam->alarmBits(63), 7);
    QCOMPARE(cam->alarmBits(200), 0);
    // Four rows were written and two channels have been unchecked since, which leaves two for
    // removeAlarmStrategy() to delete.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy")).toInt(), 2);

    groups()->removeAlarmStrategy(5);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy")).toInt(), 0);
    QCOMPARE(channelAt(indexOf({"A", "Cam", channelText(1)}))->alarmStrategyID, qint64(-1));
}

void TestGroupChecks::channelCountFallsFrom16To8_data()
{
    QTest::addColumn<bool>("zeroFlag");
    QTest::newRow("without a zero channel") << false;
    QTest::newRow("with a zero channel") << true;
}

void TestGroupChecks::channelCountFallsFrom16To8()
{
    QFETCH(bool, zeroFlag);
    // A's node has 17 channels, 16 ordinary ones and the zero channel. B's two lie below the new
    // count and must come through untouched.
    seedCam(16, true);
    login(LUUser::Administrator, true, QStringLiteral("admin"));
    startModels();
    LUDevice *cam = Service::getDevicesModel()->devices().first();
    // Every channel in a record and an alarm strategy, two chosen for playback.
    LULocalRecordStrategy *schedule = strategy(11);
    groups()->setRecordStrategy(schedule);
    groups()->setAlarmStrategy(5);
    QVERIFY(groups()->setData(indexOf({"A"}), 2, LUGroupsModel::RecordScheduleCheckRole));
    QVERIFY(groups()->setData(indexOf({"A"}), 2, LUGroupsModel::AlarmStrategyCheckRole));
    // The tenth channel disappears with the fall and the second stays, so the playback list has to
    // shrink from two to one.
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(10)}), 2,
                              LUGroupsModel::PlaybackCheckRole));
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(2)}), 2,
                              LUGroupsModel::PlaybackCheckRole));
    // Read now, as the node is gone after the fall and its ID is still needed to look for
    // leftovers.
    const qint64 tenth = channelAt(indexOf({"A", "Cam", channelText(10)}))->ID;
    auto *right = new LUChannelRight;
    right->setAllowed(Service::getCurUser()->ID, tenth);
    Service::getCurUserRight()->channelRightList().append(right);
    QSignalSpy hotSpots(groups(), &LUGroupsModel::deleteItemForhotSpotDeleted);

    // The fields are set before the signal, which carries just the count; whether the zero channel
    // stays has to come from the device itself. The checks follow without an event loop, so the
    // tree must be updated during the emit.
    cam->ChannelNum = 8;
    cam->zeroChannel = zeroFlag ? 1 : 0;
    emit cam->updataChannelNum(8);

    QStringList kept;
    for (int c = 1; c <= 8; ++c)
        kept << channelText(c);
    if (zeroFlag)
        kept << channelText(0);
    QCOMPARE(treeText(), QStringLiteral("A[Cam(%1)];B[Cam(%2,%3)]")
                             .arg(kept.join(','), channelText(1), channelText(2)));
    // Channels 9 to 16 go, which makes eight deletions. Without the zero flag the zero channel
    // goes as well and makes nine.
    QCOMPARE(hotSpots.count(), zeroFlag ? 8 : 9);
    QCOMPARE(schedule->channels.size(), kept.size());
    QCOMPARE(groups()->playbackCount(), 1);
    QVERIFY(!Service::getCurUserRight()->channelRight(tenth));
    // Counted in the table itself, because scheduleRows() would hide a row whose channel no longer
    // exists.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TLocalRecordSchedule")).toInt(),
             int(kept.size()));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy")).toInt(),
             int(kept.size()));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE GroupChannelID = ?"),
                   {tenth})
                 .toInt(),
             0);
}

void TestGroupChecks::endOfRunWritesEveryMembership()
{
    seedCam(3);
    startModels();
    // The managers read the memberships at start (none stored yet).
    groups()->applyRecordSchedule({});
    // These two calls make this a run that has read its memberships. Without them the end of the
    // run leaves the tables alone, as membershipsNotReadInThisRunSurviveIt() checks.
    groups()->applyAlarmStrategies({});
    groups()->setRecordStrategy(strategy(11));
    QVERIFY(groups()->setData(indexOf({"B"}), 2, LUGroupsModel::RecordScheduleCheckRole));
    groups()->setAlarmStrategy(9);
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(3)}), 2,
                              LUGroupsModel::AlarmStrategyCheckRole));
    // The checks above wrote their rows at once. With those deleted, rows found after stopModels()
    // can only have been written by it from memory.
    exec(QStringLiteral("DELETE FROM TLocalRecordSchedule"));
    exec(QStringLiteral("DELETE FROM TChannelAlarmStrategy"));
    stopModels();
    QCOMPARE(scheduleRows(), QStringLiteral("%1@B|11;%2@B|11").arg(channelText(1), channelText(2)));
    QCOMPARE(
        value(QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy WHERE StrategyID = 9"))
            .toInt(),
        1);
    QVERIFY(LURecordScheModelManager::instance()->strategies().isEmpty());
}

void TestGroupChecks::membershipsNotReadInThisRunSurviveIt()
{
    seedCam(3);
    startModels();
    groups()->setRecordStrategy(strategy(11));
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(1)}), 2,
                              LUGroupsModel::RecordScheduleCheckRole));
    groups()->setAlarmStrategy(9);
    QVERIFY(groups()->setData(indexOf({"A", "Cam", channelText(2)}), 2,
                              LUGroupsModel::AlarmStrategyCheckRole));
    stopModels();
    // A run in which no manager reads them leaves them alone.
    startModels();
    // In this second run nothing was read or checked, so memory holds no memberships. Writing that
    // state at the end would wipe the rows of the first run.
    stopModels();
    QCOMPARE(scheduleRows(), QStringLiteral("%1@A|11").arg(channelText(1)));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy")).toInt(), 1);
}

// Supplies main(). The moc include below is needed because the Q_OBJECT class is declared in a
// .cpp file.
OCELLUS_TEST_MAIN_GUI(TestGroupChecks)
#include "tst_groupchecks.moc"
