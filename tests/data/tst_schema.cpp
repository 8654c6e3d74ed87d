/*
 * Checks the schema of the SQLite template database: its column lists and key columns, the rights
 * rows its triggers add, and what a delete takes with it. Qt Test feeds each test function from
 * the _data function of the same name, one run per data row, and each run starts from its own copy
 * made in init(). exec() changes that copy and rows() reads it back as text, so the checks are
 * string comparisons that depend on column and row order.
 */
#include "support/testhome.h"

#include "support/dbfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, not just once per test function, so
    // no row sees what another one inserted.
    void init();
    void cleanup();
    void coreTables_data();
    void coreTables();
    void triggersGiveAdministratorsFullRights_data();
    void triggersGiveAdministratorsFullRights();
    void deletesCascade_data();
    void deletesCascade();

private:
    // Takes the list by value because it puts a statement of its own in front. A failing statement
    // fails the test, but QCOMPARE only leaves exec() itself: the calling test function carries
    // on.
    void exec(QStringList statements);
    // The text has '|' between columns, ';' between rows and NULL for a null value; no rows give
    // an empty string.
    QString rows(const QString &sql) const { return queryRows(m_path, sql); }

    // Owns the directory that holds the copy; destroying it removes the directory with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies inside m_dir, so it is of use only between init() and cleanup().
    QString m_path;
};

// Every test works on a fresh copy of the shipped template.
void TestSchema::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("copy.db"));
    QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.db"), m_path));
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestSchema::cleanup()
{
    m_dir.reset();
}

// The statements run on one connection with foreign keys on, as the client's do.
void TestSchema::exec(QStringList statements)
{
    // SQLite keeps this setting per connection and not in the database file, so it has to lead
    // every list. Without it a delete could leave its dependent rows behind.
    statements.prepend(QStringLiteral("PRAGMA foreign_keys = ON"));
    QCOMPARE(execAll(m_path, statements), QString());
}

void TestSchema::coreTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // Readers of TUser take the first seven columns by position.
    QTest::newRow("TUser") << "TUser"
                           << "ID INTEGER,Name TEXT,Password TEXT,Type INTEGER,"
                              "ParentUserID INTEGER,LoginTimes INTEGER,LastLoginTime TEXT,"
                              "DeviceOP INTEGER,GroupOP INTEGER,LogOP INTEGER,EmapOP INTEGER,"
                              "LocalRecordSchuOP INTEGER,AlarmConfig INTEGER,GetReportOP INTEGER";
    // The two rights tables have no ID column, which is how coreTables() knows to leave out the
    // key check for them.
    QTest::newRow("TDeviceRight") << "TDeviceRight"
                                  << "UserID INTEGER,DeviceID INTEGER,DeviceConfig INTEGER,"
                                     "Dualtalk INTEGER";
    QTest::newRow("TChannelRight")
        << "TChannelRight"
        << "UserID INTEGER,GroupChannelID INTEGER,LiveView INTEGER,PTZControl INTEGER,"
           "Capture INTEGER,Record INTEGER,Playback INTEGER,DownloadRecord INTEGER,"
           "RemoteRecord INTEGER,LocalPlayBack INTEGER";
    QTest::newRow("TGroup") << "TGroup"
                            << "ID INTEGER,Name TEXT,OrderNum INTEGER";
    QTest::newRow("TGroupDevice") << "TGroupDevice"
                                  << "ID INTEGER,Name TEXT,DeviceID INTEGER,GroupID INTEGER,"
                                     "OrderNum INTEGER";
    QTest::newRow("TGroupChannel")
        << "TGroupChannel"
        << "ID INTEGER,Name TEXT,GroupDeviceID INTEGER,NO INTEGER,StreamType INTEGER,"
           "StreamContent INTEGER,StreamProtocol INTEGER,OrderNum INTEGER,VirtualChID INTEGER";
    QTest::newRow("TDevice") << "TDevice"
                             << "ID INTEGER,Name TEXT,Address TEXT,DeviceID TEXT,IDType INTEGER,"
                                "Port INTEGER,User TEXT,Password TEXT,ChannelNum INTEGER,"
                                "IsVirtualDevice INTEGER,FactoryType INTEGER";
    QTest::newRow("TSystemLog") << "TSystemLog"
                                << "ID INTEGER,UserID INTEGER,HappenTime DATETIME,"
                                   "LogType INTEGER,Content TEXT,Comment TEXT";
    // The operation and alarm logs share this layout and differ only in the type of Content,
    // filled in for %1.
    const QString logColumns = QStringLiteral(
        "ID INTEGER,UserID INTEGER,GroupID INTEGER,GroupDeviceID INTEGER,GroupChannelID INTEGER,"
        "HappenTime DATETIME,LogType INTEGER,Content %1,Comment TEXT");
    QTest::newRow("TOperationLog") << "TOperationLog" << logColumns.arg(QStringLiteral("TEXT"));
    QTest::newRow("TAlarmLog") << "TAlarmLog" << logColumns.arg(QStringLiteral("INTEGER"));
}

void TestSchema::coreTables()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    QCOMPARE(
        rows(QStringLiteral("SELECT name || ' ' || type FROM pragma_table_info('%1')").arg(table))
            .replace(QLatin1Char(';'), QLatin1Char(',')),
        columns);
    // The row id is the key: the client reads new ids from the last insert id.
    if (columns.startsWith(QLatin1String("ID "))) {
        // The copy has just been made and this adds a single row, so one "1" is expected. If ID
        // were an ordinary column instead of an alias of the row id, it would stay NULL here and
        // the comparison would yield NULL.
        exec({QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)});
        QCOMPARE(rows(QStringLiteral("SELECT ID = rowid FROM %1").arg(table)), QStringLiteral("1"));
    }
}

void TestSchema::triggersGiveAdministratorsFullRights_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QString>("deviceRights");
    QTest::addColumn<QString>("channelRights");
    // Only users of Type 1 get rights: 2 and 4 do, the super user 1 (Type 0) and the operator 3
    // (Type 2) do not. In the channel rows the seven flags from LiveView to RemoteRecord are 1,
    // while LocalPlayBack, the last column, stays NULL.
    QTest::newRow("two administrators")
        << QStringList{"INSERT INTO TUser (ID, Name, Type) VALUES (1, 'super', 0)",
                       "INSERT INTO TUser (ID, Name, Type, ParentUserID) VALUES (2, 'a1', 1, 1)",
                       "INSERT INTO TUser (ID, Name, Type, ParentUserID) VALUES (3, 'op', 2, 1)",
                       "INSERT INTO TUser (ID, Name, Type, ParentUserID) VALUES (4, 'a2', 1, 1)"}
        << "2|10|1|1;4|10|1|1"
        << "2|30|1|1|1|1|1|1|1|NULL;4|30|1|1|1|1|1|1|1|NULL";
    // With no user of Type 1 both rights tables must stay empty.
    QTest::newRow("super user and operator only")
        << QStringList{"INSERT INTO TUser (ID, Name, Type) VALUES (1, 'super', 0)",
                       "INSERT INTO TUser (ID, Name, Type, ParentUserID) VALUES (3, 'op', 2, 1)"}
        << ""
        << "";
}

void TestSchema::triggersGiveAdministratorsFullRights()
{
    QFETCH(QStringList, users);
    QFETCH(QString, deviceRights);
    QFETCH(QString, channelRights);
    // The users go in first: the rights are expected to appear when the device and the channel are
    // inserted, for the administrators that exist by then.
    exec(users);
    // Parents come before children, since foreign keys are enforced: the group device needs device
    // 10 and group 1, the channel needs group device 20. No statement here writes to a rights
    // table.
    exec({"INSERT INTO TDevice (ID, Name) VALUES (10, 'dvr')",
          "INSERT INTO TGroup (ID, Name) VALUES (1, 'g')",
          "INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID) VALUES (20, 'dvr', 10, 1)",
          "INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, NO) VALUES (30, 'ch1', 20, 0)"});
    // There is one device and one channel, so each user has at most one row per table and UserID
    // alone fixes the order.
    QCOMPARE(rows("SELECT * FROM TDeviceRight ORDER BY UserID"), deviceRights);
    QCOMPARE(rows("SELECT * FROM TChannelRight ORDER BY UserID"), channelRights);
}

void TestSchema::deletesCascade_data()
{
    QTest::addColumn<QString>("deletion");
    QTest::addColumn<QString>("remaining");
    // Remaining rows, as "table:IDs" (rights tables: UserID/ObjectID).
    QTest::newRow("device") << "DELETE FROM TDevice WHERE ID = 10"
                            << "TUser:1,2,3 TDevice:11 TGroup:1,2 TGroupDevice:21 "
                               "TGroupChannel:31 TDeviceRight:2/11 TChannelRight:2/31 "
                               "TSystemLog:1 TOperationLog:1,3 TAlarmLog:1,3";
    // Deleting a group leaves the device itself and the right to it (2/10); only its place in the
    // group, the channel below and what refers to them go.
    QTest::newRow("group") << "DELETE FROM TGroup WHERE ID = 1"
                           << "TUser:1,2,3 TDevice:10,11 TGroup:2 TGroupDevice:21 "
                              "TGroupChannel:31 TDeviceRight:2/10,2/11 TChannelRight:2/31 "
                              "TSystemLog:1 TOperationLog:1,3 TAlarmLog:1,3";
    QTest::newRow("group device") << "DELETE FROM TGroupDevice WHERE ID = 20"
                                  << "TUser:1,2,3 TDevice:10,11 TGroup:1,2 TGroupDevice:21 "
                                     "TGroupChannel:31 TDeviceRight:2/10,2/11 TChannelRight:2/31 "
                                     "TSystemLog:1 TOperationLog:1,3 TAlarmLog:1,3";
    // A delete does not travel upwards: group device 20 stays although its only channel is gone.
    QTest::newRow("channel") << "DELETE FROM TGroupChannel WHERE ID = 30"
                             << "TUser:1,2,3 TDevice:10,11 TGroup:1,2 TGroupDevice:20,21 "
                                "TGroupChannel:31 TDeviceRight:2/10,2/11 TChannelRight:2/31 "
                                "TSystemLog:1 TOperationLog:1,3 TAlarmLog:1,3";
    // The administrator created user 3: both go, with their rights and logs.
    QTest::newRow("user") << "DELETE FROM TUser WHERE ID = 2"
                          << "TUser:1 TDevice:10,11 TGroup:1,2 TGroupDevice:20,21 "
                             "TGroupChannel:30,31 TDeviceRight: TChannelRight: "
                             "TSystemLog: TOperationLog: TAlarmLog:";
}

void TestSchema::deletesCascade()
{
    QFETCH(QString, deletion);
    QFETCH(QString, remaining);
    // Builds two separate branches, device 10 - group device 20 - channel 30 in group 1 and 11 -
    // 21 - 31 in group 2, so that a delete in the first shows whether the second is left alone.
    // User 2 is the only administrator, so the triggers add the rights 2/10, 2/11, 2/30 and 2/31.
    exec({"INSERT INTO TUser (ID, Name, Type) VALUES (1, 'super', 0)",
          "INSERT INTO TUser (ID, Name, Type, ParentUserID) VALUES (2, 'admin', 1, 1)",
          "INSERT INTO TUser (ID, Name, Type, ParentUserID) VALUES (3, 'op', 2, 2)",
          "INSERT INTO TDevice (ID, Name) VALUES (10, 'dvr'), (11, 'nvr')",
          "INSERT INTO TGroup (ID, Name) VALUES (1, 'g1'), (2, 'g2')",
          "INSERT INTO TGroupDevice (ID, DeviceID, GroupID) VALUES (20, 10, 1), (21, 11, 2)",
          "INSERT INTO TGroupChannel (ID, GroupDeviceID) VALUES (30, 20), (31, 21)",
          "INSERT INTO TSystemLog (ID, UserID) VALUES (1, 3)"});
    for (const char *table : {"TOperationLog", "TAlarmLog"}) {
        // Row 1 refers to no object, row 2 to the first branch and row 3 to the second. Deleting
        // anything in the first branch therefore leaves 1 and 3, while deleting the user who wrote
        // them leaves none.
        exec({QStringLiteral("INSERT INTO %1 (ID, UserID, GroupID, GroupDeviceID, GroupChannelID)"
                             " VALUES (1, 3, NULL, NULL, NULL), (2, 3, 1, 20, 30),"
                             " (3, 3, 2, 21, 31)")
                  .arg(QLatin1String(table))});
    }
    exec({deletion});

    QStringList found;
    // The tables must come in the same order as in the expected strings, because the result is
    // compared as one text.
    for (const char *table :
         {"TUser", "TDevice", "TGroup", "TGroupDevice", "TGroupChannel", "TDeviceRight",
          "TChannelRight", "TSystemLog", "TOperationLog", "TAlarmLog"}) {
        const QString name = QLatin1String(table);
        // The rights tables have no ID, so they are listed as pairs such as 2/10. ORDER BY 1 sorts
        // those pairs as text.
        QString select = QStringLiteral("SELECT ID FROM %1 ORDER BY ID");
        if (name == QLatin1String("TDeviceRight"))
            select = QStringLiteral("SELECT UserID || '/' || DeviceID FROM %1 ORDER BY 1");
        else if (name == QLatin1String("TChannelRight"))
            select = QStringLiteral("SELECT UserID || '/' || GroupChannelID FROM %1 ORDER BY 1");
        // An emptied table still adds its name and colon, as in "TUser:1 TDevice:10,11", so the
        // expected text must name it too.
        found << name + QLatin1Char(':') +
                     rows(select.arg(name)).replace(QLatin1Char(';'), QLatin1Char(','));
    }
    QCOMPARE(found.join(QLatin1Char(' ')), remaining);
}

OCELLUS_TEST_MAIN_CORE(TestSchema)
#include "tst_schema.moc"
