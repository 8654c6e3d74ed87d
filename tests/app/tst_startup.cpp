// Runs the real client executable with a fresh home and checks what a user
// sees of its start: files created, one instance per user, clean exits.
#include "app/csingleapp.h"
#include "support/hangguard.h"
#include "support/testhome.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

struct FileState
{
    QMap<QString, QDateTime> files;
    bool operator==(const FileState &o) const { return files == o.files; }
};

FileState snapshot(const QString &root)
{
    FileState state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        state.files.insert(it.filePath(), it.fileInfo().lastModified());
    }
    return state;
}

// Where the client's single-instance server listens when it runs with this
// home (and its settings folder in it), in the runtime folder of the
// environment it inherits from here.
QString instanceServerName(const QString &home)
{
    return CSingleApp::serverName(QStringLiteral("ocellus"), home,
                                  home + QStringLiteral("/.config"),
                                  qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

// A running client has come to its event loop, its start behind it: it
// takes a connection to its single-instance server and lets it go, as it
// does a second start's. A client still starting may not listen yet (or a
// killed one's socket may still lie there): the connection is tried again.
bool answersItsServer(const QString &home, int ms = ChildHangMs)
{
    const QDeadlineTimer deadline(ms);
    do {
        QLocalSocket probe;
        probe.connectToServer(instanceServerName(home));
        if (probe.waitForConnected(int(deadline.remainingTime())))
            return probe.waitForDisconnected(int(deadline.remainingTime()));
        QTest::qWait(20);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartCreatesSettingsAndFolders();
    void secondInstanceExitsAndTouchesNothing();
    void staleSocketOfAKilledInstance();
    void anotherHomeRunsBeside();
    void crashLeavesDumpAndSignalStatus();
    void startupFailures_data();
    void startupFailures();
    void damagedDatabaseStopsBeforeAnyDialog_data();
    void damagedDatabaseStopsBeforeAnyDialog();
    void damagedLanguageFile_data();
    void damagedLanguageFile();

private:
    QProcess *start(const QString &program = QString(), const QString &home = QString());
    // The executable and the files it needs, copied into a folder of its own
    // so that a test may damage them; returns the executable's path.
    static QString copyClient(const QTemporaryDir &dir);
    // The waits for a client's state only end at a hang: a client that is
    // merely slow on a loaded machine gets there.
    bool waitForFile(const QString &path, int ms = ChildHangMs);
    // -1000: still running, -2000: crashed.
    static int exitCodeOf(QProcess *p, int ms = ChildHangMs);

    std::unique_ptr<QTemporaryDir> m_home;
    QList<QProcess *> m_processes;
};

void TestStartup::init()
{
    m_home = std::make_unique<QTemporaryDir>();
}

void TestStartup::cleanup()
{
    for (QProcess *p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    m_processes.clear();
}

QProcess *TestStartup::start(const QString &program, const QString &home)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString homePath = home.isEmpty() ? m_home->path() : home;
    env.insert(QStringLiteral("HOME"), homePath);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setProgram(program.isEmpty() ? TestHome::binDir() + QStringLiteral("/ocellus") : program);
    p->start();
    p->waitForStarted(ChildHangMs);
    m_processes << p;
    return p;
}

bool TestStartup::waitForFile(const QString &path, int ms)
{
    return QTest::qWaitFor([&] { return QFileInfo::exists(path); }, ms);
}

int TestStartup::exitCodeOf(QProcess *p, int ms)
{
    if (!p->waitForFinished(ms))
        return -1000;
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2000;
}

void TestStartup::firstStartCreatesSettingsAndFolders()
{
    QProcess *client = start();
    const QString ini = m_home->path() + QStringLiteral("/.config/veltrano/ocellus/ocellus.ini");
    QVERIFY(waitForFile(ini));
    for (const char *sub : {"picture", "video", "config", "log", "alarmConfig"})
        QVERIFY(
            QFileInfo::exists(m_home->path() + QStringLiteral("/ocellus/") + QLatin1String(sub)));
    QSettings settings(ini, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("function-customize/company_name")).toString(),
             QStringLiteral("veltrano"));
    // A request to end (as a session logout sends) ends it cleanly in
    // whatever step of its start the client is.
    ::kill(pid_t(client->processId()), SIGTERM);
    QCOMPARE(exitCodeOf(client), 0);
}

void TestStartup::secondInstanceExitsAndTouchesNothing()
{
    QProcess *first = start();
    QVERIFY(waitForFile(m_home->path() + QStringLiteral("/.config/veltrano/ocellus/ocellus.ini")));
    QVERIFY(answersItsServer(m_home->path()));
    const FileState before = snapshot(m_home->path());

    // A second instance that went on starting would not end by itself.
    QProcess *second = start();
    QCOMPARE(exitCodeOf(second), 0);
    QVERIFY(snapshot(m_home->path()) == before);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestStartup::staleSocketOfAKilledInstance()
{
    QProcess *first = start();
    QVERIFY(waitForFile(m_home->path() + QStringLiteral("/.config/veltrano/ocellus/ocellus.ini")));
    QVERIFY(answersItsServer(m_home->path()));
    first->kill();
    first->waitForFinished();

    // Only a start that removed the stale socket and listens answers.
    QProcess *next = start();
    QVERIFY(answersItsServer(m_home->path()));
    QCOMPARE(next->state(), QProcess::Running);
    // And it now owns the socket: a third start finds it.
    QProcess *third = start();
    QCOMPARE(exitCodeOf(third), 0);
    QCOMPARE(next->state(), QProcess::Running);
}

// Two settings folders on one account are two installations as far as the
// user can tell: each home gets its client, and a second start in either
// still hands over to the one running there.
void TestStartup::anotherHomeRunsBeside()
{
    QProcess *first = start();
    QVERIFY(answersItsServer(m_home->path()));
    QTemporaryDir otherHome;
    QProcess *other = start(QString(), otherHome.path());
    QVERIFY(answersItsServer(otherHome.path()));
    QVERIFY(waitForFile(otherHome.path() + QStringLiteral("/.config/veltrano/ocellus/ocellus.ini")));

    QProcess *again = start(QString(), otherHome.path());
    QCOMPARE(exitCodeOf(again), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(other->state(), QProcess::Running);
    ::kill(pid_t(other->processId()), SIGTERM);
    QCOMPARE(exitCodeOf(other), 0);
}

void TestStartup::crashLeavesDumpAndSignalStatus()
{
    const QDir bin(TestHome::binDir());
    const QStringList dumpFilter{QStringLiteral("ocellus_*.dmp")};
    const QStringList before = bin.entryList(dumpFilter, QDir::Files);
    QProcess *client = start();
    QVERIFY(waitForFile(m_home->path() + QStringLiteral("/.config/veltrano/ocellus/ocellus.ini")));
    QVERIFY(answersItsServer(m_home->path()));
    ::kill(pid_t(client->processId()), SIGSEGV);
    QVERIFY2(client->waitForFinished(ChildHangMs), "the client lived on after SIGSEGV");
    QCOMPARE(client->exitStatus(), QProcess::CrashExit);
    QStringList created = bin.entryList(dumpFilter, QDir::Files);
    for (const QString &name : before)
        created.removeAll(name);
    // Another client crashing in the same folder at the same time (a second
    // test run) may add its own dump; ours is among the new ones.
    QVERIFY(!created.isEmpty());
    for (const QString &name : created) {
        QVERIFY2(QRegularExpression(QStringLiteral("^ocellus_\\d{4}(_\\d{2}){5}\\.dmp$"))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        QFile::remove(bin.filePath(name));
    }
}

void TestStartup::startupFailures_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::newRow("no default.ini beside the executable") << "no-default-ini";
    QTest::newRow("settings folder cannot be created") << "config-is-a-file";
}

void TestStartup::startupFailures()
{
    QFETCH(QString, breakage);
    QString program;
    QTemporaryDir appDir;
    if (breakage == QLatin1String("no-default-ini")) {
        program = appDir.filePath(QStringLiteral("ocellus"));
        QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/ocellus"), program));
    } else {
        QFile blocker(m_home->path() + QStringLiteral("/.config"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QProcess *client = start(program);
    QCOMPARE(exitCodeOf(client), 255);
    const QByteArray err = client->readAllStandardError();
    QVERIFY2(err.contains("ocellus: "), err.constData());
}

QString TestStartup::copyClient(const QTemporaryDir &dir)
{
    const QDir bin(TestHome::binDir());
    QDir(dir.path()).mkpath(QStringLiteral("Language"));
    for (const char *name : {"ocellus", "default.ini", "default.db", "Language/ENU.xml"}) {
        const QString file = QString::fromLatin1(name);
        if (!QFile::copy(bin.filePath(file), dir.filePath(file)))
            return QString();
    }
    return dir.filePath(QStringLiteral("ocellus"));
}

void TestStartup::damagedDatabaseStopsBeforeAnyDialog_data()
{
    QFile shipped(TestHome::binDir() + QStringLiteral("/default.db"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QByteArray database = shipped.readAll();
    QVERIFY(database.size() > 3 * 4096);
    QByteArray overwritten = database;
    overwritten.replace(4096, 4096, QByteArray(4096, '\xa5'));

    QTest::addColumn<QByteArray>("content");
    QTest::newRow("random bytes") << QByteArray(9000, '\x5a');
    QTest::newRow("zero length") << QByteArray();
    QTest::newRow("truncated mid-page") << database.left(database.size() / 2 + 1000);
    QTest::newRow("a page overwritten") << overwritten;
}

// The user's file may be his only copy of his devices: the start ends with
// one line naming it, before the first-user dialog, and leaves it as it was.
void TestStartup::damagedDatabaseStopsBeforeAnyDialog()
{
    QFETCH(QByteArray, content);
    const QString folder = m_home->path() + QStringLiteral("/.config/veltrano/ocellus");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/ocellus.db");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QProcess *client = start();
    QCOMPARE(exitCodeOf(client), 255);
    const QList<QByteArray> lines = client->readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("ocellus: ") && lines[0].contains(path.toUtf8()) &&
                 lines[0].contains("left as it is"),
             lines[0].constData());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void TestStartup::damagedLanguageFile_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("content"); // "-": no file
    QTest::addColumn<bool>("starts");
    QTest::newRow("English missing") << "ENU" << QByteArray("-") << false;
    QTest::newRow("English empty") << "ENU" << QByteArray() << false;
    QTest::newRow("English garbage") << "ENU" << QByteArray("\x01\x02 not xml <<<") << false;
    QTest::newRow("English truncated")
        << "ENU" << QByteArray("<?xml version=\"1.0\"?><root><string>A</string><str") << false;
    QTest::newRow("Chinese damaged, English shown")
        << "CHS" << QByteArray("<?xml version=\"1.0\"?><root><string>") << true;
}

// Without a sound English table every label would be blank: the client does
// not start. A damaged translation falls back to English with a warning.
void TestStartup::damagedLanguageFile()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, content);
    QFETCH(bool, starts);
    QTemporaryDir appDir;
    const QString program = copyClient(appDir);
    QVERIFY(!program.isEmpty());
    const QString file = appDir.filePath(QStringLiteral("Language/%1.xml").arg(language));
    QFile::remove(file);
    if (content != "-") {
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
    }
    if (language != QLatin1String("ENU")) {
        const QString folder = m_home->path() + QStringLiteral("/.config/veltrano/ocellus");
        QVERIFY(QDir().mkpath(folder));
        QSettings ini(folder + QStringLiteral("/ocellus.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("function-customize/LanguageCurrent"), 2);
    }

    QProcess *client = start(program);
    if (!starts) {
        QCOMPARE(exitCodeOf(client), 255);
        const QList<QByteArray> lines = client->readAllStandardError().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(file.toUtf8()), lines[0].constData());
        return;
    }
    QByteArray err;
    const QDeadlineTimer deadline(ChildHangMs);
    while (!err.contains("English is shown instead") && client->state() == QProcess::Running &&
           !deadline.hasExpired()) {
        client->waitForReadyRead(int(deadline.remainingTime()));
        err += client->readAllStandardError();
    }
    err += client->readAllStandardError();
    QVERIFY2(err.contains("English is shown instead") && err.contains(file.toUtf8()),
             err.constData());
    QCOMPARE(client->state(), QProcess::Running);
}

OCELLUS_TEST_MAIN_CORE(TestStartup)
#include "tst_startup.moc"
