// Runs the client executable on a fresh home that holds the backup of an
// earlier installation, and checks the files it creates from it.
#include "support/hangguard.h"
#include "support/testhome.h"

#include "support/dbfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Lays out settings, database and key in a temporary home, starts the client there as a child
// process, waits for a sign that start-up is through, ends it and only then reads the results.
// Everything has to be on disk before the start, which is why the writers sit in inner scopes that
// close their files. The rows differ in whether the database can be merged and whether a key file
// exists beforehand, and the expected files follow from these two flags.
class TestFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void takesOverTheBackup_data();
    void takesOverTheBackup();
};

void TestFirstStart::takesOverTheBackup_data()
{
    // Statements run on a copy of default.db to make the backup. merged tells whether its rows
    // must turn up in the new database.
    QTest::addColumn<QStringList>("backupSql");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<bool>("keyPresent");
    // The values are ones that get damaged easily: a quote, doubled as SQL requires, letters
    // outside ASCII, and 5000000000, which would become 705032704 if cut to 32 bits.
    QTest::newRow("backup of the same schema")
        << QStringList{"INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'O''Brien', 'h', "
                       "0)",
                       "INSERT INTO TDevice (ID, Name, ChannelNum) VALUES (10, 'Tür 東', "
                       "5000000000)"}
        << true << false;
    // The extra column makes the client refuse the backup as a whole: the user row would fit, but
    // TUser must still end up empty.
    QTest::newRow("backup the new schema cannot take")
        << QStringList{"INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'O''Brien', 'h', "
                       "0)",
                       "ALTER TABLE TDevice ADD Colour TEXT"}
        << false << false;
    // A key file that is already there is kept, and so is the backed-up key:
    // it stays the only way to the merged device passwords.
    QTest::newRow("key file already present")
        << QStringList{"INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'O''Brien', 'h', "
                       "0)",
                       "INSERT INTO TDevice (ID, Name, ChannelNum) VALUES (10, 'Tür 東', "
                       "5000000000)"}
        << true << true;
}

void TestFirstStart::takesOverTheBackup()
{
    QFETCH(QStringList, backupSql);
    QFETCH(bool, merged);
    QFETCH(bool, keyPresent);

    QTemporaryDir home;
    const QString backup = home.filePath(QStringLiteral("ocellus/backup"));
    QVERIFY(QDir().mkpath(backup));
    const QString backupIni = backup + QStringLiteral("/ocellus.ini");
    const QString backupDb = backup + QStringLiteral("/ocellus.db");
    {
        QSettings ini(backupIni, QSettings::IniFormat);
        // The one setting that must not be carried over; the other two have to arrive unchanged.
        ini.setValue(QStringLiteral("function-customize/company_name"), QStringLiteral("other"));
        ini.setValue(QStringLiteral("gen/autolive"), true);
        ini.setValue(QStringLiteral("autoLogin/username"), QStringLiteral("O'Brien"));
    }
    QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.db"), backupDb));
    // QFile::copy() also copies the permissions, so a read-only default.db would give a copy that
    // the statements below cannot change.
    QFile::setPermissions(backupDb, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(execAll(backupDb, backupSql), QString());
    // Taken after the statements have run, to show at the end that a refused backup was left as it
    // was.
    const QString backupBefore = snapshot(backupDb);
    // The device passwords of the backup were encrypted under this key.
    const QString backupKey = backup + QStringLiteral("/ocellus.key");
    const QByteArray keyBytes(32, '\x5a');
    {
        QFile key(backupKey);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(keyBytes);
    }
    // Differs from the backed-up key, so the bytes found at the end tell which of the two is in
    // use.
    const QByteArray presentKeyBytes(32, '\x33');
    if (keyPresent) {
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".config/veltrano/ocellus"))));
        QFile key(home.filePath(QStringLiteral(".config/veltrano/ocellus/ocellus.key")));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(presentKeyBytes);
        key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // If a check fails early, the destructor kills the client. home was declared before it and is
    // therefore removed after that.
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // Set along with HOME, because an inherited XDG_CONFIG_HOME would take precedence and lead the
    // client to the settings of the user running the test.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    // The single-instance socket lives in the temporary folder: a private one
    // keeps this client apart from any other running at the same time.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("tmp"))));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.start(TestHome::binDir() + QStringLiteral("/ocellus"));
    QVERIFY(client.waitForStarted(ChildHangMs));

    // The database is the last file start-up writes: its backup goes after a
    // merge, and a line tells of a backup that was not taken over.
    if (merged) {
        // The backed-up key goes right after the database backup.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(backupDb) &&
                                     (keyPresent || !QFileInfo::exists(backupKey)),
                                 ChildHangMs);
    } else {
        QByteArray err;
        // The line may arrive in pieces, and each read empties the buffer, so every poll appends
        // to err and searches all the text so far.
        QTRY_VERIFY2_WITH_TIMEOUT((err += client.readAllStandardError()).contains("starts empty"),
                                  err.constData(), ChildHangMs);
    }
    // Start-up must end in a running client, not in one that wrote its files and then quit or
    // crashed.
    QCOMPARE(client.state(), QProcess::Running);
    client.terminate();
    QVERIFY(client.waitForFinished(ChildHangMs));

    const QString ini = home.filePath(QStringLiteral(".config/veltrano/ocellus/ocellus.ini"));
    const QString db = home.filePath(QStringLiteral(".config/veltrano/ocellus/ocellus.db"));
    QVERIFY(QFileInfo::exists(ini));
    QVERIFY(!QFileInfo::exists(backupIni));
    const QSettings settings(ini, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("function-customize/company_name")).toString(),
             QStringLiteral("veltrano"));
    QCOMPARE(settings.value(QStringLiteral("gen/autolive")).toString(), QStringLiteral("true"));
    QCOMPARE(settings.value(QStringLiteral("autoLogin/username")).toString(),
             QStringLiteral("O'Brien"));

    QVERIFY(QFileInfo::exists(db));
    // Qt reports the rights of the owner and, separately, those of the current user. For a file of
    // one's own with mode 0600 both sets show up, which makes 0x6600.
    QCOMPARE(QFileInfo(db).permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Twelve names are asked for, so 12 means that none is missing, also when the database started
    // empty.
    QCOMPARE(queryRows(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('TUser', 'TDevice', "
                           "'TDeviceRight', 'TChannelRight', 'TGroup', 'TGroupDevice', "
                           "'TGroupChannel', 'TSystemLog', 'TOperationLog', 'TAlarmLog', "
                           "'Insert_Device', 'Insert_GroupChannel')"),
             QStringLiteral("12"));
    const QString key = home.filePath(QStringLiteral(".config/veltrano/ocellus/ocellus.key"));
    QFile keyFile(key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // Without a key file of its own the client takes the backed-up key, even in the row where the
    // database is refused.
    QCOMPARE(keyFile.readAll(), keyPresent ? presentKeyBytes : keyBytes);
    // The mask covers the bits for group and others, none of which may be set.
    QCOMPARE(QFileInfo(key).permissions() & 0x0077, QFileDevice::Permissions());
    // The backed-up key goes only in the first row, where !merged and keyPresent are both false. A
    // refused database or a key file already present keeps it.
    QCOMPARE(QFileInfo::exists(backupKey), !merged || keyPresent);
    if (merged) {
        QCOMPARE(queryRows(db, "SELECT Name FROM TUser"), QStringLiteral("O'Brien"));
        QCOMPARE(queryRows(db, "SELECT Name, ChannelNum FROM TDevice"),
                 QStringLiteral("Tür 東|5000000000"));
    } else {
        QCOMPARE(queryRows(db, "SELECT count(*) FROM TUser"), QStringLiteral("0"));
        QCOMPARE(snapshot(backupDb), backupBefore);
    }
}

OCELLUS_TEST_MAIN_CORE(TestFirstStart)
#include "tst_firststart.moc"
