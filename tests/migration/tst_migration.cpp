/*
 * Tests merging the files of a backup into freshly installed ones, once for a SQLite database and
 * once for an ini file. Each case is a data row: makeDatabase or a small lambda writes the new
 * file and the backup into a temporary directory that init renews, the merge runs on the two
 * paths, and the result is read back as text and compared with the row's expectation. Database
 * expectations are written as "statement => rows", so a single row can both change the merged
 * database and look at it. A failed merge is checked through snapshots taken before the call.
 */
#include "support/testhome.h"

#include "support/dbfixture.h"

#include "app/migration.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

// These four words choose what makeDatabase starts from. "empty" has no branch of its own there:
// nothing is copied, so the file holds only what the SQL of the row creates. "missing" leaves the
// path without a file.
const QString defaultDb = QStringLiteral("default");
const QString emptyDb = QStringLiteral("empty");
const QString textFile = QStringLiteral("text");
const QString missing = QStringLiteral("missing");

// A backup made by an installation with the same core schema: an
// administrator whose rights the super user narrowed after the triggers had
// given him everything.
const QStringList coreRows = {
    "INSERT INTO TUser (ID, Name, Password, Type, LoginTimes, LastLoginTime, DeviceOP) "
    "VALUES (1, 'admin', 'h1', 0, 12, '2024-03-01 08:00:00', 1)",
    "INSERT INTO TUser (ID, Name, Password, Type, ParentUserID, DeviceOP) "
    "VALUES (2, 'ann', 'h2', 1, 1, 0)",
    "INSERT INTO TDevice (ID, Name, Address, Port, User, Password, ChannelNum, FactoryType) "
    "VALUES (10, 'dvr', '127.0.0.1', 8000, 'u', 'enc', 4, 0)",
    "INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'Hall', 0)",
    "INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID, OrderNum) VALUES (20, 'dvr', 10, 1, 0)",
    "INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, NO) VALUES (30, 'cam1', 20, 0)",
    "UPDATE TDeviceRight SET DeviceConfig = 0",
    "UPDATE TChannelRight SET LiveView = 0, LocalPlayBack = 1",
    "INSERT INTO TSystemLog (ID, UserID, HappenTime, LogType, Content) "
    "VALUES (1, 1, '2024-03-01 08:00:00', 3, 'login')",
    "INSERT INTO TOperationLog (ID, UserID, GroupID, GroupDeviceID, GroupChannelID, LogType) "
    "VALUES (1, 2, 1, 20, 30, 7)",
};

} // namespace

// Qt Test runs init before each data row and feeds every X() from its X_data(). The test slots
// share their names with the free functions they call, which is why those calls are written with a
// leading "::".
class TestMigration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void mergeDatabase_data();
    void mergeDatabase();
    void oversizedValuesAreRefused_data();
    void oversizedValuesAreRefused();
    void mergeIniFile_data();
    void mergeIniFile();

private:
    QString makeDatabase(const QString &path, const QString &base, const QStringList &sql);

    // Holds the files of the current row; replacing the object removes the directory of the row
    // before.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Without a fresh directory, a database or a kept backup of an earlier row would still be there
// for the next one, and QFile::copy does not overwrite an existing file.
void TestMigration::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Returns an empty string on success and a message otherwise, so callers compare the result with
// QString() and a failure prints its reason. The SQL is ignored for the "missing" and "text"
// bases.
QString TestMigration::makeDatabase(const QString &path, const QString &base,
                                    const QStringList &sql)
{
    // The folder is made even when no file follows, so that a "missing" backup means an absent
    // file and not an absent folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (base == missing)
        return QString();
    if (base == textFile) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("[function-customize]\ncompany_name=veltrano\n");
        return QString();
    }
    if (base == defaultDb) {
        if (!QFile::copy(TestHome::binDir() + QStringLiteral("/default.db"), path))
            return QStringLiteral("cannot copy default.db");
        // QFile::copy carries the permissions of the source over to the copy. If default.db is
        // installed read-only, the SQL below and the merge itself could not write without this.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    return execAll(path, sql);
}

// The values of each row are streamed in the order of these columns and must have their types;
// mergeDatabase then fetches them by name.
void TestMigration::mergeDatabase_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("backupBase");
    QTest::addColumn<QStringList>("backupSql");
    QTest::addColumn<QStringList>("newSql");
    // The expected return value of the merge. Rows with false give no checks, because
    // mergeDatabase then compares whole snapshots.
    QTest::addColumn<bool>("merged");
    // "statement => rows", run in order on the new database after the merge.
    QTest::addColumn<QStringList>("checks");

    // The SQL of the backup never inserts a right, so the row 2|10|0|1 comes from the triggers
    // with DeviceConfig set to 0 afterwards. Rights that the triggers produce anew look like
    // 2|11|1|1, as the last check shows for device 11. A merge that let such rows win over the
    // copied ones would therefore give 1 where 0 is expected.
    QTest::newRow("core tables, rights as the user left them")
        << "cfg" << defaultDb << coreRows << QStringList() << true
        << QStringList{
               "SELECT ID, Name, Password, Type, ParentUserID, LoginTimes, LastLoginTime FROM "
               "TUser => 1|admin|h1|0|NULL|12|2024-03-01 08:00:00;2|ann|h2|1|1|NULL|NULL",
               "SELECT * FROM TDeviceRight => 2|10|0|1",
               "SELECT * FROM TChannelRight => 2|30|0|1|1|1|1|1|1|1",
               "SELECT ID, Name, Address, Port, ChannelNum FROM TDevice => 10|dvr|127.0.0.1|8000|4",
               "SELECT * FROM TGroupChannel => 30|cam1|20|0|NULL|NULL|NULL|NULL|NULL",
               "SELECT ID, Content FROM TSystemLog => 1|login",
               "SELECT GroupChannelID, LogType FROM TOperationLog => 30|7",
               // The triggers are back in place for what the client adds later.
               "INSERT INTO TDevice (ID, Name) VALUES (11, 'nvr') => ",
               "SELECT * FROM TDeviceRight WHERE DeviceID = 11 => 2|11|1|1",
           };
    // The database ends up at cfg.ini/veltrano/ocellus.db, so a choice between ini file and
    // database made by looking for ".ini" anywhere in the path would go wrong here.
    QTest::newRow("folder name containing .ini")
        << "cfg.ini/veltrano" << defaultDb
        << QStringList{"INSERT INTO TGroup (ID, Name) VALUES (1, 'Hall')"} << QStringList() << true
        << QStringList{"SELECT Name FROM TGroup => Hall"};
    // Both tables exist on both sides with the same columns, so a count of 0 can only come from
    // their names. One has "Old" in the middle, the other "OLD" at its end; TGroup shows that the
    // rest is still copied.
    QTest::newRow("tables named old are skipped")
        << "cfg" << defaultDb
        << QStringList{"CREATE TABLE TOldUser (ID INTEGER PRIMARY KEY, Name TEXT)",
                       "CREATE TABLE UserBackupOLD (ID INTEGER PRIMARY KEY, Name TEXT)",
                       "INSERT INTO TOldUser VALUES (1, 'x')",
                       "INSERT INTO UserBackupOLD VALUES (1, 'y')",
                       "INSERT INTO TGroup (ID, Name) VALUES (1, 'Hall')"}
        << QStringList{"CREATE TABLE TOldUser (ID INTEGER PRIMARY KEY, Name TEXT)",
                       "CREATE TABLE UserBackupOLD (ID INTEGER PRIMARY KEY, Name TEXT)"}
        << true
        << QStringList{"SELECT count(*) FROM TOldUser => 0",
                       "SELECT count(*) FROM UserBackupOLD => 0",
                       "SELECT Name FROM TGroup => Hall"};
    // Here the merge succeeds although data is left behind: a whole table without a counterpart is
    // passed over, whereas a single column without one makes the merge fail, as the next row
    // expects.
    QTest::newRow("table the new database lacks is skipped")
        << "cfg" << defaultDb
        << QStringList{"CREATE TABLE TGone (ID INTEGER PRIMARY KEY)",
                       "INSERT INTO TGone VALUES (1)",
                       "INSERT INTO TGroup (ID, Name) VALUES (1, 'Hall')"}
        << QStringList() << true
        << QStringList{"SELECT count(*) FROM sqlite_master WHERE name = 'TGone' => 0",
                       "SELECT Name FROM TGroup => Hall"};
    // TUser is copied before TGroup fails: the whole merge is undone.
    QTest::newRow("backup table with a column the new one lacks")
        << "cfg" << defaultDb << (QStringList(coreRows) << "ALTER TABLE TGroup ADD Colour TEXT")
        << QStringList() << false << QStringList();
    // Both databases have a group with ID 1. The shipped row must survive and nothing else of the
    // backup may stay, which the snapshot comparison covers for all tables at once.
    QTest::newRow("row that breaks a constraint of the new table")
        << "cfg" << defaultDb << coreRows
        << QStringList{"INSERT INTO TGroup (ID, Name) VALUES (1, 'shipped')"} << false
        << QStringList();
    // The backup has its columns in the order Name, ID and the new table in the order ID, Name,
    // Added. The result 1|a|7 needs values matched by column name, with the default filling the
    // column the backup does not know.
    QTest::newRow("new table with one more column")
        << "cfg" << emptyDb
        << QStringList{"CREATE TABLE TExtra (Name TEXT, ID INTEGER PRIMARY KEY)",
                       "INSERT INTO TExtra VALUES ('a', 1)"}
        << QStringList{"CREATE TABLE TExtra (ID INTEGER PRIMARY KEY, Name TEXT, "
                       "Added INTEGER DEFAULT 7)"}
        << true << QStringList{"SELECT * FROM TExtra => 1|a|7"};
    // In the SQL literal a doubled quote stands for one, so the stored password is x'); DROP TABLE
    // TUser; --. If the merge pasted values into its statements, that text would end the literal
    // early; reading it back from TUser shows that it travelled as data.
    QTest::newRow("quotes and non-ASCII text")
        << "cfg" << defaultDb
        << QStringList{"INSERT INTO TUser (ID, Name, Password, Type) VALUES "
                       "(1, 'O''Brien \"Bob\"', 'x''); DROP TABLE TUser; --', 0)",
                       "INSERT INTO TDevice (ID, Name) VALUES (10, 'Ünterführung 東京 🎥 ''')"}
        << QStringList() << true
        << QStringList{"SELECT Name, Password FROM TUser => O'Brien \"Bob\"|x'); DROP TABLE "
                       "TUser; --",
                       "SELECT Name FROM TDevice => Ünterführung 東京 🎥 '"};
    // NULL going into a NOT NULL column is expected as 0 for an integer and as an empty text for
    // TEXT, while nullable columns keep NULL. R = 0.1 yields 1 only if the real survived
    // unchanged, and hex shows the blob including its zero byte. In row 2 the comparison gives
    // NULL and hex(NULL) an empty text, hence "NULL||" near the end. The column without a type
    // must keep 'abc' as text and 42 as an integer.
    QTest::newRow("integers beyond 32 bits, NULLs, stored types")
        << "cfg" << emptyDb
        << QStringList{"CREATE TABLE T (ID INTEGER PRIMARY KEY, Big INTEGER, Small INTEGER, "
                       "N INTEGER, S TEXT, R REAL, B BLOB, Loose)",
                       "INSERT INTO T VALUES (1, 5000000000, -9223372036854775808, NULL, NULL, "
                       "0.1, X'00FF27', 'abc')",
                       "INSERT INTO T VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, 42)"}
        << QStringList{"CREATE TABLE T (ID INTEGER PRIMARY KEY, Big INTEGER, Small INTEGER, "
                       "N INTEGER NOT NULL, S TEXT NOT NULL, R REAL, B BLOB, Loose)"}
        << true
        << QStringList{"SELECT ID, Big, Small, typeof(N), N, typeof(S), S, R = 0.1, hex(B), "
                       "typeof(Loose), Loose FROM T ORDER BY ID => "
                       "1|5000000000|-9223372036854775808|integer|0|text||1|00FF27|text|abc;"
                       "2|NULL|NULL|integer|0|text||NULL||integer|42"};
    // A space in the table name, a keyword as a column name and a quote inside a column name each
    // break a statement that uses the name bare; the last one also breaks quoting that does not
    // double the inner quote.
    QTest::newRow("names that need quoting")
        << "cfg" << emptyDb
        << QStringList{"CREATE TABLE \"Order Items\" (\"select\" TEXT, \"we\"\"ird\" INTEGER)",
                       "INSERT INTO \"Order Items\" VALUES ('s', 3)"}
        << QStringList{"CREATE TABLE \"Order Items\" (\"select\" TEXT, \"we\"\"ird\" INTEGER)"}
        << true << QStringList{"SELECT * FROM \"Order Items\" => s|3"};
    QTest::newRow("backup that is not a database")
        << "cfg" << textFile << QStringList() << QStringList() << false << QStringList();
    // Having nothing to merge counts as success, and the new database stays as shipped.
    QTest::newRow("no backup") << "cfg" << missing << QStringList() << QStringList() << true
                               << QStringList{"SELECT count(*) FROM TUser => 0"};
}

void TestMigration::mergeDatabase()
{
    QFETCH(QString, folder);
    QFETCH(QString, backupBase);
    QFETCH(QStringList, backupSql);
    QFETCH(QStringList, newSql);
    QFETCH(bool, merged);
    QFETCH(QStringList, checks);

    const QString newPath = m_dir->filePath(folder + QStringLiteral("/ocellus.db"));
    const QString backupPath = m_dir->filePath(QStringLiteral("home/backup/ocellus.db"));
    // The new database starts from default.db in every row; only the backup uses the base named by
    // the row.
    QCOMPARE(makeDatabase(newPath, defaultDb, newSql), QString());
    QCOMPARE(makeDatabase(backupPath, backupBase, backupSql), QString());
    const QString before = snapshot(newPath);
    // Without a backup there is no file to take a snapshot of. The value is used only after a
    // failed merge.
    const QString backupBefore = backupBase == missing ? QString() : snapshot(backupPath);

    QCOMPARE(::mergeDatabase(newPath, backupPath, true), merged);

    // Each database connection opened on the way, by the merge or by the helpers, must have been
    // removed again under its name, after a failure too.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    if (merged) {
        QCOMPARE(QFileInfo::exists(backupPath), false);
    } else {
        // A failed merge leaves both files as they were.
        QCOMPARE(snapshot(newPath), before);
        QCOMPARE(snapshot(backupPath), backupBefore);
    }
    for (const QString &check : std::as_const(checks)) {
        // The separator has four characters. In "SELECT Name FROM TGroup => Hall" it is found at
        // 23, so the statement is the first 23 characters and the expected rows start at 27. A
        // check that ends with the separator, like the INSERT of the first row, expects an empty
        // result.
        const qsizetype arrow = check.indexOf(QLatin1String(" => "));
        QCOMPARE(queryRows(newPath, check.left(arrow)), check.mid(arrow + 4));
    }
}

// Each row pairs a value just or far above the limit with one that must pass, so that a limit set
// too low fails as well as one set too high.
void TestMigration::oversizedValuesAreRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("oversized"); // inserts the row to refuse
    QTest::addColumn<QString>("kept");      // inserts a row at the limit
    QTest::addColumn<QString>("count");     // rows of the table after the merge
    // 64 Ki characters of text fit a TEXT column, one more does not; a
    // blob counts its bytes.
    QTest::newRow("blob in a group name")
        << "TGroup" << "INSERT INTO TGroup (ID, Name) VALUES (2, zeroblob(65537))"
        << "INSERT INTO TGroup (ID, Name) VALUES (1, zeroblob(65536))"
        << "SELECT ID, length(Name) FROM TGroup => 1|65536";
    // The printf of SQLite repeats the character as often as the precision says, which builds a
    // text of exactly 65537 or 65536 characters without a huge literal.
    QTest::newRow("text in a device address")
        << "TDevice" << "INSERT INTO TDevice (ID, Name, Address) VALUES (2, 'b', printf('%.*c', 65537, 'x'))"
        << "INSERT INTO TDevice (ID, Name, Address) VALUES (1, 'a', printf('%.*c', 65536, 'x'))"
        << "SELECT ID, length(Address) FROM TDevice => 1|65536";
    // Not digits: a long number would be stored as a real of 20 characters.
    QTest::newRow("text in an integer column")
        << "TUser" << "INSERT INTO TUser (ID, Name, Type) VALUES (2, 'b', printf('%.*c', 65, 'x'))"
        << "INSERT INTO TUser (ID, Name, Type) VALUES (1, 'a', printf('%.*c', 64, 'x'))"
        << "SELECT ID, length(Type) FROM TUser => 1|64";
    QTest::newRow("log content")
        << "TSystemLog" << "INSERT INTO TSystemLog (ID, Content) VALUES (2, zeroblob(1000000))"
        << "INSERT INTO TSystemLog (ID, Content) VALUES (1, 'login')"
        << "SELECT ID, Content FROM TSystemLog => 1|login";
    QTest::newRow("record file path")
        << "TLocalRecordFileInfo"
        << "INSERT INTO TLocalRecordFileInfo (ID, filePath) VALUES (2, zeroblob(70000))"
        << "INSERT INTO TLocalRecordFileInfo (ID, filePath) VALUES (1, '/r/a.rf')"
        << "SELECT ID, filePath FROM TLocalRecordFileInfo => 1|/r/a.rf";
}

// The oversized row is refused with a line naming its table; its
// neighbours and the other tables are merged.
void TestMigration::oversizedValuesAreRefused()
{
    // Besides the table under test the backup gets a TGroupChannel row, which shows that refusing
    // one row does not end the merge.
    QFETCH(QString, table);
    QFETCH(QString, oversized);
    QFETCH(QString, kept);
    QFETCH(QString, count);
    const QString newPath = m_dir->filePath(QStringLiteral("cfg/ocellus.db"));
    const QString backupPath = m_dir->filePath(QStringLiteral("home/backup/ocellus.db"));
    QCOMPARE(makeDatabase(newPath, defaultDb, {}), QString());
    QCOMPARE(makeDatabase(backupPath, defaultDb,
                          {kept, oversized, "INSERT INTO TGroupChannel (ID, Name) VALUES (30, 'cam1')"}),
             QString());
    // Has to be announced before the merge runs. Qt Test fails the test when the message does not
    // appear, so this checks the warning, its count of one row and the table name, and does not
    // merely silence it.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("merge: 1 rows of table %1 refused: a value "
                                                   "longer than its column takes")
                                        .arg(table)));
    // A refused row does not turn the merge into a failure, unlike a row that breaks a constraint.
    QVERIFY(::mergeDatabase(newPath, backupPath, true));
    const qsizetype arrow = count.indexOf(QLatin1String(" => "));
    QCOMPARE(queryRows(newPath, count.left(arrow)), count.mid(arrow + 4));
    QCOMPARE(queryRows(newPath, QStringLiteral("SELECT Name FROM TGroupChannel")),
             QStringLiteral("cam1"));
}

void TestMigration::mergeIniFile_data()
{
    QTest::addColumn<QString>("newIni");
    QTest::addColumn<QString>("backupIni");
    QTest::addColumn<bool>("removeBackup");
    QTest::addColumn<bool>("merged");
    // Every key of the new file after the merge, sorted, as key=value.
    QTest::addColumn<QStringList>("keys");

    // LanguageMask is a set of bits: 3 covers the languages 1 and 2. The rows below bring 2 (3 & 2
    // is not zero, so it is taken over) and 4 (3 & 4 is zero, so the shipped 1 stays).
    const QString shipped = QStringLiteral(
        "[function-customize]\ncompany_name=veltrano\nLanguageMask=3\nLanguageCurrent=1\n");
    QTest::newRow("keys of the backup only are added, shared keys keep the new value")
        << shipped
        << "[function-customize]\ncompany_name=edition07\n"
           "[gen]\nautolive=true\n[file]\npicture=/h/Bilder/Überwachung\n"
           "[autoLogin]\nusername=O'Brien\n"
        << true << true
        << QStringList{"autoLogin/username=O'Brien",
                       "file/picture=/h/Bilder/Überwachung",
                       "function-customize/LanguageCurrent=1",
                       "function-customize/LanguageMask=3",
                       "function-customize/company_name=veltrano",
                       "gen/autolive=true"};
    QTest::newRow("language the new mask offers is kept")
        << shipped << "[function-customize]\nLanguageCurrent=2\n"
        << true << true
        << QStringList{"function-customize/LanguageCurrent=2", "function-customize/LanguageMask=3",
                       "function-customize/company_name=veltrano"};
    QTest::newRow("language the new mask lacks is dropped")
        << shipped << "[function-customize]\nLanguageCurrent=4\n"
        << true << true
        << QStringList{"function-customize/LanguageCurrent=1", "function-customize/LanguageMask=3",
                       "function-customize/company_name=veltrano"};
    // The new file has no LanguageMask, yet the 1 of the backup replaces its 8, so 1 is accepted
    // without a mask.
    QTest::newRow("without a mask only English is offered")
        << "[function-customize]\nLanguageCurrent=8\n"
        << "[function-customize]\nLanguageCurrent=1\n"
        << true << true << QStringList{"function-customize/LanguageCurrent=1"};
    // Also the row that asks to keep the backup: the file must still exist afterwards.
    QTest::newRow("backup without a language keeps the new one")
        << shipped << "[gen]\nautolive=false\n"
        << false << true
        << QStringList{"function-customize/LanguageCurrent=1", "function-customize/LanguageMask=3",
                       "function-customize/company_name=veltrano", "gen/autolive=false"};
    // The null string, as opposed to an empty one, tells mergeIniFile not to write a backup at
    // all.
    QTest::newRow("no backup") << shipped << QString() << true << true
                               << QStringList{"function-customize/LanguageCurrent=1",
                                              "function-customize/LanguageMask=3",
                                              "function-customize/company_name=veltrano"};
}

void TestMigration::mergeIniFile()
{
    QFETCH(QString, newIni);
    QFETCH(QString, backupIni);
    QFETCH(bool, removeBackup);
    QFETCH(bool, merged);
    QFETCH(QStringList, keys);

    const QString newPath = m_dir->filePath(QStringLiteral("cfg.ini/ocellus.ini"));
    const QString backupPath = m_dir->filePath(QStringLiteral("backup/ocellus.ini"));
    QDir().mkpath(QFileInfo(newPath).absolutePath());
    QDir().mkpath(QFileInfo(backupPath).absolutePath());
    // Compares the number of bytes written with the size of the UTF-8 text and not with the length
    // of the string, since a letter such as Ü takes two bytes.
    auto write = [](const QString &path, const QString &text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
    };
    QVERIFY(write(newPath, newIni));
    if (!backupIni.isNull())
        QVERIFY(write(backupPath, backupIni));

    QCOMPARE(::mergeIniFile(newPath, backupPath, removeBackup), merged);

    // The backup remains only if it was written and its removal was not asked for.
    QCOMPARE(QFileInfo::exists(backupPath), !backupIni.isNull() && !removeBackup);
    const QSettings result(newPath, QSettings::IniFormat);
    QStringList found;
    for (const QString &key : result.allKeys())
        found << key + QLatin1Char('=') + result.value(key).toString();
    // The sort goes by character code, so capitals come before small letters: LanguageCurrent and
    // LanguageMask stand before company_name in the expected lists.
    found.sort();
    QCOMPARE(found, keys);
}

OCELLUS_TEST_MAIN_CORE(TestMigration)
#include "tst_migration.moc"
