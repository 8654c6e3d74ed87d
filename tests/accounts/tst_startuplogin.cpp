// Start-up as far as the login: the client runs in a child process of this
// test (the same program with "--client"), whose dialogs are answered
// through the dialog hook and which reports what it showed and who got in.
#include "support/hangguard.h"
#include "support/testhome.h"

#include "accounts/widget_account_addsupper.h"
#include "accounts/widget_account_login.h"
#include "app/startup.h"
#include "core/passwordhash.h"
#include "data/dataservices.h"
#include "data/luuser.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

// --- the client side -------------------------------------------------------

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    // A pipe is block-buffered, so without the flush a client killed for hanging would lose its
    // last lines, and the hang message built in start() would lack them.
    std::fflush(stdout);
}

// Answers each dialog as OCELLUS_TEST_ANSWER says: "register:name:password:auto",
// "login:name:password" or "cancel".
int answerDialog(Dialog_Base *dialog)
{
    // The class of the content widget decides which form is filled in. Any other content, such as
    // the wizard, is reported but left untouched, and the result its dialog already holds goes
    // back to the caller.
    QWidget *content = dialog->contentWidget();
    report(QStringLiteral("dialog=") + QString::fromLatin1(content->metaObject()->className()));
    // "register:boss:secret9:0" gives four parts. value() returns an empty string for a part that
    // is not there, so the one-part answer "cancel" falls through to the cancel buttons. A name or
    // password with a colon in it would be cut in two.
    const QStringList answer = qEnvironmentVariable("OCELLUS_TEST_ANSWER").split(QLatin1Char(':'));
    if (auto *form = qobject_cast<Widget_Account_AddSupper *>(content)) {
        if (answer.value(0) == QLatin1String("register")) {
            form->userNameEdit()->setText(answer.value(1));
            form->passwordEdit()->setText(answer.value(2));
            form->confirmEdit()->setText(answer.value(2));
            form->autoLoginBox()->setChecked(answer.value(3) == QLatin1String("1"));
            form->registerButton()->click();
        } else {
            form->cancelButton()->click();
        }
    } else if (auto *form = qobject_cast<Widget_Account_Login *>(content)) {
        if (answer.value(0) == QLatin1String("login")) {
            form->userNameBox()->setEditText(answer.value(1));
            form->passwordEdit()->setText(answer.value(2));
            form->loginButton()->click();
        } else {
            form->cancelButton()->click();
        }
    }
    // click() emits before it returns, so the form's directly connected slots have run by now and
    // the result is the one they left.
    return dialog->result();
}

// Once the event loop runs with the main window on screen: who is in.
void watchForMainWindow()
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        // Level 1 is the application's own loop and nothing nested in it. A tick that arrives
        // while a modal loop runs, at level 2, is dropped, and the timer tries again 50 ms later.
        if (QThread::currentThread()->loopLevel() != 1)
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Being visible is part of the test: a main window that exists but is still hidden
            // does not count as having got in.
            if (w->objectName() != QLatin1String("mainwindow") || !w->isVisible())
                continue;
            // With nobody logged in the line reads "user=- type=-1", so a window shown without a
            // login fails the comparison instead of crashing the client.
            const LUUser *user = Service::getCurUser();
            report(QStringLiteral("window=%1 user=%2 type=%3")
                       .arg(w->windowTitle(), user ? user->Name : QStringLiteral("-"))
                       .arg(user ? int(user->Type) : -1));
            // This ends the loop that runClient() is waiting in, so the window line is followed by
            // runClientSide()'s exit line.
            QCoreApplication::exit(0);
            return;
        }
    });
    timer->start(50);
}

int runClientSide(char *program)
{
    // The hook has to be in place before runClient(), because the login dialogs come up inside
    // that call and would otherwise wait for a person.
    Dialog_Base::setExecHook(answerDialog);
    // No application object exists yet, and a timer needs one. Qt calls a pre-routine while the
    // application is being constructed, which puts the timer in place before any main window.
    qAddPreRoutine(watchForMainWindow);
    // The client sees a plain start: "--client" is not passed on, and the null closes the array as
    // it does in a real argv.
    char *argv[] = {program, nullptr};
    const int rc = runClient(1, argv);
    // This line appears only when runClient() has returned, so its absence tells a crash or a hang
    // from an orderly end.
    report(QStringLiteral("exit=%1").arg(rc));
    return rc;
}

// --- the test side ---------------------------------------------------------

struct Run
{
    // -1 means not run yet; start() stores -2 for a client that crashed or was killed.
    int exitCode = -1;
    QStringList lines;
    // Empty when the client ended by itself; else what it did meanwhile.
    QString hang;
};

} // namespace

class TestStartupLogin : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. Clients started within one function share its
    // home, so a second start finds the user and settings the first one left.
    void init();
    void autoCreatedSuperUserStartsStraightIn();
    void firstStartAsksForTheSuperUser();
    void refusingTheFirstSuperUserEnds();
    void rememberedUserAndTheLoginDialog();

private:
    // These paths are built on m_home and are valid only once init() has run.
    QString folder() const;
    QString settingsFile() const;
    QString dbFile() const { return folder() + QStringLiteral("/tst_startuplogin.db"); }
    // The user's settings file as the shipped one, with these changes.
    void writeSettings(const QVariantMap &changes);
    Run start(const QString &answer);
    // Gives the first column of the first row as text, or an empty string when the database does
    // not open, the query fails or there is no row.
    QString column(const QString &sql);

    std::unique_ptr<QTemporaryDir> m_home;
};

QString TestStartupLogin::folder() const
{
    // The client arrives at this folder through the XDG_CONFIG_HOME that start() sets, so the two
    // must change together.
    return m_home->path() + QStringLiteral("/.config/veltrano/tst_startuplogin");
}

QString TestStartupLogin::settingsFile() const
{
    return folder() + QStringLiteral("/tst_startuplogin.ini");
}

void TestStartupLogin::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // start() points TMPDIR here. Setting the variable creates nothing, so the folder has to exist
    // before a client runs.
    QDir().mkpath(m_home->path() + QStringLiteral("/tmp"));
    // The cost of a password hash grows with its iteration count. This first call also puts the
    // settings file in place for the tests that change nothing else.
    writeSettings({{PasswordHash::iterationsKey(), 1000}});
}

void TestStartupLogin::writeSettings(const QVariantMap &changes)
{
    // Only the first call copies the shipped file. Later calls change single keys and keep what a
    // client has written since.
    if (!QFileInfo::exists(settingsFile())) {
        QDir().mkpath(folder());
        // A failure here returns from this helper only; the calling test is marked as failed but
        // runs on.
        QVERIFY(QFile::copy(TestHome::binDir() + QStringLiteral("/default.ini"), settingsFile()));
        // QFile::copy() takes over the permissions of the source, and a read-only default.ini
        // would give a copy that cannot be changed.
        QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner);
    }
    // The values reach the disk at the latest when this local object is destroyed, which is before
    // the caller can start a client.
    QSettings ini(settingsFile(), QSettings::IniFormat);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        ini.setValue(it.key(), it.value());
}

Run TestStartupLogin::start(const QString &answer)
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("TMPDIR"), m_home->path() + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OCELLUS_TEST_ANSWER"), answer);
    client.setProcessEnvironment(env);
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client")});
    Run run;
    // Only a hung client takes this long; a loaded machine's is slow.
    const bool ended = client.waitForFinished(ChildHangMs);
    if (!ended) {
        // The second wait lets the killed process end, so that its status and the output it left
        // can be read below.
        client.kill();
        client.waitForFinished();
    }
    // exitCode() means nothing after a crash or a kill, hence the separate value.
    run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -2;
    for (const QByteArray &line : client.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            run.lines << QString::fromUtf8(line);
    if (!ended) {
        // The printed lines and the error text go in with one arg() call, so a "%4" among the
        // lines is not taken for a placeholder.
        run.hang = QStringLiteral("the client (%1) did not end in %2 ms; it printed [%3]; its "
                                  "error output ends: %4")
                       .arg(answer)
                       .arg(ChildHangMs)
                       .arg(run.lines.join(QStringLiteral(" | ")),
                            QString::fromLocal8Bit(client.readAllStandardError().right(2000)));
    }
    return run;
}

QString TestStartupLogin::column(const QString &sql)
{
    // The inner block destroys the query and the connection object before removeDatabase(), which
    // otherwise warns that the connection is still in use.
    QString out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(dbFile());
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                out = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
    return out;
}

void TestStartupLogin::autoCreatedSuperUserStartsStraightIn()
{
    writeSettings({{QStringLiteral("function-customize/auto_create_super"), true}});
    // No form should ask for this answer. If the registration form did appear, it would be
    // cancelled and the window line would be missing.
    const Run run = start(QStringLiteral("cancel"));
    QVERIFY2(run.hang.isEmpty(), qPrintable(run.hang));
    // The super user's first login opens the first-run wizard.
    QCOMPARE(run.lines, (QStringList{"dialog=Widget_Wizard",
                                     "window=Tst_startuplogin user=admin type=0", "exit=0"}));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(column(QStringLiteral("SELECT LoginTimes FROM TUser WHERE Name = 'admin'")),
             QStringLiteral("1"));
    const QString stored = column(QStringLiteral("SELECT Password FROM TUser WHERE Type = 0"));
    QVERIFY(PasswordHash::isHash(stored));
    // This edition sets no password of its own.
    QVERIFY(PasswordHash::verify(QString(), stored) != PasswordHash::Result::Mismatch);
}

void TestStartupLogin::firstStartAsksForTheSuperUser()
{
    const Run run = start(QStringLiteral("register:boss:secret9:0"));
    QVERIFY2(run.hang.isEmpty(), qPrintable(run.hang));
    QCOMPARE(run.lines, (QStringList{"dialog=Widget_Account_AddSupper", "dialog=Widget_Wizard",
                                     "window=Tst_startuplogin user=boss type=0", "exit=0"}));
    // One row shows that registering boss did not also create the admin user of the automatic way.
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM TUser")), QStringLiteral("1"));
}

void TestStartupLogin::refusingTheFirstSuperUserEnds()
{
    const Run run = start(QStringLiteral("cancel"));
    QVERIFY2(run.hang.isEmpty(), qPrintable(run.hang));
    QCOMPARE(run.lines, (QStringList{"dialog=Widget_Account_AddSupper", "exit=0"}));
    QCOMPARE(run.exitCode, 0);
    // column() returns an empty string on failure, so "0" also proves that the table was created
    // and could be read.
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM TUser")), QStringLiteral("0"));
}

void TestStartupLogin::rememberedUserAndTheLoginDialog()
{
    Run run = start(QStringLiteral("register:boss:secret9:1"));
    QVERIFY2(run.hang.isEmpty(), qPrintable(run.hang));
    // The third line, after the registration form and the wizard. value() gives an empty string if
    // the client printed fewer, where an index would assert.
    QCOMPARE(run.lines.value(2), QStringLiteral("window=Tst_startuplogin user=boss type=0"));

    // Remembered: straight in, and no wizard after the first login.
    run = start(QStringLiteral("cancel"));
    QVERIFY2(run.hang.isEmpty(), qPrintable(run.hang));
    QCOMPARE(run.lines, (QStringList{"window=Tst_startuplogin user=boss type=0", "exit=0"}));
    QCOMPARE(column(QStringLiteral("SELECT LoginTimes FROM TUser WHERE Name = 'boss'")),
             QStringLiteral("2"));

    // The remembered name is gone: the login dialog.
    writeSettings({{QStringLiteral("autoLogin/username"), QStringLiteral("ghost")}});
    run = start(QStringLiteral("login:boss:secret9"));
    QVERIFY2(run.hang.isEmpty(), qPrintable(run.hang));
    QCOMPARE(run.lines, (QStringList{"dialog=Widget_Account_Login",
                                     "window=Tst_startuplogin user=boss type=0", "exit=0"}));
    QCOMPARE(column(QStringLiteral("SELECT LoginTimes FROM TUser WHERE Name = 'boss'")),
             QStringLiteral("3"));

    // Cancel there ends the client with 0 before any main window.
    run = start(QStringLiteral("cancel"));
    QVERIFY2(run.hang.isEmpty(), qPrintable(run.hang));
    QCOMPARE(run.lines, (QStringList{"dialog=Widget_Account_Login", "exit=0"}));
    QCOMPARE(run.exitCode, 0);
}

int main(int argc, char **argv)
{
    // The client branch comes before TestHome and QApplication: a process can hold only one
    // application object, and the client's folders are those its parent set in the environment.
    if (argc > 1 && std::strcmp(argv[1], "--client") == 0)
        return runClientSide(argv[0]);
    TestHome testHome;
    QApplication app(argc, argv);
    TestStartupLogin tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_startuplogin.moc"
