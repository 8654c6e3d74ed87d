/*
 * Checks MiniDumper in two ways: file names and calendar fields are computed by direct calls,
 * while crash handling is observed from outside, on a helper that dies in its own process. Each
 * row of crash_data() names a way to die; crash() copies the helper into an empty folder, starts
 * it through runChild() and then examines the wait status, the captured stderr and the dump left
 * on disk. The child runs in a fixed time zone and the test adds the same offset to its own clock
 * readings, so the time in the dump's name can be checked against the moments before and after the
 * run.
 */
#include "app/minidumper.h"
#include "support/testhome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

// Local time of the crashing child is 5 h 30 min ahead of UTC, so that a
// wrong or missing zone offset shows in the file name.
const char *const ChildZone = "TZ=OCL-05:30";
// Must match ChildZone with the sign turned round: a POSIX TZ value counts westwards, so -05:30
// lies east of UTC. Adding these 19800 seconds to UTC gives the child's clock.
constexpr qint64 ChildOffset = 5 * 3600 + 30 * 60;

// Built in UTC, so that the zone of the machine running the tests cannot shift a field.
QDateTime utcTime(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// finished stays false both when the program could not be started and when it had to be killed, so
// check it before status. status is the raw waitpid() value, to be taken apart with WIFSIGNALED
// and WTERMSIG.
struct ChildResult
{
    bool finished = false;
    int status = 0;
};

// Runs the program with stderr into a file; waits at most a minute.
ChildResult runChild(const QString &program, const QString &argument, const QString &stderrFile)
{
    // Named locals, because argv holds bare pointers into them that must stay valid until
    // posix_spawn() returns.
    const QByteArray path = QFile::encodeName(program);
    const QByteArray arg = argument.toLocal8Bit();
    char *argv[] = {const_cast<char *>(path.constData()), const_cast<char *>(arg.constData()),
                    nullptr};
    // An inherited TZ is left out first; with two entries it would be uncertain which one the
    // child obeys.
    QList<QByteArray> environment;
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (!entry.startsWith(QLatin1String("TZ=")))
            environment << entry.toLocal8Bit();
    }
    environment << ChildZone;
    // These pointers lead into the strings of environment, which must stay unchanged until the
    // child is started.
    QList<char *> envp;
    for (QByteArray &entry : environment)
        envp << entry.data();
    envp << nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, QFile::encodeName(stderrFile).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn() returns the error number itself; on failure there is no child to wait for.
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildResult result;
    if (spawned != 0)
        return result;

    // Polled rather than waited for, so that a hanging helper cannot block the test run. waitpid()
    // with WNOHANG returns 0 while the child still runs.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (waitpid(pid, &result.status, WNOHANG) == pid) {
            result.finished = true;
            return result;
        }
        QThread::msleep(10);
    }
    // The blocking wait reaps the killed child. status now tells of SIGKILL, but finished remains
    // false, so this is not mistaken for a crash of the helper's own.
    kill(pid, SIGKILL);
    waitpid(pid, &result.status, 0);
    return result;
}

} // namespace

class TestMiniDumper : public QObject
{
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void fileNameThatDoesNotFit();
    void calendar_data();
    void calendar();
    void crash_data();
    void crash();
};

void TestMiniDumper::fileName_data()
{
    // The folder is put in front exactly as given, so it has to bring its own closing slash; an
    // empty one yields the bare name.
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("appName");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("two-digit fields padded")
        << QByteArray() << QByteArray("viewer") << utcTime(2024, 3, 5, 7, 8, 9)
        << QByteArray("viewer_2024_03_05_07_08_09.dmp");
    QTest::newRow("folder in front")
        << QByteArray("/opt/ocellus/") << QByteArray("ocellus") << utcTime(1999, 12, 31, 23, 59, 58)
        << QByteArray("/opt/ocellus/ocellus_1999_12_31_23_59_58.dmp");
}

void TestMiniDumper::fileName()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, appName);
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, expected);
    const MiniDumper::Time t = {time.date().year(), time.date().month(),  time.date().day(),
                                time.time().hour(), time.time().minute(), time.time().second()};
    char out[256];
    QVERIFY(
        MiniDumper::formatFileName(out, sizeof out, folder.constData(), appName.constData(), t));
    QCOMPARE(QByteArray(out), expected);
}

void TestMiniDumper::fileNameThatDoesNotFit()
{
    // The expected name has 33 characters. A size of 33 leaves no room for the terminating null
    // and must be refused; 34 is just enough.
    const MiniDumper::Time t = {2024, 3, 5, 7, 8, 9};
    const QByteArray expected = "/d/viewer_2024_03_05_07_08_09.dmp";
    // Filled with 'x', so that a null in front afterwards proves that the refused call left an
    // empty string.
    QByteArray out(64, 'x');
    QVERIFY(!MiniDumper::formatFileName(out.data(), size_t(expected.size()), "/d/", "viewer", t));
    QCOMPARE(out.at(0), '\0');
    QVERIFY(
        MiniDumper::formatFileName(out.data(), size_t(expected.size() + 1), "/d/", "viewer", t));
    QCOMPARE(QByteArray(out.constData()), expected);
}

void TestMiniDumper::calendar_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::newRow("epoch") << utcTime(1970, 1, 1, 0, 0, 0);
    // This is second -1. Division that truncates towards zero would put it on day 0, 1 January
    // 1970, instead of the day before.
    QTest::newRow("before the epoch") << utcTime(1969, 12, 31, 23, 59, 59);
    QTest::newRow("leap day") << utcTime(2024, 2, 29, 12, 34, 56);
    QTest::newRow("day after a leap day") << utcTime(2024, 3, 1, 0, 0, 0);
    // 2000 divides by 400 and has a 29 February; 2100 divides only by 100, so there 1 March
    // follows 28 February.
    QTest::newRow("leap century") << utcTime(2000, 2, 29, 23, 59, 59);
    QTest::newRow("century without leap day") << utcTime(2100, 3, 1, 0, 0, 0);
    // 2147483648 seconds, one more than a signed 32-bit number holds.
    QTest::newRow("past 32-bit seconds") << utcTime(2038, 1, 19, 3, 14, 8);
    QTest::newRow("new year's eve") << utcTime(2023, 12, 31, 23, 59, 59);
}

// A round trip: Qt turns the date into seconds, MiniDumper turns them back into fields.
void TestMiniDumper::calendar()
{
    QFETCH(QDateTime, time);
    const MiniDumper::Time t = MiniDumper::timeFromSeconds(time.toSecsSinceEpoch());
    QCOMPARE(utcTime(t.year, t.month, t.day, t.hour, t.minute, t.second), time);
}

void TestMiniDumper::crash_data()
{
    // An empty alsoInDump or stderrText means that nothing is checked there, not that the text
    // must be absent.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<bool>("inLogFolder");
    QTest::addColumn<QString>("alsoInDump");
    QTest::addColumn<QString>("stderrText");
    QTest::newRow("null write") << "segv" << SIGSEGV << "SIGSEGV" << false << "fault address: 0x0\n"
                                << QString();
    QTest::newRow("in another thread")
        << "thread" << SIGSEGV << "SIGSEGV" << false << "fault address: 0x0\n"
        << QString();
    // Needs the alternate stack: the thread's own one is used up.
    QTest::newRow("stack overflow")
        << "overflow" << SIGSEGV << "SIGSEGV" << false << QString() << QString();
    QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT" << false << QString() << QString();
    QTest::newRow("second dumper")
        << "second" << SIGABRT << "SIGABRT" << false << QString() << "second instance";
    QTest::newRow("executable folder gone")
        << "nofolder" << SIGSEGV << "SIGSEGV" << true << QString() << QString();
}

void TestMiniDumper::crash()
{
    QFETCH(QString, mode);
    QFETCH(int, signalNumber);
    QFETCH(QString, signalName);
    QFETCH(bool, inLogFolder);
    QFETCH(QString, alsoInDump);
    QFETCH(QString, stderrText);

    // A copy of the helper alone in a folder, so that its dumps land there
    // and not among the build's files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The helper gets a subfolder to itself, apart from stderr.txt: in "nofolder" mode it removes
    // this folder with rmdir(), which fails unless the folder is empty.
    const QString exeFolder = dir.filePath(QStringLiteral("bin"));
    const QString helper = exeFolder + QStringLiteral("/crashhelper");
    QVERIFY(QDir().mkpath(exeFolder));
    QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/crashhelper"), helper));
    const QString logFolder = QDir::homePath() + QStringLiteral("/crashhelper/log");
    // Dumps from an earlier run would upset the count of exactly one below.
    QDir(QDir::homePath() + QStringLiteral("/crashhelper")).removeRecursively();

    const QString stderrFile = dir.filePath(QStringLiteral("stderr.txt"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(ChildOffset);
    const ChildResult child = runChild(helper, mode, stderrFile);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(ChildOffset);
    QVERIFY2(child.finished, "the crashing helper did not end");
    // A normal exit means that no crash happened: the helper returns 3 when it gets past its mode
    // and 2 when it cannot remove its folder.
    QVERIFY2(WIFSIGNALED(child.status),
             qPrintable(QStringLiteral("exit status %1").arg(child.status)));
    QCOMPARE(WTERMSIG(child.status), signalNumber);

    QFile err(stderrFile);
    QVERIFY(err.open(QIODevice::ReadOnly));
    const QString errText = QString::fromLocal8Bit(err.readAll());
    if (!stderrText.isEmpty())
        QVERIFY2(errText.contains(stderrText), qPrintable(errText));

    const QStringList dumps =
        QDir(inLogFolder ? logFolder : exeFolder).entryList({QStringLiteral("*.dmp")}, QDir::Files);
    QVERIFY2(dumps.size() == 1, qPrintable(dumps.join(' ') + " / stderr: " + errText));
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^crashhelper_(\\d{4}(_\\d\\d){5})\\.dmp$"))
            .match(dumps.first());
    QVERIFY2(name.hasMatch(), qPrintable(dumps.first()));
    // The name is the child's local time.
    QDateTime stamp =
        QDateTime::fromString(name.captured(1), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    // Keeps the digits and only declares them UTC, which makes them comparable with the shifted
    // clock readings.
    stamp.setTimeZone(QTimeZone::utc());
    QVERIFY2(stamp.isValid(), qPrintable(dumps.first()));
    // Compared in whole seconds, since the name carries no fraction: a start at 10:00:00.9 may
    // rightly give a stamp of 10:00:00.
    QVERIFY2(stamp.toSecsSinceEpoch() >= before.toSecsSinceEpoch() &&
                 stamp.toSecsSinceEpoch() <= after.toSecsSinceEpoch(),
             qPrintable(dumps.first() + " not between " + before.toString(Qt::ISODate) + " and " +
                        after.toString(Qt::ISODate)));

    QFile dump((inLogFolder ? logFolder : exeFolder) + QLatin1Char('/') + dumps.first());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QCOMPARE(dump.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    const QString content = QString::fromLocal8Bit(dump.readAll());
    QVERIFY2(content.contains(QStringLiteral("signal: %1 %2\n").arg(signalNumber).arg(signalName)),
             qPrintable(content));
    if (!alsoInDump.isEmpty())
        QVERIFY2(content.contains(alsoInDump), qPrintable(content));
    // Counting starts at the heading, so that addresses printed before it do not pass for stack
    // frames.
    const qsizetype trace = content.indexOf(QStringLiteral("backtrace:\n"));
    QVERIFY2(trace > 0, qPrintable(content));
    QVERIFY2(content.mid(trace).count(QStringLiteral("[0x")) >= 3, qPrintable(content));
}

OCELLUS_TEST_MAIN_CORE(TestMiniDumper)
#include "tst_minidumper.moc"
