// Alarm strategies in the database and in their manager: what the tables
// keep, that a strategy is stored whole or not at all, what a holder of
// records keeps after a removal, and what reaches the group tree and the
// devices' sound masks.
#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "data/alarmconfigstrategytable.h"
#include "data/alarmconfigtable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/lualarmconfigstrategy.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <utility>

using namespace GroupsFixture;

namespace {
// Asks the service on every call instead of keeping a pointer, so no test carries a manager across
// startModels() or stopModels().
LUAlarmConfigModelMng *manager()
{
    return Service::getAlarmConfigModelMng();
}

// Writes a strategy straight into the tables, past the manager, and returns its ID. The
// configurations get AlarmType 0 up to configs - 1, so the default of 3 makes a complete strategy
// and 2 one that lacks its last type. A running manager isn't told, so the tests call this before
// startModels().
qint64 storeStrategy(const QString &name, int configs = 3)
{
    const qint64 id =
        insert(QStringLiteral("INSERT INTO TAlarmConfigStrategy(Name) VALUES(?)"), {name});
    for (int type = 0; type < configs; ++type)
        exec(QStringLiteral("INSERT INTO TAlarmConfig(StrategyID, TriggerCapture, TriggerRecord, "
                            "TriggerRecordTime, TriggerPopup, TriggerPopupTime, TriggerSound, "
                            "SoundFilePath, CapturePicCount, AlarmType) "
                            "VALUES(?, 0, 0, 1, 0, 1, 0, '', 0, ?)"),
             {id, type});
    return id;
}

// Renders a strategy's configurations as one string, columns joined by '|' and rows by ';', in
// order of insertion. The column order here is what the literals in the tests rely on:
// "1|0|0|1|1|9|0||0" is type 1 with the popup on for a time of 9, no sound and an empty sound
// path.
QString configRows(qint64 strategyId)
{
    return rows(QStringLiteral("SELECT AlarmType, TriggerCapture, TriggerRecord, TriggerRecordTime, "
                               "TriggerPopup, TriggerPopupTime, TriggerSound, SoundFilePath, "
                               "CapturePicCount FROM TAlarmConfig WHERE StrategyID = ? ORDER BY ID"),
                {strategyId});
}

// Makes SQLite refuse the statement described by when, for example "BEFORE INSERT ON
// TAlarmConfig". ABORT undoes only the failing statement and leaves an open transaction standing,
// so earlier writes vanish only if the code under test rolls back. The trigger has one fixed name,
// so it must be dropped before another can be set.
void refuseWith(const QString &when)
{
    exec(QStringLiteral("CREATE TRIGGER Injected ") + when +
         QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END"));
}

// What configRows() gives for an untouched strategy: types 0, 1 and 2, everything off, both times
// at 1. storeStrategy() writes these same values by hand, and the manager must arrive at them by
// itself.
const QString DefaultRows = QStringLiteral("0|0|0|1|0|1|0||0;1|0|0|1|0|1|0||0;2|0|0|1|0|1|0||0");
} // namespace

// Qt Test runs the slots in the order declared here, with init() and cleanup() around each data
// row as well. Every test starts from reset data, stores its rows first and then calls
// startModels() if it needs the manager.
class TestAlarmConfigData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setUp(); }
    void init();
    void cleanup();

    void textsRoundTrip_data();
    void textsRoundTrip();
    void updateOfAMissingRowChangesNothing();
    void deletingAStrategyTakesItsRowsAlong();
    void aDeletedStrategysIdNeverReturns();

    void emptyDatabaseGivesStrategyZero();
    void configsOfRowsOutOfRangeAreEmpty_data();
    void configsOfRowsOutOfRangeAreEmpty();
    void removedRecordsStayUsable();
    void aRefusedConfigurationLeavesNothing_data();
    void aRefusedConfigurationLeavesNothing();
    void storedAssignmentsReachTheTreeAtStart();
    void handEditedRowsLoadWithoutHarm();
    void saveLandsWholeOrNotAtAll();
    void soundMaskFollowsTheRealDevice();
    void missingTablesLeaveTheManagerEmpty();
};

void TestAlarmConfigData::init()
{
    // A failing check returns from its test at once and skips the drop at the end. A trigger left
    // behind would refuse inserts of the tests that follow.
    exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
    reset();
    login(LUUser::SuperUser);
    prompt().answer = nullptr;
}

void TestAlarmConfigData::cleanup()
{
    exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
    reset();
}

// --- Tables ----------------------------------------------------------------

void TestAlarmConfigData::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    // The quote and the DROP TABLE would break out of a statement put together from text; with
    // bound values they are stored as plain characters.
    QTest::newRow("quotes") << QStringLiteral("it's \"on\"'; DROP TABLE TAlarmConfig; --");
    QTest::newRow("non-ASCII") << QStringLiteral("Überwachung 監視 ✓");
    // A null QString compares equal to an empty one, so this row passes whichever of the two the
    // table gives back.
    QTest::newRow("empty") << QString();
}

void TestAlarmConfigData::textsRoundTrip()
{
    QFETCH(QString, text);
    LUAlarmConfigStrategy strategy;
    strategy.Name = text;
    QVERIFY(AlarmConfigStrategyTable().insert(&strategy));
    // insert() has written the new row's ID into the strategy, and the configuration needs it to
    // name an existing strategy.
    LUAlarmConfig config(strategy.ID);
    config.AlarmType = LUAlarmConfig::VideoLoss;
    config.SoundFilePath = text;
    config.CapturePicCount = 7;
    config.TriggerRecordTime = 12;
    config.TriggerSound = true;
    QVERIFY(AlarmConfigTable().insert(&config));
    QVERIFY(config.ID > 0);

    const QList<LUAlarmConfigStrategy *> strategies = AlarmConfigStrategyTable().selectAll();
    const QList<LUAlarmConfig *> configs = AlarmConfigTable().selectAll();
    // selectAll() hands over records that the caller must delete. The guard does so even when one
    // of the checks below fails and leaves the function early.
    const auto release = qScopeGuard([&] {
        qDeleteAll(strategies);
        qDeleteAll(configs);
    });
    QCOMPARE(strategies.size(), 1);
    QCOMPARE(strategies.first()->ID, strategy.ID);
    QCOMPARE(strategies.first()->Name, text);
    QCOMPARE(configs.size(), 1);
    const LUAlarmConfig *loaded = configs.first();
    QCOMPARE(loaded->ID, config.ID);
    QCOMPARE(loaded->StrategyID, strategy.ID);
    QCOMPARE(loaded->AlarmType, int(LUAlarmConfig::VideoLoss));
    QCOMPARE(loaded->SoundFilePath, text);
    QCOMPARE(loaded->CapturePicCount, 7);
    QCOMPARE(loaded->TriggerRecordTime, 12);
    QVERIFY(loaded->TriggerSound);
    QVERIFY(!loaded->TriggerCapture);
}

// An update finds its row by strategy and alarm type, not by the configuration's own ID. When no
// row matches it still reports success, but it must not insert one.
void TestAlarmConfigData::updateOfAMissingRowChangesNothing()
{
    const qint64 id = storeStrategy(QStringLiteral("s"));
    const QString before = snapshot(installClientDatabase());
    // The first pair names a strategy that doesn't exist; the second names the stored strategy
    // with type 3, one past the types 0 to 2 it has.
    for (const auto &[strategy, type] : {std::pair<qint64, int>{id + 1, 0}, {id, 3}}) {
        LUAlarmConfig config(strategy);
        config.AlarmType = type;
        config.TriggerSound = true;
        QVERIFY(AlarmConfigTable().update(&config));
    }
    QCOMPARE(snapshot(installClientDatabase()), before);

    // The ID of this configuration is never set, yet the row of type 1 changes, and its neighbours
    // 0 and 2 keep their values.
    LUAlarmConfig config(id);
    config.AlarmType = LUAlarmConfig::IoInput;
    config.TriggerPopup = true;
    config.TriggerPopupTime = 9;
    QVERIFY(AlarmConfigTable().update(&config));
    QCOMPARE(configRows(id), QStringLiteral("0|0|0|1|0|1|0||0;1|0|0|1|1|9|0||0;2|0|0|1|0|1|0||0"));
}

// Removing a strategy must clear both tables that refer to it, the configurations and the channel
// assignments, and leave the rows of the other strategy alone.
void TestAlarmConfigData::deletingAStrategyTakesItsRowsAlong()
{
    const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9000, 2);
    const qint64 node =
        addGroupDevice(addGroup(QStringLiteral("G"), 0), device, QStringLiteral("D"), 0);
    const qint64 first = addChannel(node, QStringLiteral("c1"), 0, 0);
    const qint64 second = addChannel(node, QStringLiteral("c2"), 1, 1);
    const qint64 gone = storeStrategy(QStringLiteral("gone"));
    const qint64 kept = storeStrategy(QStringLiteral("kept"));
    exec(QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) VALUES(?, ?), "
                        "(?, ?)"),
         {first, gone, second, kept});

    // The ID alone is enough for remove(); the name stays empty.
    LUAlarmConfigStrategy strategy;
    strategy.ID = gone;
    QVERIFY(AlarmConfigStrategyTable().remove(&strategy));
    QCOMPARE(rows(QStringLiteral("SELECT DISTINCT StrategyID FROM TAlarmConfig")),
             QString::number(kept));
    QCOMPARE(rows(QStringLiteral("SELECT ChannelID, StrategyID FROM TChannelAlarmStrategy")),
             QStringLiteral("%1|%2").arg(second).arg(kept));
    // A row that names no strategy is refused.
    QVERIFY(!AlarmConfigTable().insert(std::make_unique<LUAlarmConfig>(gone).get()));
}

// SQLite gives a plain integer key the highest ID in use plus one, so deleting the only strategy
// would hand its ID to the next. Anything still holding the old ID would then mean the wrong
// strategy.
void TestAlarmConfigData::aDeletedStrategysIdNeverReturns()
{
    LUAlarmConfigStrategy first;
    QVERIFY(AlarmConfigStrategyTable().insert(&first));
    QVERIFY(AlarmConfigStrategyTable().remove(&first));
    LUAlarmConfigStrategy second;
    QVERIFY(AlarmConfigStrategyTable().insert(&second));
    QVERIFY(second.ID > first.ID);
}

// --- Manager ---------------------------------------------------------------

void TestAlarmConfigData::emptyDatabaseGivesStrategyZero()
{
    // The manager reads the tables as it starts, here with nothing in them. Strategy 0 comes only
    // with fillStrategyList(), which stores it and returns the names.
    startModels();
    QVERIFY(manager()->tablesPresent());
    QVERIFY(manager()->strategies().isEmpty());
    QCOMPARE(manager()->fillStrategyList(), QStringList{languageText(862).arg(0)});
    QCOMPARE(manager()->strategies().size(), 1);
    const qint64 id = manager()->strategies().first()->ID;
    QCOMPARE(configRows(id), DefaultRows);
    const QList<LUAlarmConfig *> configs = manager()->strategyConfigs(0);
    QCOMPARE(configs.size(), 3);
    for (int type = 0; type < 3; ++type) {
        QCOMPARE(configs[type]->AlarmType, type);
        QCOMPARE(configs[type]->StrategyID, id);
    }
    // A second fill finds it.
    QCOMPARE(manager()->fillStrategyList().size(), 1);
    QVERIFY(takeToasts().isEmpty());
}

void TestAlarmConfigData::configsOfRowsOutOfRangeAreEmpty_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("-1") << -1;
    // Two strategies are stored, so rows 0 and 1 exist and 2 is the first one past the end.
    QTest::newRow("count") << 2;
}

void TestAlarmConfigData::configsOfRowsOutOfRangeAreEmpty()
{
    QFETCH(int, row);
    storeStrategy(QStringLiteral("a"));
    storeStrategy(QStringLiteral("b"));
    startModels();
    QCOMPARE(manager()->strategies().size(), 2);
    QVERIFY(manager()->strategyConfigs(row).isEmpty());
    QVERIFY(!manager()->removeStrategy(row));
    // One message for two calls: removeStrategy() reports the bad row, while strategyConfigs()
    // just returns an empty list.
    QCOMPARE(takeToasts(), QStringList{languageText(432)});
    QCOMPARE(manager()->strategies().size(), 2);
}

void TestAlarmConfigData::removedRecordsStayUsable()
{
    const qint64 gone = storeStrategy(QStringLiteral("gone"));
    storeStrategy(QStringLiteral("kept"));
    startModels();
    // These are the manager's own records, not copies. Removal takes them out of its lists, but
    // must not delete them while someone such as an open editor could still hold the pointers.
    const QList<LUAlarmConfig *> held = manager()->strategyConfigs(0);
    QCOMPARE(held.size(), 3);
    QVERIFY(manager()->removeStrategy(0));
    QCOMPARE(manager()->strategies().size(), 1);
    // Six configurations were loaded, three for each strategy; those of the kept one remain.
    QCOMPARE(manager()->configs().size(), 3);
    QVERIFY(!manager()->findStrategy(gone));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TAlarmConfig WHERE StrategyID = ?"), {gone})
                 .toInt(),
             0);
    // The holder reads and writes its records as before.
    for (LUAlarmConfig *config : held) {
        QCOMPARE(config->StrategyID, gone);
        config->TriggerSound = true;
    }
    QCOMPARE(held[1]->AlarmType, 1);
}

void TestAlarmConfigData::aRefusedConfigurationLeavesNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("message");
    // Refused at the first write, before anything is stored.
    QTest::newRow("the strategy")
        << QStringLiteral("BEFORE INSERT ON TAlarmConfigStrategy") << 431;
    // Refused at the last write, when the strategy and its configurations 0 and 1 are already in
    // the tables. Only a rollback of the whole transaction takes them out again.
    QTest::newRow("the third configuration")
        << QStringLiteral("BEFORE INSERT ON TAlarmConfig WHEN NEW.AlarmType = 2") << 434;
}

void TestAlarmConfigData::aRefusedConfigurationLeavesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(int, message);
    startModels();
    refuseWith(trigger);
    QVERIFY(!manager()->addStrategy(QStringLiteral("refused")));
    QCOMPARE(takeToasts(), QStringList{languageText(message)});
    // The sum is 0 only if both tables are empty, so a strategy left without configurations would
    // show as well.
    QCOMPARE(value(QStringLiteral("SELECT (SELECT COUNT(*) FROM TAlarmConfigStrategy) + "
                                  "(SELECT COUNT(*) FROM TAlarmConfig)"))
                 .toInt(),
             0);
    QVERIFY(manager()->strategies().isEmpty());
    QVERIFY(manager()->configs().isEmpty());
    // Strategy 0 is made the same way: the empty list stays empty.
    QVERIFY(manager()->fillStrategyList().isEmpty());
    QCOMPARE(takeToasts(), QStringList{languageText(message)});

    // With the trigger gone the same manager must be able to store again, and the new strategy
    // gets its full set of three rows.
    exec(QStringLiteral("DROP TRIGGER Injected"));
    LUAlarmConfigStrategy *made = manager()->addStrategy(QStringLiteral("next"));
    QVERIFY(made);
    QCOMPARE(configRows(made->ID), DefaultRows);
}

void TestAlarmConfigData::storedAssignmentsReachTheTreeAtStart()
{
    const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9, 2);
    const qint64 node =
        addGroupDevice(addGroup(QStringLiteral("G"), 0), device, QStringLiteral("D"), 0);
    const qint64 first = addChannel(node, QStringLiteral("c1"), 0, 0);
    addChannel(node, QStringLiteral("c2"), 1, 1);
    const qint64 id = storeStrategy(QStringLiteral("s"));
    exec(QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) VALUES(?, ?)"),
         {first, id});
    // Nobody logs in to the device: the manager alone brings the row.
    startModels();
    const auto *one = qobject_cast<LUGroupChannel *>(
        Service::getGroupsModel()->itemFromIndex(indexOf({"G", "D", "c1"})));
    const auto *two = qobject_cast<LUGroupChannel *>(
        Service::getGroupsModel()->itemFromIndex(indexOf({"G", "D", "c2"})));
    QVERIFY(one && two);
    QCOMPARE(one->alarmStrategyID, id);
    // -1 marks a channel without a strategy; c2 has no row in TChannelAlarmStrategy.
    QCOMPARE(two->alarmStrategyID, qint64(-1));
    QCOMPARE(manager()->channelConfigs(one).size(), 3);
    QVERIFY(manager()->channelConfigs(two).isEmpty());
    QVERIFY(manager()->channelConfigs(nullptr).isEmpty());
    // The end of the run keeps the row.
    stopModels();
    QCOMPARE(rows(QStringLiteral("SELECT ChannelID, StrategyID FROM TChannelAlarmStrategy")),
             QStringLiteral("%1|%2").arg(first).arg(id));
}

// The tables hold two, three and one configurations for "lacking", "whole" and the unknown
// strategy 999. Records must be matched by StrategyID: counting off three for each strategy would
// give "lacking" a row that belongs to "whole".
void TestAlarmConfigData::handEditedRowsLoadWithoutHarm()
{
    const qint64 lacking = storeStrategy(QStringLiteral("lacking"), 2);
    const qint64 whole = storeStrategy(QStringLiteral("whole"));
    // Configurations whose strategy is gone, left by a hand edit.
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    exec(QStringLiteral("INSERT INTO TAlarmConfig(StrategyID, AlarmType) VALUES(999, 0)"));
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    startModels();
    // The stray configuration doesn't bring a strategy 999 into the list.
    QCOMPARE(manager()->strategies().size(), 2);
    QCOMPARE(manager()->strategyConfigs(0).size(), 2);
    QCOMPARE(manager()->strategyConfigs(1).size(), 3);
    QCOMPARE(manager()->strategies().at(0)->ID, lacking);
    QCOMPARE(manager()->strategies().at(1)->ID, whole);
    // Removing the incomplete one takes it out all the same.
    QVERIFY(manager()->removeStrategy(0));
    QCOMPARE(manager()->strategies().size(), 1);
}

// A save touches three places: the tables, the records in memory and the sound mask of the device.
// The records and the mask may change only once the tables have taken everything.
void TestAlarmConfigData::saveLandsWholeOrNotAtAll()
{
    const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9, 4);
    const qint64 node =
        addGroupDevice(addGroup(QStringLiteral("G"), 0), device, QStringLiteral("D"), 0);
    addChannel(node, QStringLiteral("c1"), 1, 0);
    const qint64 id = storeStrategy(QStringLiteral("s"));
    startModels();
    LUGroupsModel *groups = Service::getGroupsModel();
    groups->setAlarmStrategy(id);
    // 2 is Qt::Checked. Checking the group assigns the strategy chosen above to the channel below
    // it and stores that row, so this has to happen before the trigger starts refusing such
    // inserts.
    QVERIFY(groups->setData(indexOf({"G"}), 2, LUGroupsModel::AlarmStrategyCheckRole));
    LUDevice *real = Service::getDevicesModel()->devices().first();

    const QList<LUAlarmConfig *> records = manager()->strategyConfigs(0);
    // The edited copies are owned here, and values only points at them. Each value stands at the
    // same index as the record it is meant for.
    std::vector<std::unique_ptr<LUAlarmConfig>> edited;
    QList<const LUAlarmConfig *> values;
    for (const LUAlarmConfig *record : records) {
        edited.push_back(std::make_unique<LUAlarmConfig>());
        edited.back()->copyValuesFrom(*record);
        edited.back()->TriggerSound = true;
        edited.back()->TriggerRecordTime = 4;
        values.append(edited.back().get());
    }
    const QString before = configRows(id);

    // The refusal strikes the assignments rather than the configurations, so the save must also
    // take back what it did to TAlarmConfig. The one assignment stored earlier has to survive too.
    refuseWith(QStringLiteral("BEFORE INSERT ON TChannelAlarmStrategy"));
    QVERIFY(!manager()->saveConfigs(records, values));
    QCOMPARE(configRows(id), before);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy")).toInt(), 1);
    for (const LUAlarmConfig *record : records) {
        QVERIFY(!record->TriggerSound);
        QCOMPARE(record->TriggerRecordTime, 1);
    }
    QCOMPARE(real->alarmBits(1), 0);

    exec(QStringLiteral("DROP TRIGGER Injected"));
    QVERIFY(manager()->saveConfigs(records, values));
    QCOMPARE(configRows(id), QStringLiteral("0|0|0|4|0|1|1||0;1|0|0|4|0|1|1||0;2|0|0|4|0|1|1||0"));
    QVERIFY(records[0]->TriggerSound);
    // 7 is 1 + 2 + 4, one bit for each of the three alarm types, all of which now have sound.
    QCOMPARE(real->alarmBits(1), 7);
}

// Sound bits belong to the device that really delivers the alarm. A virtual device only borrows
// channels, so its channel must be traced back to the DVR and to the number it has there.
void TestAlarmConfigData::soundMaskFollowsTheRealDevice()
{
    // Channel 1 of the virtual device is the DVR's channel 5; in the group
    // it stands at position 0.
    const qint64 dvr = addDevice(QStringLiteral("DVR"), QStringLiteral("127.0.0.1"), 9, 8);
    const qint64 virt = addDevice(QStringLiteral("V"), QString(), 0, 1, true);
    const qint64 borrowed = addVirtualChannel(virt, dvr, 5, 0);
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    addChannel(addGroupDevice(group, virt, QStringLiteral("V"), 0), QStringLiteral("v1"), 0, 0,
               borrowed);
    addChannel(addGroupDevice(group, dvr, QStringLiteral("DVR"), 1), QStringLiteral("d3"), 3, 0);
    const qint64 id = storeStrategy(QStringLiteral("s"));
    startModels();
    LUGroupsModel *groups = Service::getGroupsModel();
    groups->setAlarmStrategy(id);
    QVERIFY(groups->setData(indexOf({"G"}), 2, LUGroupsModel::AlarmStrategyCheckRole));

    LUDevice *real = nullptr;
    // The virtual device is in this list as well, so the DVR is picked by name.
    for (LUDevice *device : Service::getDevicesModel()->devices())
        real = device->Name == QLatin1String("DVR") ? device : real;
    QVERIFY(real);
    // These configurations are built on the spot and aren't the manager's records.
    // applySoundMask() goes by their strategy, type and sound flag.
    LUAlarmConfig motion(id);
    motion.AlarmType = LUAlarmConfig::Motion;
    motion.TriggerSound = true;
    LUAlarmConfig input(id);
    input.AlarmType = LUAlarmConfig::IoInput;
    input.TriggerSound = true;
    LUAlarmConfigModelMng::applySoundMask(&motion);
    LUAlarmConfigModelMng::applySoundMask(&input);
    // Motion sets bit 1 and the input sets bit 4, together 5. The bit isn't 1 shifted by the type,
    // since IoInput is stored as type 1, which would give 2.
    QCOMPARE(real->alarmBits(5), 1 | 4);
    QCOMPARE(real->alarmBits(3), 1 | 4);
    // Channel 0 would carry bits if the number within the virtual device or the position in the
    // group had been used instead of 5.
    QCOMPARE(real->alarmBits(0), 0);
    motion.TriggerSound = false;
    LUAlarmConfigModelMng::applySoundMask(&motion);
    // Switching motion off clears its own bit only: 5 becomes 4, and the input still sounds.
    QCOMPARE(real->alarmBits(5), 4);

    // Deleting the strategy silences its channels.
    groups->removeAlarmStrategy(id);
    QCOMPARE(real->alarmBits(5), 0);
    QCOMPARE(real->alarmBits(3), 0);
}

void TestAlarmConfigData::missingTablesLeaveTheManagerEmpty()
{
    // One missing table is enough to stop the manager: TAlarmConfigStrategy is still there, yet
    // nothing may be written to it.
    exec(QStringLiteral("ALTER TABLE TAlarmConfig RENAME TO TAlarmConfigAside"));
    // Later tests need the table, so its name comes back even if a check fails here.
    const auto restore = qScopeGuard(
        [] { exec(QStringLiteral("ALTER TABLE TAlarmConfigAside RENAME TO TAlarmConfig")); });
    startModels();
    QVERIFY(!manager()->tablesPresent());
    QVERIFY(manager()->fillStrategyList().isEmpty());
    QVERIFY(manager()->strategies().isEmpty());
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TAlarmConfigStrategy")).toInt(), 0);
    // Stops the models while the table is still aside; the guard restores it only when the
    // function ends.
    stopModels();
}

OCELLUS_TEST_MAIN_GUI(TestAlarmConfigData)
#include "tst_alarmconfigdata.moc"
