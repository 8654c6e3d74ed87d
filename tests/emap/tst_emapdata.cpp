// The map records over a real database: what the tables store and read
// back, what deleting a map or a channel takes with it, the maps model's
// channel index, the visit history and the thumbnails' flow layout.
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "emap/emapobjecttable.h"
#include "emap/emaptable.h"
#include "emap/luemap.h"
#include "emap/luemapforwordandbackup.h"
#include "emap/luemapobject.h"
#include "emap/luemapsmodel.h"
#include "emap/luflowlayout.h"

#include <QApplication>
#include <QScopeGuard>
#include <QWidget>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {
// An id of 0 leaves the ID to the database; a positive one is written as given, for tests that
// name their maps by fixed numbers. The return value serves callers as the new row's ID.
qint64 addEmapRow(const QString &name, qint64 id = 0)
{
    if (id > 0)
        return insert(QStringLiteral("INSERT INTO TEmap(ID, Name, Path) VALUES(?, ?, ?)"),
                      {id, name, QStringLiteral("/nowhere/") + name});
    return insert(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES(?, ?)"),
                  {name, QStringLiteral("/nowhere/") + name});
}

// Writes a row of Type 0 straight into the table, past EmapObjectTable, so that reading is tested
// apart from writing. LinkMapID is left unset.
qint64 addHotSpot(qint64 mapId, qint64 channelId)
{
    return insert(
        QStringLiteral("INSERT INTO TEmapObject(CoordinateX, CoordinateY, Type, EmapID, "
                       "ChannelID, Name, ColorName) VALUES(1, 2, 0, ?, ?, 'spot', 'red')"),
        {mapId, channelId});
}

// The counterpart with Type 1: LinkMapID is filled and ChannelID left unset, which allChannelIds()
// reports as 0.
qint64 addRegion(qint64 mapId, qint64 linkId)
{
    return insert(
        QStringLiteral("INSERT INTO TEmapObject(CoordinateX, CoordinateY, Type, EmapID, "
                       "LinkMapID, Name, ColorName) VALUES(3, 4, 1, ?, ?, 'way', 'green')"),
        {mapId, linkId});
}

// Gives the names of the maps, not their IDs, in list order, so a comparison with "a,b" checks the
// order as well as the content.
QString ids(const QList<LUEmap *> &maps)
{
    QStringList names;
    for (const LUEmap *map : maps)
        names << map->Name;
    return names.join(QLatin1Char(','));
}

QString joined(const QList<int> &values)
{
    QStringList texts;
    for (int v : values)
        texts << QString::number(v);
    return texts.join(QLatin1Char(','));
}
} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its data, so
// every row starts with empty map tables and the same three channels. Tests that need the shared
// models put their rows in first and then call startModels(), because a maps model reads the table
// when it is built; others build a LUEMapsModel of their own on the stack.
class TestEmapData : public QObject
{
    Q_OBJECT

private:
    // Database IDs of the channels C1, C2 and C3, assigned afresh by init(). Data functions run
    // before init(), so they can't use these values.
    qint64 m_channels[3] = {};

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void viewIsStoredWithSixDigits_data();
    void viewIsStoredWithSixDigits();
    void textsRoundTripAsTyped_data();
    void textsRoundTripAsTyped();
    void objectRowsReadByType_data();
    void objectRowsReadByType();
    void objectOfUnknownTypeIsNotWritten();
    void allChannelIdsHasOneEntryPerRow();
    void linkableMapsLeaveOutSelfAndLinked();
    void deletingMapTakesItsObjectsAndRegionsLeadingToIt();
    void deletingChannelTakesItsHotSpots();
    void databaseWithoutTablesGivesEmptyAnswers();

    void modelLoadsMapsAndFlagsChannels();
    void removeChannelMap_data();
    void removeChannelMap();
    void releaseMap_data();
    void releaseMap();
    void modelAnswersExistenceAndNames();
    void refusedInsertLeavesMapWithCaller();
    void updateCopiesIntoModelMap();

    void history_data();
    void history();

    void flowLayout_data();
    void flowLayout();
    void flowLayoutTakeAtOutOfRange();
};

void TestEmapData::initTestCase()
{
    setUp();
}

// Builds the tree G / D / C1, C2, C3, the path by which modelLoadsMapsAndFlagsChannels() looks its
// channels up. No models are started here; that is left to the tests that want them.
void TestEmapData::init()
{
    reset();
    // Emptying the table for each data row also lets history() insert the same fixed IDs 5, 7 and
    // 9 every time without a clash.
    exec(QStringLiteral("DELETE FROM TEmap"));
    exec(QStringLiteral("DELETE FROM TEmapObject"));
    const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 1, 3);
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    const qint64 node = addGroupDevice(group, device, QStringLiteral("D"), 0);
    for (int i = 0; i < 3; ++i)
        m_channels[i] = addChannel(node, QStringLiteral("C%1").arg(i + 1), i, i);
    login(0);
}

// Runs after a failed test too. A trigger left behind by a test that stopped half way would
// otherwise refuse the inserts or updates of the tests after it; IF EXISTS covers the tests that
// made none.
void TestEmapData::cleanup()
{
    stopModels();
    exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
}

// Six significant digits are meant, not six decimals: 123.4567 loses its last digit and becomes
// 123.457, 1234567 is rounded to 1234570, and the leading zeros of 0.000123456789 don't count.
void TestEmapData::viewIsStoredWithSixDigits_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("stored");
    QTest::newRow("four decimals") << 123.4567 << 123.457;
    QTest::newRow("small") << 0.000123456789 << 0.000123457;
    QTest::newRow("large") << 1234567.0 << 1234570.0;
    QTest::newRow("negative") << -98.76543 << -98.7654;
    QTest::newRow("whole") << 210.0 << 210.0;
}

void TestEmapData::viewIsStoredWithSixDigits()
{
    QFETCH(double, given);
    QFETCH(double, stored);
    LUEmap map(QStringLiteral("m"), QStringLiteral("/p"));
    // The insert has to come first: it gives the map the ID by which updateMap() finds the row and
    // which the object below refers to.
    QVERIFY(EmapTable().insertMap(&map));
    map.ZoomRate = given;
    map.CoordinateX = given;
    map.CoordinateY = given;
    map.Width = given;
    map.Height = given;
    QVERIFY(EmapTable().updateMap(&map));
    const QList<LUEmap *> maps = EmapTable().allMaps();
    // The caller owns the records that allMaps() returns. QCOMPARE leaves the function when it
    // fails, so a guard frees them on that path as well.
    auto guard = qScopeGuard([&] { qDeleteAll(maps); });
    QCOMPARE(maps.size(), 1);
    // QCOMPARE on doubles allows a relative difference of about one in 10^12, so an unrounded
    // 123.4567 would not pass for 123.457.
    for (double value : {maps[0]->ZoomRate, maps[0]->CoordinateX, maps[0]->CoordinateY,
                         maps[0]->Width, maps[0]->Height})
        QCOMPARE(value, stored);

    // Object coordinates follow the same rule, but here the rounding is checked on the insert,
    // whereas the map's values went through an update.
    LUEmapObject object;
    object.CoordinateX = given;
    object.CoordinateY = given;
    object.EmapID = map.ID;
    object.ChannelID = m_channels[0];
    QVERIFY(EmapObjectTable().insertObject(&object));
    const QList<LUEmapObject *> objects = EmapObjectTable().objectsOfMap(map.ID);
    auto objectGuard = qScopeGuard([&] { qDeleteAll(objects); });
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects[0]->CoordinateX, stored);
    QCOMPARE(objects[0]->CoordinateY, stored);
}

// The quote and the statement would end the SQL literal early if the text were pasted into the
// statement; they come back unchanged only when the text is handled as a value. The non-ascii row
// checks the encoding in both directions.
void TestEmapData::textsRoundTripAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << QStringLiteral("O'Brien's hall");
    QTest::newRow("statement") << QStringLiteral("x'); DROP TABLE TEmap; --");
    QTest::newRow("non-ascii") << QStringLiteral("Étage 2 — 倉庫");
    QTest::newRow("empty") << QString();
}

void TestEmapData::textsRoundTripAsTyped()
{
    QFETCH(QString, text);
    LUEmap map(text, QStringLiteral("/maps/") + text);
    QVERIFY(EmapTable().insertMap(&map));
    LUEmapObject region;
    region.Type = LUEmapObject::HotRegion;
    region.EmapID = map.ID;
    // The region leads to its own map, so no second map row is needed and the count of one below
    // holds.
    region.LinkMapID = map.ID;
    region.Name = text;
    region.ColorName = text;
    QVERIFY(EmapObjectTable().insertObject(&region));
    const QList<LUEmap *> maps = EmapTable().allMaps();
    const QList<LUEmapObject *> objects = EmapObjectTable().objectsOfMap(map.ID);
    auto guard = qScopeGuard([&] {
        qDeleteAll(maps);
        qDeleteAll(objects);
    });
    QCOMPARE(maps.size(), 1);
    QCOMPARE(maps[0]->Name, text);
    QCOMPARE(maps[0]->Path, QStringLiteral("/maps/") + text);
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects[0]->Name, text);
    QCOMPARE(objects[0]->ColorName, text);
}

// The channel and link columns are flags, not IDs: 1 means the real ID is expected back, 0 that
// the field reads as 0. The real IDs exist only once init() and the test body have run.
void TestEmapData::objectRowsReadByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("channel");
    QTest::addColumn<qint64>("link");
    QTest::newRow("hot spot keeps its channel") << 0 << qint64(1) << qint64(0);
    QTest::newRow("hot region keeps its link") << 1 << qint64(0) << qint64(1);
    QTest::newRow("unknown type keeps neither") << 7 << qint64(0) << qint64(0);
}

// The type decides which of the two references is read. With both columns filled, a row of type 0
// gives its ChannelID and a LinkMapID of 0, type 1 the reverse, and type 7 gives 0 for both while
// the type itself is kept.
void TestEmapData::objectRowsReadByType()
{
    QFETCH(int, type);
    QFETCH(qint64, channel);
    QFETCH(qint64, link);
    const qint64 map = addEmapRow(QStringLiteral("m"));
    const qint64 other = addEmapRow(QStringLiteral("o"));
    // Both columns filled, as a row of another origin may be.
    insert(QStringLiteral("INSERT INTO TEmapObject(Type, EmapID, ChannelID, LinkMapID, Name) "
                          "VALUES(?, ?, ?, ?, 'x')"),
           {type, map, m_channels[0], other});
    const QList<LUEmapObject *> objects = EmapObjectTable().objectsOfMap(map);
    auto guard = qScopeGuard([&] { qDeleteAll(objects); });
    QCOMPARE(objects.size(), 1);
    QCOMPARE(int(objects[0]->Type), type);
    QCOMPARE(objects[0]->ChannelID, channel ? m_channels[0] : 0);
    QCOMPARE(objects[0]->LinkMapID, link ? other : 0);
}

void TestEmapData::objectOfUnknownTypeIsNotWritten()
{
    LUEmapObject object;
    object.Type = 2;
    // The map exists, so a missing map can't be what makes the insert fail.
    object.EmapID = addEmapRow(QStringLiteral("m"));
    QVERIFY(!EmapObjectTable().insertObject(&object));
    QVERIFY(!EmapObjectTable().updateObject(&object));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TEmapObject")).toInt(), 0);
}

// The list is not reduced to hot spots or to distinct channels: the region adds a 0 of its own.
// Code that uses the list has to expect zeros in it.
void TestEmapData::allChannelIdsHasOneEntryPerRow()
{
    const qint64 map = addEmapRow(QStringLiteral("m"));
    addHotSpot(map, m_channels[1]);
    addRegion(map, map);
    QCOMPARE(EmapObjectTable().allChannelIds(), QList<int>({int(m_channels[1]), 0}));
}

// Of the maps 1 to 4, map 3 can't link to itself and already leads to 2, which leaves 1 and 4.
// Only regions lying on the map asked about count.
void TestEmapData::linkableMapsLeaveOutSelfAndLinked()
{
    for (int id = 1; id <= 4; ++id)
        addEmapRow(QStringLiteral("map%1").arg(id), id);
    addRegion(3, 2);
    // A region on another map leading to 1 does not count for map 3.
    addRegion(4, 1);
    const QList<LUEmap *> maps = EmapTable().linkableMaps(3);
    auto guard = qScopeGuard([&] { qDeleteAll(maps); });
    QCOMPARE(ids(maps), QStringLiteral("map1,map4"));
}

// Four objects cover the cases: a hot spot and a region on the doomed map, a region on the kept
// map leading to the doomed one, and a hot spot on the kept map. Only the last may survive, since
// the other three would refer to a map that is gone.
void TestEmapData::deletingMapTakesItsObjectsAndRegionsLeadingToIt()
{
    const qint64 doomed = addEmapRow(QStringLiteral("doomed"));
    const qint64 kept = addEmapRow(QStringLiteral("kept"));
    addHotSpot(doomed, m_channels[0]);
    addRegion(doomed, kept);
    const qint64 leadsThere = addRegion(kept, doomed);
    const qint64 stays = addHotSpot(kept, m_channels[1]);
    Q_UNUSED(leadsThere)
    LUEmap map;
    // The ID alone identifies the row to delete; the name and path of this record stay empty.
    map.ID = doomed;
    QVERIFY(EmapTable().deleteMap(&map));
    QCOMPARE(rows(QStringLiteral("SELECT ID FROM TEmapObject")), QString::number(stays));
    QCOMPARE(rows(QStringLiteral("SELECT Name FROM TEmap")), QStringLiteral("kept"));
    // A map that is not there is no success.
    QVERIFY(!EmapTable().deleteMap(&map));
}

// The channel is deleted by a plain statement on TGroupChannel with no models running, so the
// database itself has to remove the hot spots. Only the one on C2 is left.
void TestEmapData::deletingChannelTakesItsHotSpots()
{
    const qint64 map = addEmapRow(QStringLiteral("m"));
    addHotSpot(map, m_channels[0]);
    addHotSpot(map, m_channels[1]);
    exec(QStringLiteral("DELETE FROM TGroupChannel WHERE ID = ?"), {m_channels[0]});
    QCOMPARE(EmapObjectTable().allChannelIds(), QList<int>({int(m_channels[1])}));
}

void TestEmapData::databaseWithoutTablesGivesEmptyAnswers()
{
    // With both tables renamed away, each statement on them fails. The reads have to answer with
    // empty lists and the model still has to start.
    exec(QStringLiteral("ALTER TABLE TEmapObject RENAME TO TEmapObjectAway"));
    exec(QStringLiteral("ALTER TABLE TEmap RENAME TO TEmapAway"));
    // The names have to be back before the next init(), which deletes from both tables, and a
    // failed check must not skip that.
    auto restore = qScopeGuard([] {
        exec(QStringLiteral("ALTER TABLE TEmapAway RENAME TO TEmap"));
        exec(QStringLiteral("ALTER TABLE TEmapObjectAway RENAME TO TEmapObject"));
    });
    QVERIFY(EmapTable().allMaps().isEmpty());
    QVERIFY(EmapObjectTable().allChannelIds().isEmpty());
    QVERIFY(EmapObjectTable().mapIdsOfChannel(1).isEmpty());
    startModels();
    LUEMapsModel *model = Service::getEMapsModel();
    QVERIFY(model);
    QVERIFY(model->maps().isEmpty());
    auto *map = new LUEmap(QStringLiteral("m"), QStringLiteral("/p"));
    QVERIFY(!model->addMap(map));
    // A refused addMap() doesn't take the map over, so it is still the test's to free.
    delete map;
    QCOMPARE(takeToasts(), QStringList{languageText(452)});
}

// Channel C1 is on both maps, C2 only on b, and C3 on none. The region from a to b brings no
// channel into the index.
void TestEmapData::modelLoadsMapsAndFlagsChannels()
{
    const qint64 a = addEmapRow(QStringLiteral("a"));
    const qint64 b = addEmapRow(QStringLiteral("b"));
    addHotSpot(a, m_channels[0]);
    addHotSpot(b, m_channels[0]);
    addHotSpot(b, m_channels[1]);
    addRegion(a, b);
    startModels();
    LUEMapsModel *model = Service::getEMapsModel();
    QCOMPARE(ids(model->maps()), QStringLiteral("a,b"));
    QCOMPARE(model->mapsOfChannel(int(m_channels[0])), QList<int>({int(a), int(b)}));
    QCOMPARE(model->mapsOfChannel(int(m_channels[1])), QList<int>({int(b)}));
    QVERIFY(!model->isChannelOnMap(int(m_channels[2])));
    // Looks at the groups model rather than the maps model: starting the models must also have set
    // onEmap on the channel items there. An item that isn't a channel counts as not flagged.
    const auto flagged = [](const QString &name) {
        auto *channel = qobject_cast<LUGroupChannel *>(
            Service::getGroupsModel()->itemFromIndex(indexOf({"G", "D", name})));
        return channel && channel->onEmap;
    };
    QVERIFY(flagged(QStringLiteral("C1")));
    QVERIFY(flagged(QStringLiteral("C2")));
    QVERIFY(!flagged(QStringLiteral("C3")));
}

// Each row puts channel 3 on the listed maps and then removes one. The result is true when the
// channel had no entry or this call took its last map, and false while other maps remain; entry
// tells whether the channel is still in the index.
void TestEmapData::removeChannelMap_data()
{
    QTest::addColumn<QList<int>>("maps");
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<bool>("entry");
    QTest::newRow("two maps, one goes") << QList<int>{5, 7} << 5 << false << QList<int>{7} << true;
    QTest::newRow("last map goes") << QList<int>{7} << 7 << true << QList<int>{} << false;
    QTest::newRow("not in the index") << QList<int>{} << 5 << true << QList<int>{} << false;
    QTest::newRow("other map than the one held")
        << QList<int>{7} << 5 << false << QList<int>{7} << true;
    // A map may be listed twice for a channel that has two hot spots on it. One call removes both:
    // 5, 5, 7 without 5 leaves just 7.
    QTest::newRow("twice on the removed map")
        << QList<int>{5, 5, 7} << 5 << false << QList<int>{7} << true;
    // With -1 the whole entry goes, whatever maps it held, yet the answer is false, so a false
    // result alone doesn't prove that the channel is still on a map.
    QTest::newRow("minus one drops the entry")
        << QList<int>{5, 7} << -1 << false << QList<int>{} << false;
}

void TestEmapData::removeChannelMap()
{
    QFETCH(QList<int>, maps);
    QFETCH(int, removed);
    QFETCH(bool, result);
    QFETCH(QList<int>, left);
    QFETCH(bool, entry);
    // Built without startModels(). init() has emptied TEmap, so the index holds only what the loop
    // adds.
    LUEMapsModel model;
    for (int map : maps)
        model.addChannelMap(3, map);
    QCOMPARE(model.removeChannelMap(3, removed), result);
    QCOMPARE(model.mapsOfChannel(3), left);
    QCOMPARE(model.isChannelOnMap(3), entry);
}

// releaseMap() takes one map away from all channels and returns those left without any. In the
// first row channel 1 had only map 5 and is returned, while channel 2 keeps 7 and is not.
void TestEmapData::releaseMap_data()
{
    QTest::addColumn<QString>("index"); // channel:map,map;...
    QTest::addColumn<int>("map");
    QTest::addColumn<QList<int>>("released");
    QTest::addColumn<QString>("left");
    QTest::newRow("only map") << "1:5;2:5,7" << 5 << QList<int>{1} << "2:7";
    QTest::newRow("two hot spots on the map") << "1:5,5;2:7" << 5 << QList<int>{1} << "2:7";
    // Channels 9 and 2 both lose their only map and come back as 2, 9, whatever order they were
    // added in; channel 4 is untouched.
    QTest::newRow("channels in ascending order") << "9:5;2:5;4:6" << 5 << QList<int>{2, 9} << "4:6";
    QTest::newRow("map nobody holds") << "1:5" << 8 << QList<int>{} << "1:5";
}

void TestEmapData::releaseMap()
{
    QFETCH(QString, index);
    QFETCH(int, map);
    QFETCH(QList<int>, released);
    QFETCH(QString, left);
    LUEMapsModel model;
    QList<int> channels;
    for (const QString &entry : index.split(QLatin1Char(';'))) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        channels << parts[0].toInt();
        for (const QString &m : parts[1].split(QLatin1Char(',')))
            model.addChannelMap(parts[0].toInt(), m.toInt());
    }
    QCOMPARE(model.releaseMap(map), released);
    QStringList rest;
    // The expected text lists channels in ascending order, but the index text may not, as in
    // "9:5;2:5;4:6". Channels without an entry are left out of the result.
    std::sort(channels.begin(), channels.end());
    for (int channel : channels)
        if (model.isChannelOnMap(channel))
            rest << QString::number(channel) + QLatin1Char(':') +
                        joined(model.mapsOfChannel(channel));
    QCOMPARE(rest.join(QLatin1Char(';')), left);
}

void TestEmapData::modelAnswersExistenceAndNames()
{
    LUEMapsModel empty;
    // The ID -1 stands for the grid of maps and exists even when there are no maps. The visit
    // history relies on this to return to the grid.
    QVERIFY(empty.hasMap(-1));
    QVERIFY(!empty.hasMap(1));
    addEmapRow(QStringLiteral("Hall"), 4);
    // Built after the row was added, because the model reads the table in its constructor. Names
    // are compared exactly, so case and a trailing blank make a different name.
    LUEMapsModel model;
    QVERIFY(model.hasMap(4));
    QVERIFY(!model.hasMap(5));
    QVERIFY(model.hasMapName(QStringLiteral("Hall")));
    QVERIFY(!model.hasMapName(QStringLiteral("hall")));
    QVERIFY(!model.hasMapName(QStringLiteral("Hall ")));
}

// A trigger makes the database refuse the insert. The model must then stay empty and report the
// failure, and the same object must be accepted once the trigger is gone.
void TestEmapData::refusedInsertLeavesMapWithCaller()
{
    startModels();
    LUEMapsModel *model = Service::getEMapsModel();
    exec(QStringLiteral("CREATE TRIGGER Injected BEFORE INSERT ON TEmap BEGIN "
                        "SELECT RAISE(ABORT, 'injected'); END"));
    auto map = std::make_unique<LUEmap>(QStringLiteral("m"), QStringLiteral("/p"));
    QVERIFY(!model->addMap(map.get()));
    QVERIFY(model->maps().isEmpty());
    QCOMPARE(takeToasts(), QStringList{languageText(452)});
    exec(QStringLiteral("DROP TRIGGER Injected"));
    QVERIFY(model->addMap(map.get()));
    // Compares pointers: the model keeps the very object it was given, not a copy.
    QCOMPARE(model->maps(), QList<LUEmap *>{map.get()});
    // Takes the map out of the model before the unique_ptr frees it; the model would otherwise
    // hold a dangling pointer when cleanup() stops it.
    model->removeMap(map.get());
}

void TestEmapData::updateCopiesIntoModelMap()
{
    const qint64 id = addEmapRow(QStringLiteral("before"));
    startModels();
    LUEMapsModel *model = Service::getEMapsModel();
    // A copy is edited, so the model's own map can change only through updateMap(), which finds it
    // by ID and copies the values in.
    LUEmap edited(*model->mapById(id));
    edited.Name = QStringLiteral("after");
    edited.CoordinateX = 12.345678;
    QVERIFY(model->updateMap(&edited));
    QCOMPARE(model->mapById(id)->Name, QStringLiteral("after"));
    QCOMPARE(rows(QStringLiteral("SELECT Name, CoordinateX FROM TEmap")),
             QStringLiteral("after|12.3457"));
    // An ID the model doesn't hold is refused. The single toast expected at the end belongs to the
    // refused write, so this case adds none.
    edited.ID = id + 100;
    QVERIFY(!model->updateMap(&edited));
    exec(QStringLiteral("CREATE TRIGGER Injected BEFORE UPDATE ON TEmap BEGIN "
                        "SELECT RAISE(ABORT, 'injected'); END"));
    edited.ID = id;
    edited.Name = QStringLiteral("refused");
    QVERIFY(!model->updateMap(&edited));
    // The database has to accept the change before the model's map takes it; after a refused write
    // the map still carries the last stored name.
    QCOMPARE(model->mapById(id)->Name, QStringLiteral("after"));
    QCOMPARE(takeToasts(), QStringList{languageText(453)});
}

void TestEmapData::history_data()
{
    // Steps: "v5" visit 5, "b" back, "f" forward, "d5" map 5 deleted.
    // Results: the answer of each back and forward, then "|" and the
    // current ID at the end.
    QTest::addColumn<QString>("steps");
    // In the answers -1 is the grid and -2 means there is nowhere to go, in which case the current
    // place stays. First row: from 7, back gives 5, then -1, then -2; forward gives 5, 7 and -2,
    // and 7 remains current.
    QTest::addColumn<QString>("results");
    QTest::newRow("back to the grid and beyond, forward again") << "v5 v7 b b b f f f"
                                                                << "5 -1 -2 5 7 -2 |7";
    QTest::newRow("a visit empties the forward stack") << "v5 v7 b v9 f"
                                                       << "5 -2 |9";
    // Visiting the place already shown still adds an entry, so the first step back leads from the
    // grid to the grid.
    QTest::newRow("grid visited twice") << "v-1 b b"
                                        << "-1 -2 |-1";
    // A deleted map is passed over to the next place that exists.
    QTest::newRow("deleted map on the way back") << "v5 v7 d5 b f"
                                                 << "-1 7 |7";
    // After two steps back the current map is 5 with 7 and 9 ahead. Map 7 is deleted, so one step
    // forward goes straight to 9.
    QTest::newRow("deleted map skipped forward") << "v5 v7 v9 b b d7 f"
                                                 << "7 5 9 |9";
    QTest::newRow("every earlier map deleted") << "v5 v7 v9 d5 d7 b b"
                                               << "-1 -2 |-1";
    QTest::newRow("nothing visited") << "b f"
                                     << "-2 -2 |-1";
}

void TestEmapData::history()
{
    QFETCH(QString, steps);
    QFETCH(QString, results);
    // The rows have to exist before the model is built, because the history asks the model which
    // maps still exist.
    for (int id : {5, 7, 9})
        addEmapRow(QStringLiteral("m%1").arg(id), id);
    LUEMapsModel model;
    LUEmapForwordAndBackup history(&model);
    // Sets the starting place without recording a visit: the row "b f" finds nothing to go back
    // to.
    history.setCurrentId(-1);
    QStringList answers;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step.startsWith(QLatin1Char('v'))) {
            history.visit(step.mid(1).toInt());
        } else if (step.startsWith(QLatin1Char('d'))) {
            LUEmap *map = model.mapById(step.mid(1).toInt());
            // The history isn't told of the removal and has to notice it when it next moves.
            // removeMap() hands the object back, so the test deletes it.
            QVERIFY(model.removeMap(map));
            delete map;
        } else if (step == QLatin1String("b")) {
            answers << QString::number(history.goBack());
        } else {
            answers << QString::number(history.goForward());
        }
    }
    answers << QStringLiteral("|") + QString::number(history.currentId());
    QCOMPARE(answers.join(QLatin1Char(' ')), results);

    // Without a model no earlier place can be confirmed, so both directions answer -2, though a
    // visit still sets the current ID.
    LUEmapForwordAndBackup orphan(nullptr);
    orphan.visit(5);
    QCOMPARE(orphan.goBack(), -2);
    QCOMPARE(orphan.goForward(), -2);
    QCOMPARE(orphan.currentId(), 5);
}

void TestEmapData::flowLayout_data()
{
    // Items as "wxh" sizes; placed as "x,y" each.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("placed");
    QTest::addColumn<int>("height");
    QTest::newRow("empty") << 100 << 0 << ""
                           << "" << 0;
    // Two items of 50 fill 100 of the 101 pixels and the third wraps to y = 10, which gives a
    // height of 20.
    QTest::newRow("touching with spacing 0") << 101 << 0 << "50x10 50x10 50x10"
                                             << "0,0 50,0 0,10" << 20;
    // The gap counts towards the width: 50 + 5 + 50 = 105 is more than 101. The next line starts
    // at 10 + 5 = 15 and the height is 25, with no gap after the last line.
    QTest::newRow("spacing 5 wraps earlier") << 101 << 5 << "50x10 50x10"
                                             << "0,0 0,15" << 25;
    QTest::newRow("over-wide item alone on its line") << 101 << 0 << "30x10 150x10 30x10"
                                                      << "0,0 0,10 0,20" << 30;
    // An item too wide for any line must not wrap when it is the first, or an empty line would
    // stand above it.
    QTest::newRow("first item over-wide stays") << 100 << 0 << "150x10"
                                                << "0,0" << 10;
    // The second item starts at 40 + 4 = 44 and the third would end at 128, so it wraps. Its line
    // lies at 30 + 4 = 34, below the tallest item, and the height is 34 + 20 = 54.
    QTest::newRow("mixed heights: next line below the tallest") << 101 << 4 << "40x10 40x30 40x20"
                                                                << "0,0 44,0 0,34" << 54;
}

void TestEmapData::flowLayout()
{
    QFETCH(int, width);
    QFETCH(int, spacing);
    QFETCH(QString, items);
    QFETCH(QString, placed);
    QFETCH(int, height);
    // Parent of the layout and the widgets, so its destruction frees them all. It is never shown;
    // setGeometry() places the items directly.
    QWidget host;
    auto *layout = new LUFlowlayout(&host, 0, spacing, spacing);
    QList<QWidget *> widgets;
    // Without SkipEmptyParts the empty row would yield one empty part, and size[1] would be out of
    // range.
    for (const QString &item : items.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList size = item.split(QLatin1Char('x'));
        auto *widget = new QWidget(&host);
        widget->setFixedSize(size[0].toInt(), size[1].toInt());
        layout->addWidget(widget);
        widgets << widget;
    }
    // Measured before anything is placed, so the height has to come from the same wrapping that
    // setGeometry() then carries out.
    QCOMPARE(layout->heightForWidth(width), height);
    layout->setGeometry(QRect(0, 0, width, height));
    QStringList at;
    for (QWidget *widget : widgets)
        at << QStringLiteral("%1,%2").arg(widget->x()).arg(widget->y());
    QCOMPARE(at.join(QLatin1Char(' ')), placed);
    QCOMPARE(layout->count(), int(widgets.size()));
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->expandingDirections().toInt(), 0);
}

void TestEmapData::flowLayoutTakeAtOutOfRange()
{
    QWidget host;
    auto *layout = new LUFlowlayout(&host, 7, -1, -1);
    // With no items the size starts from a default QSize, which is -1 by -1, and the margin of 7
    // on both sides adds 14, giving 13 by 13. heightForWidth() starts from 0 and gives 14.
    QCOMPARE(layout->minimumSize(), QSize(-1 + 14, -1 + 14));
    QCOMPARE(layout->heightForWidth(100), 14);
    layout->addWidget(new QWidget(&host));
    // The count is one past the last index. Bad indexes give null and remove nothing, so the one
    // item is still there afterwards.
    QVERIFY(!layout->takeAt(layout->count()));
    QVERIFY(!layout->takeAt(-1));
    QVERIFY(!layout->itemAt(1));
    QCOMPARE(layout->count(), 1);
    // -1 asks the style, which gives a value of its own.
    QVERIFY(layout->horizontalSpacing() >= 0);
    // A layout without a parent has no style to ask, so the -1 comes back as it is.
    QCOMPARE(LUFlowlayout(0, -1, -1).horizontalSpacing(), -1);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
OCELLUS_TEST_MAIN(TestEmapData)
#include "tst_emapdata.moc"
