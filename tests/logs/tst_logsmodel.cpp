/*
 * Queries the log model on a small hand-made database and reads the answers back through the usual
 * Qt model calls. Before each test init() empties the tables, stores users, one channel under a
 * device in a group, three operation entries and two system entries, and makes a super user the
 * current one; cleanup() takes that user away again. A query takes a user, tree node ids, a type
 * index, a time range and a log kind, and replaces the rows the model held. The expected counts
 * rest on those stored entries, so a change in init() reaches the query tests.
 */
#include "support/logtestdb.h"
#include "support/testhome.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/logtypecatalogue.h"
#include "data/lulogsmodel.h"
#include "data/lulogstruct.h"
#include "data/luuser.h"
#include "data/operationlogtable.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class TestLogsModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void headers();
    void operationQueryByChannel();
    void typeIndexPicksTheCatalogueCode_data();
    void typeIndexPicksTheCatalogueCode();
    void systemQueryIgnoresTreeFilters();
    void otherKindEmptiesAndRecordsAreFreed();
    void hoverRowBackground();

private:
    const QDateTime m_from{QDate(2024, 5, 10), QTime(0, 0)};
    const QDateTime m_to{QDate(2024, 5, 10), QTime(23, 59, 59)};
};

void TestLogsModel::initTestCase()
{
    ClientDb::setUp();
}

void TestLogsModel::init()
{
    clearLogTestTables();
    ClientDb::exec("INSERT INTO TUser(ID, Name, Type, ParentUserID) VALUES(1, 'super', 0, NULL),"
                   "(2, 'op', 2, 1)");
    ClientDb::exec("INSERT INTO TDevice(ID, Name) VALUES(1, 'dvr')");
    ClientDb::exec("INSERT INTO TGroup(ID, Name) VALUES(1, 'hall')");
    ClientDb::exec(
        "INSERT INTO TGroupDevice(ID, Name, DeviceID, GroupID) VALUES(10, 'dvr-a', 1, 1)");
    ClientDb::exec("INSERT INTO TGroupChannel(ID, Name, GroupDeviceID) VALUES(100, 'door', 10)");
    // Two entries belong to channel 100 and the third has no group, device or channel, so a query
    // by that channel finds two and one without node ids finds three.
    ClientDb::exec("INSERT INTO TOperationLog(UserID, GroupID, GroupDeviceID, GroupChannelID, "
                   "HappenTime, LogType, Content, Comment) VALUES"
                   "(2, 1, 10, 100, '2024-05-10 08:00:00', 3, '3', ''),"
                   "(2, 1, 10, 100, '2024-05-10 09:00:00', 3, '4', ''),"
                   "(2, NULL, NULL, NULL, '2024-05-10 10:00:00', 16, '0', '')");
    ClientDb::exec(
        "INSERT INTO TSystemLog(UserID, HappenTime, LogType, Content, Comment) VALUES"
        "(2, '2024-05-10 07:00:00', 1, '1', ''), (2, '2024-05-10 18:00:00', 2, '2', '')");
    auto *super = new LUUser;
    super->ID = 1;
    super->Type = LUUser::SuperUser;
    Service::setCurUser(super);
}

void TestLogsModel::cleanup()
{
    Service::setCurUser(nullptr);
}

void TestLogsModel::headers()
{
    LULogsModel model;
    QCOMPARE(model.columnCount(), 7);
    QCOMPARE(model.rowCount(), 0);
    for (int c = 0; c < 7; ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), languageText(518 + c));
    QVERIFY(!model.headerData(7, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
}

void TestLogsModel::operationQueryByChannel()
{
    LULogsModel model;
    model.queryLogs(nullptr, LogNodeIds{1, 10, 100}, 0, m_from, m_to, LogKindOperation);
    QCOMPARE(model.rowCount(), 2);
    const QStringList expected[] = {
        {"1", "2024-05-10 09:00:00", OperationLogTable::typeText(3, 4), "op", "hall", "dvr-a",
         "door"},
        {"2", "2024-05-10 08:00:00", OperationLogTable::typeText(3, 3), "op", "hall", "dvr-a",
         "door"},
    };
    // The newest entry comes first, and column 0 numbers the rows as shown, not as stored. The
    // device column holds dvr-a, the name from TGroupDevice, not dvr from TDevice.
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 7; ++c)
            QCOMPARE(model.data(model.index(row, c)).toString(), expected[row].at(c));
    QVERIFY(!model.data(model.index(0, 7)).isValid());
    // The index carries the record's own pointer, so it must not be used once another query has
    // freed the records.
    QCOMPARE(model.index(1, 0).internalPointer(), model.logAt(1));
}

void TestLogsModel::typeIndexPicksTheCatalogueCode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<int>("rows");
    QTest::newRow("operation, all types") << int(LogKindOperation) << 0 << 3;
    QTest::newRow("operation, live view (code 3)") << int(LogKindOperation) << 3 << 2;
    // List index and stored code part ways along the list: index 3 selects code 3, but index 15
    // selects code 16, so one cannot stand in for the other.
    QTest::newRow("operation, users (code 16)") << int(LogKindOperation) << 15 << 1;
    QTest::newRow("operation, a type without rows") << int(LogKindOperation) << 1 << 0;
    QTest::newRow("system, all types") << int(LogKindSystem) << 0 << 2;
    QTest::newRow("system, log-out") << int(LogKindSystem) << 2 << 1;
    QTest::newRow("alarm, all types") << int(LogKindAlarm) << 0 << 0;
    // An index outside the list matches nothing; falling back to all types would give two rows.
    QTest::newRow("an index outside the list") << int(LogKindSystem) << 9 << 0;
}

void TestLogsModel::typeIndexPicksTheCatalogueCode()
{
    QFETCH(int, kind);
    QFETCH(int, typeIndex);
    QFETCH(int, rows);
    LULogsModel model;
    model.queryLogs(nullptr, LogNodeIds(), typeIndex, m_from, m_to, kind);
    QCOMPARE(model.rowCount(), rows);
}

void TestLogsModel::systemQueryIgnoresTreeFilters()
{
    LULogsModel model;
    LUUser op;
    op.ID = 2;
    // The system entries are stored without group, device or channel, so applying these node ids
    // would leave no rows. Both entries belong to user 2, the user asked for.
    model.queryLogs(&op, LogNodeIds{1, 10, 100}, 0, m_from, m_to, LogKindSystem);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0, 2)).toString(), languageText(1663));
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("op"));
    for (int c = 4; c < 7; ++c)
        QCOMPARE(model.data(model.index(0, c)).toString(), QString());
}

void TestLogsModel::otherKindEmptiesAndRecordsAreFreed()
{
    LULogsModel model;
    model.queryLogs(nullptr, LogNodeIds(), 0, m_from, m_to, LogKindOperation);
    // QPointer turns null when the record is destroyed, which lets the test see the freeing
    // without touching dead memory.
    QPointer<LULogStruct> first = model.logAt(0);
    QVERIFY(first);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.queryLogs(nullptr, LogNodeIds(), 0, m_from, m_to, LogKindSystem);
    QCOMPARE(reset.count(), 1);
    QVERIFY(!first);
    QCOMPARE(model.rowCount(), 2);
    // Kind 3 yields no rows, and the two from the system query must not linger.
    model.queryLogs(nullptr, LogNodeIds(), 0, m_from, m_to, 3);
    QCOMPARE(model.rowCount(), 0);
    // Records of a backup file are taken over.
    auto *backup = new LULogStruct;
    backup->happenTime = QStringLiteral("2020-01-01 00:00:00");
    QPointer<LULogStruct> held = backup;
    // The model owns the record from here on: setting an empty list deletes it, so the caller must
    // not.
    model.setLogs({backup});
    QCOMPARE(model.data(model.index(0, 1)).toString(), backup->happenTime);
    model.setLogs({});
    QVERIFY(!held);
}

void TestLogsModel::hoverRowBackground()
{
    LULogsModel model;
    model.queryLogs(nullptr, LogNodeIds(), 0, m_from, m_to, LogKindOperation);
    // Setting the field is enough for data() to answer differently; no view is involved that would
    // have to repaint.
    model.hoverRow = 1;
    for (int c = 0; c < 7; ++c) {
        const QVariant brush = model.data(model.index(1, c), Qt::BackgroundRole);
        QCOMPARE(brush.value<QBrush>().color(), QColor(251, 251, 194, 255));
        QCOMPARE(brush.value<QBrush>().style(), Qt::SolidPattern);
        QVERIFY(!model.data(model.index(0, c), Qt::BackgroundRole).isValid());
    }
    QVERIFY(!model.data(model.index(1, 1), Qt::ToolTipRole).isValid());
}

OCELLUS_TEST_MAIN_GUI(TestLogsModel)
#include "tst_logsmodel.moc"
