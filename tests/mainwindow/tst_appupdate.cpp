// The client update against a real FTP server on 127.0.0.1 (started per
// test): the check, the question, the download with its progress, the
// signature, cancel, cut and missing transfers, and the opening of the
// installer after the client closed; servers that trickle, go silent,
// announce too much or send more than announced; files planted where the
// update once wrote.

#include "support/groupsfixture.h"
#include "support/hangguard.h"
#include "support/testhome.h"

#include "app/startup.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "mainwindow/appupdatecheck.h"
#include "mainwindow/cappupdate.h"
#include "mainwindow/cappupdateprogress.h"
#include "mainwindow/window_main.h"
#include "mainwindow/windowstatus.h"
#include "widgets/desktopopener.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <openssl/evp.h>

#include <memory>

#include <sys/stat.h>

namespace {

const QString User = QStringLiteral("updater");
const QString Password = QStringLiteral("s3cret");
const QString Installer = QStringLiteral("ocellus-setup.run");

// The public key is held as its 32 raw bytes, the form that setPublicKey() and verifySignature()
// are given. The private key is shared between copies of the pair and freed with the last one.
struct KeyPair
{
    QByteArray publicKey;
    std::shared_ptr<EVP_PKEY> key;
};

// Makes a fresh Ed25519 pair for each run, so no private key has to be stored with the tests. The
// results of the OpenSSL calls are not checked here; a failure shows up later as signatures that
// do not verify.
KeyPair makeKey()
{
    EVP_PKEY *raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &raw);
    KeyPair pair;
    pair.key.reset(raw, EVP_PKEY_free);
    // OpenSSL reads this as the room in the buffer and writes back the length used, so it must
    // match the resize below.
    size_t size = 32;
    pair.publicKey.resize(32);
    EVP_PKEY_get_raw_public_key(raw, reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                                &size);
    return pair;
}

// Returns the raw 64 byte Ed25519 signature over the whole data, which is what publish() stores
// beside the installer.
QByteArray sign(const KeyPair &pair, const QByteArray &data)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest stays null because Ed25519 hashes internally and OpenSSL refuses a separate one.
    // For the same reason the data is signed in one call and not fed in pieces.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pair.key.get());
    QByteArray signature(64, '\0');
    size_t size = 64;
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    return signature;
}

// Creates missing parent folders and replaces the content of an existing file. A failing QVERIFY
// here marks the test as failed but returns only from this helper, so the caller goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Writes the update description used on both sides: init() calls it for the local copy, publish()
// for the one on the server. QSettings saves when it is destroyed at the end of this function, so
// the file is complete when the caller continues.
void writeIni(const QString &path, const QString &version, const QString &installer)
{
    // QSettings merges into a file that is already there, so the old one is removed to leave just
    // the four keys below.
    QFile::remove(path);
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Version_Info/version"), version);
    ini.setValue(QStringLiteral("Version_Info/app_file_name"), installer);
    ini.setValue(QStringLiteral("Version_Info/ini_file_name"), QStringLiteral("RUZUpdateCfg.ini"));
    // Must match the folder in FtpServer::windows(), where the tests put the files.
    ini.setValue(QStringLiteral("Version_Info/server_path"), QStringLiteral("ocellus"));
}

// Stands in for the temporary folder all local users share (TMPDIR) while
// it lives.
struct SharedTempFolder
{
    explicit SharedTempFolder(const QString &folder) : path(folder), m_old(qgetenv("TMPDIR"))
    {
        // The folder must exist before anything asks for a temporary file, as creating one inside
        // a missing folder fails.
        QDir().mkpath(path);
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~SharedTempFolder() { qputenv("TMPDIR", m_old); }
    // A copy would restore TMPDIR a second time, possibly while the first object is still meant to
    // be in force.
    SharedTempFolder(const SharedTempFolder &) = delete;
    SharedTempFolder &operator=(const SharedTempFolder &) = delete;

    const QString path;

private:
    const QByteArray m_old;
};

// The pyftpdlib server of ftpserver.py over a folder of its own.
class FtpServer
{
public:
    // Starts the script and waits until it has printed its port. The root folder exists from
    // construction on, so files can be published before this call. On false, error holds the
    // reason; on true, port is above 0 and can be given to makeUpdate().
    bool start(int throttle = 0, bool mute = false)
    {
        QStringList args{QStringLiteral(FTPSERVER_SCRIPT), QStringLiteral("--root"), root.path(),
                         QStringLiteral("--user"), User, QStringLiteral("--password"), Password};
        // 0 means no limit, in which case the option is left out altogether.
        if (throttle > 0)
            args << QStringLiteral("--throttle") << QString::number(throttle);
        if (mute)
            args << QStringLiteral("--mute");
        // Keeps error output away from the port line on standard output and leaves it readable for
        // the message below.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral("/usr/bin/python3"), args);
        // Its first line is the port it listens on; only a hung server
        // takes until the deadline.
        const QDeadlineTimer deadline(ChildHangMs);
        if (!process.waitForStarted(ChildHangMs)) {
            error = QStringLiteral("the FTP server did not start: ") + process.errorString();
            return false;
        }
        // One wait may end with only part of a line received, so it repeats until a whole line is
        // there, the process has ended or the deadline is over.
        while (!process.canReadLine() && process.state() == QProcess::Running &&
               !deadline.hasExpired())
            process.waitForReadyRead(int(deadline.remainingTime()));
        // toInt() gives 0 for text that is no number, so a garbled first line is treated like a
        // missing one.
        port = process.canReadLine() ? process.readLine().trimmed().toInt() : 0;
        if (port <= 0) {
            // Says whether the server hung or ended, and adds the last 2000 characters of its
            // error output, where Python puts the actual exception.
            error = QStringLiteral("the FTP server printed no port (%1): %2")
                        .arg(process.state() == QProcess::Running ? QStringLiteral("still running")
                                                                  : QStringLiteral("ended"),
                             QString::fromLocal8Bit(process.readAllStandardError().right(2000)));
        }
        return port > 0;
    }
    ~FtpServer()
    {
        // Asks the server to end and kills it if it is still there after three seconds, so that a
        // hung server cannot outlive its test.
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
    }
    QString windows() const { return root.path() + QStringLiteral("/ocellus/Windows/"); }

    // Declared before the process, so it is destroyed after it: the folder is deleted only when
    // the server no longer uses it.
    QTemporaryDir root;
    QProcess process;
    // Stays 0 until start() has succeeded. makeUpdate() copies the value, so the server must be
    // running before the update is made.
    int port = 0;
    QString error; // why start() failed
};

} // namespace

class TestAppUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GroupsFixture::setUp();
        GroupsFixture::login(0);
        GroupsFixture::startModels();
        m_key = makeKey();
        m_otherKey = makeKey();
        // These 614400 bytes are the measure for the other numbers in this class: they lie above
        // the 100 KB cap of hostileServers() and take a little over nine seconds at 64 KB a
        // second.
        m_payload.resize(600 * 1024);
        for (int i = 0; i < m_payload.size(); ++i)
            m_payload[i] = char((i * 7919) >> 3);
    }
    void init();
    void cleanup();

    void versions_data();
    void versions();
    void baseNames_data();
    void baseNames();
    void signatures_data();
    void signatures();

    void newerVersionDownloadsAndOpens_data();
    void newerVersionDownloadsAndOpens();
    void nothingAskedWhenCheckFails_data();
    void nothingAskedWhenCheckFails();
    void refusedAnswerDownloadsNothing();
    void failedDownloads_data();
    void failedDownloads();
    void cancelDeletesPartialFile();
    void hostileServers_data();
    void hostileServers();
    void silentServerEndsTheCheck();
    void plantedFilesAreLeftAlone();
    void ownFolderGoesAfterAFailure();
    void installerNotOpenedWhenBackupFails();

private:
    // A prepared update against the server, with its own download folder.
    CAppUpdate *makeUpdate(const FtpServer &server, const QString &password = Password);
    // Places the INI, the payload under the installer's name and, unless the signature is null,
    // the .sig file beside it.
    void publish(FtpServer &server, const QString &version, const QString &installer,
                 const QByteArray &signature);

    KeyPair m_key;
    // A valid key the update is not told about, for signatures that are well formed but come from
    // the wrong signer.
    KeyPair m_otherKey;
    QByteArray m_payload;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_localIni;
    // Counts confirm boxes only; other dialogs pass through the hook without being counted.
    int m_questions = 0;
    // What each hooked dialog returns. init() sets it back to yes, so a test that wants a refusal
    // changes it before it starts the update.
    int m_answer = RESULT_YES;
    // Addresses handed to the desktop opener; the fake handler records them and launches nothing.
    QList<QUrl> m_opened;
};

// Runs before each data row and gives it a new work folder with a local INI at version 1.0.0, an
// empty download folder, and counters and pending installer set back.
void TestAppUpdate::init()
{
    // Removes the window status an earlier window may have saved, so each main window starts from
    // the same state.
    QFile::remove(windowStatusFilePath());
    m_work = std::make_unique<QTemporaryDir>();
    m_localIni = m_work->path() + QStringLiteral("/local/RUZUpdateCfg.ini");
    QDir().mkpath(m_work->path() + QStringLiteral("/local"));
    QDir().mkpath(m_work->path() + QStringLiteral("/download"));
    writeIni(m_localIni, QStringLiteral("1.0.0"), Installer);
    m_questions = 0;
    m_answer = RESULT_YES;
    m_opened.clear();
    Service::getSettings()->pendingInstallerUrl.clear();
    // The hook answers in place of a modal dialog, which would otherwise wait for a user and block
    // the test.
    Dialog_Base::setExecHook([this](Dialog_Base *dialog) {
        if (qobject_cast<Widget_ConfirmBox *>(dialog->contentWidget()))
            ++m_questions;
        return m_answer;
    });
    DesktopOpener::setHandler([this](DesktopOpener::Action, const QUrl &url) {
        m_opened << url;
        // Reports success, so the caller goes on as if the desktop had opened the file.
        return true;
    });
}

void TestAppUpdate::cleanup()
{
    // Both handlers capture this test object and change its members, so they are taken out before
    // anything else can call them.
    Dialog_Base::setExecHook({});
    DesktopOpener::setHandler({});
    m_work.reset();
}

// Builds an update for the running server that believes version 1.0.0 is installed. It has no
// parent; the tests pass it to startAppUpdate() and do not delete it themselves. A different
// password makes the login fail.
CAppUpdate *TestAppUpdate::makeUpdate(const FtpServer &server, const QString &password)
{
    auto *update = new CAppUpdate;
    update->setParams(QStringLiteral("127.0.0.1"), User, password, QStringLiteral("1.0.0"),
                      m_localIni, server.port);
    update->setPublicKey(m_key.publicKey);
    update->setDownloadFolder(m_work->path() + QStringLiteral("/download"));
    // Short enough for a silent server to be given up well within the 30 seconds that
    // silentServerEndsTheCheck() waits.
    update->setStallSeconds(5);
    return update;
}

void TestAppUpdate::publish(FtpServer &server, const QString &version, const QString &installer,
                            const QByteArray &signature)
{
    writeIni(server.windows() + QStringLiteral("RUZUpdateCfg.ini"), version, installer);
    writeFile(server.windows() + installer, m_payload);
    // Null means no .sig file at all, whereas an empty but non-null array would create an empty
    // one.
    if (!signature.isNull())
        writeFile(server.windows() + installer + QStringLiteral(".sig"), signature);
}

void TestAppUpdate::versions_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.0.0 / 1.0.1") << "1.0.0" << "1.0.1" << true;
    QTest::newRow("1.0.0 / 1.0.0") << "1.0.0" << "1.0.0" << false;
    QTest::newRow("second component decides: 1.2.0 / 1.1.9") << "1.2.0" << "1.1.9" << false;
    // Compared as text, "1.10" would sort before "1.9"; compared part by part as numbers, 10 is
    // above 9.
    QTest::newRow("numbers, not text: 1.9 / 1.10") << "1.9" << "1.10" << true;
    QTest::newRow("numbers, not text: 1.10 / 1.9") << "1.10" << "1.9" << false;
    // The missing third part counts as 0, so 1.0 is read as 1.0.0 and lies below 1.0.1.
    QTest::newRow("missing counts 0: 1.0 / 1.0.1") << "1.0" << "1.0.1" << true;
    QTest::newRow("missing counts 0: 1.0.0 / 1.0") << "1.0.0" << "1.0" << false;
    QTest::newRow("shorter server, newer: 1.0.5 / 1.1") << "1.0.5" << "1.1" << true;
    // A server version that cannot be read as numbers is not newer, so a damaged INI leads to no
    // question.
    QTest::newRow("not a number on the server") << "1.0.0" << "1.x" << false;
    QTest::newRow("empty server version") << "1.0.0" << "" << false;
    // Plain toInt() accepts "+1", which would turn this into 1.1 and make it newer than 1.0.0, so
    // the parts must consist of digits.
    QTest::newRow("sign is no digit") << "1.0.0" << "1.+1" << false;
}

void TestAppUpdate::versions()
{
    QFETCH(QString, local);
    QFETCH(QString, server);
    QFETCH(bool, newer);
    QCOMPARE(AppUpdateCheck::isNewerVersion(local, server), newer);
}

// A name with a path in it is refused as a whole and not cut down to its last part: "../x" gives
// an empty string, not "x".
void TestAppUpdate::baseNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "ocellus-setup.run" << "ocellus-setup.run";
    QTest::newRow("parent path") << "../x" << "";
    QTest::newRow("parent alone") << ".." << "";
    QTest::newRow("absolute") << "/etc/x" << "";
    QTest::newRow("sub folder") << "a/b" << "";
    QTest::newRow("backslash") << "a\\b" << "";
    QTest::newRow("empty") << "" << "";
}

void TestAppUpdate::baseNames()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);
    QCOMPARE(AppUpdateCheck::safeBaseName(name), kept);
}

void TestAppUpdate::signatures_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<bool>("valid");
    // The keys exist already, because QtTest calls initTestCase() before the data functions.
    const QByteArray good = sign(m_key, m_payload);
    QByteArray flipped = good;
    // Changes one bit and keeps the length at 64, so the row fails in the cryptographic check and
    // not in a length check.
    flipped[10] = char(flipped[10] ^ 1);
    QTest::newRow("raw signature") << good << false << true;
    // The verifier takes text form too, including the line break that command line tools tend to
    // add at the end.
    QTest::newRow("Base64 signature") << good.toBase64() + "\n" << false << true;
    QTest::newRow("another key's signature") << sign(m_otherKey, m_payload) << false << false;
    QTest::newRow("checked under another key") << good << true << false;
    QTest::newRow("one bit flipped") << flipped << false << false;
    QTest::newRow("truncated") << good.left(63) << false << false;
    // The test still writes a .sig file for this row, only with nothing in it. A file that is
    // absent is covered by failedDownloads().
    QTest::newRow("empty") << QByteArray() << false << false;
}

void TestAppUpdate::signatures()
{
    QFETCH(QByteArray, signature);
    QFETCH(bool, otherKey);
    QFETCH(bool, valid);
    const QString file = m_work->path() + QStringLiteral("/payload");
    writeFile(file, m_payload);
    writeFile(file + QStringLiteral(".sig"), signature);
    QCOMPARE(AppUpdateCheck::verifySignature(file, file + QStringLiteral(".sig"),
                                             otherKey ? m_otherKey.publicKey : m_key.publicKey),
             valid);
    // Without a public key nothing verifies, not even the rows whose signature is good.
    QVERIFY(!AppUpdateCheck::verifySignature(file, file + QStringLiteral(".sig"), QByteArray()));
}

void TestAppUpdate::newerVersionDownloadsAndOpens_data()
{
    QTest::addColumn<QString>("installer");
    QTest::newRow("listed installer") << Installer;
    // The update has to fetch a file that the INI names but the folder listing does not show.
    QTest::newRow("installer missing from the listing") << QStringLiteral("hidden-setup.run");
}

// Follows the whole path: check, question, download, closing of the window, backup and opening.
// The window hiding itself is the sign that the download has been accepted.
void TestAppUpdate::newerVersionDownloadsAndOpens()
{
    QFETCH(QString, installer);
    FtpServer server;
    publish(server, QStringLiteral("1.0.1"), installer, sign(m_key, m_payload));
    QVERIFY2(server.start(), qPrintable(server.error));

    Window_Main main;
    main.show();
    CAppUpdate *update = makeUpdate(server);
    QList<int> progress;
    connect(update, &CAppUpdate::updateCommandRequest, &main,
            [&progress](int value) { progress << value; });
    main.startAppUpdate(update);
    QTRY_COMPARE_WITH_TIMEOUT(m_questions, 1, ChildHangMs);
    QTRY_VERIFY_WITH_TIMEOUT(!main.isVisible(), ChildHangMs);

    // The first value is -1, before any percent; then the values run from 0 to 100.
    QCOMPARE(progress.first(), -1);
    progress.removeFirst();
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), 100);
    // Each value must be above the one before, so a repeated percent is an error as well.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY2(progress.at(i) > progress.at(i - 1), "a percent came twice or went back");
    const QString path = m_work->path() + QStringLiteral("/download/") + installer;
    QCOMPARE(Service::getSettings()->pendingInstallerUrl, QStringLiteral("file://") + path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_payload);
    QVERIFY(!main.updateProgressDialog());

    // After the event loop: backed up, checked again, opened by the fake.
    QVERIFY(backUpForInstaller(m_key.publicKey));
    // Comparing the whole list also proves that the installer was opened just once.
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    const QString backup = QDir::homePath() + QStringLiteral("/ocellus/backup/");
    // Settings or database may not exist in the test home, so only those that do are looked for in
    // the backup.
    for (const QString &source : {appSettingsFileName(), appDatabaseFileName()}) {
        if (QFileInfo::exists(source))
            QVERIFY2(QFile::exists(backup + QFileInfo(source).fileName()), qPrintable(source));
    }
    // Guards against the loop above passing without having checked a single file.
    QVERIFY(!QDir(backup).isEmpty());
    // A file changed since the download is not opened.
    writeFile(path, m_payload + "x");
    // One added byte breaks the signature. The refusal shows that the file is verified again just
    // before opening and not only after the download.
    QVERIFY(!backUpForInstaller(m_key.publicKey));
    QCOMPARE(m_opened.size(), 1);
}

void TestAppUpdate::nothingAskedWhenCheckFails_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("localIni");
    QTest::addColumn<QString>("serverVersion");
    // Version 2.0 would be newer, so the password is the only reason why no question comes. The
    // next row isolates the missing local INI in the same way.
    QTest::newRow("wrong password") << "wrong" << true << "2.0";
    QTest::newRow("no local INI") << Password << false << "2.0";
    QTest::newRow("same version") << Password << true << "1.0.0";
    QTest::newRow("older version") << Password << true << "0.9.9";
}

void TestAppUpdate::nothingAskedWhenCheckFails()
{
    QFETCH(QString, password);
    QFETCH(bool, localIni);
    QFETCH(QString, serverVersion);
    FtpServer server;
    publish(server, serverVersion, Installer, sign(m_key, m_payload));
    QVERIFY2(server.start(), qPrintable(server.error));
    if (!localIni)
        QFile::remove(m_localIni);
    Window_Main main;
    CAppUpdate *update = makeUpdate(server, password);
    // Connected before the update starts, so an early end of the check cannot be missed.
    QSignalSpy ended(update, &CAppUpdate::checkEnded);
    main.startAppUpdate(update);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, ChildHangMs);
    // The argument false reports that the check found nothing to install, whether it failed or the
    // versions did not call for an update.
    QCOMPARE(ended.first().first().toBool(), false);
    // No question may follow the end: nothing marks that but a span.
    QTest::qWait(100);
    QCOMPARE(m_questions, 0);
}

void TestAppUpdate::refusedAnswerDownloadsNothing()
{
    FtpServer server;
    publish(server, QStringLiteral("1.1"), Installer, sign(m_key, m_payload));
    QVERIFY2(server.start(), qPrintable(server.error));
    // The version on the server is newer, so the question does come, and only this answer stops
    // the download.
    m_answer = RESULT_CANCEL;
    Window_Main main;
    main.show();
    CAppUpdate *update = makeUpdate(server);
    main.startAppUpdate(update);
    QTRY_COMPARE_WITH_TIMEOUT(m_questions, 1, ChildHangMs);
    // Declined: no progress dialog may open; nothing marks that but a span.
    QTest::qWait(300);
    QVERIFY(!main.updateProgressDialog());
    QVERIFY(main.isVisible());
    QVERIFY(QDir(m_work->path() + QStringLiteral("/download")).isEmpty());
}

// For a bad or absent signature the downloaded file stays on disk but is not offered for opening;
// in the other rows nothing is left. Each cause has its own message, so the rows also tell the
// failures apart.
void TestAppUpdate::failedDownloads_data()
{
    QTest::addColumn<QString>("installer");
    QTest::addColumn<QString>("published"); // the file the server holds
    QTest::addColumn<int>("signature");     // 0 good, 1 wrong, 2 none
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("toastId");
    QTest::newRow("wrong signature: refused and kept") << Installer << Installer << 1 << true << 91003;
    QTest::newRow("no signature: refused and kept") << Installer << Installer << 2 << true << 91003;
    // The signature is good here, so the broken transfer alone must cause the failure.
    QTest::newRow("cut transfer") << "cut-setup.run" << "cut-setup.run" << 0 << false << 91001;
    QTest::newRow("installer missing on the server") << Installer << "" << 0 << false << 91000;
    QTest::newRow("server names a path") << "../x" << "" << 0 << false << 91004;
}

void TestAppUpdate::failedDownloads()
{
    QFETCH(QString, installer);
    QFETCH(QString, published);
    QFETCH(int, signature);
    QFETCH(bool, kept);
    QFETCH(int, toastId);
    FtpServer server;
    // The files are not written through publish(), because the name in the INI and the file on the
    // server differ in some rows; for "../x" publish() would write outside the folder.
    writeIni(server.windows() + QStringLiteral("RUZUpdateCfg.ini"), QStringLiteral("1.0.1"),
             installer);
    if (!published.isEmpty()) {
        writeFile(server.windows() + published, m_payload);
        if (signature != 2)
            writeFile(server.windows() + published + QStringLiteral(".sig"),
                      sign(signature == 0 ? m_key : m_otherKey, m_payload));
    }
    QVERIFY2(server.start(), qPrintable(server.error));
    // Drops messages left by earlier tests, so that exactly one can be expected below.
    GroupsFixture::takeToasts();

    Window_Main main;
    main.show();
    CAppUpdate *update = makeUpdate(server);
    QSignalSpy failed(update, &CAppUpdate::updateFailed);
    QSignalSpy finished(update, &CAppUpdate::downloadAppFinishRequest);
    main.startAppUpdate(update);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, ChildHangMs);
    // The failure signal may come before the dialog has closed, so this is waited for separately.
    QTRY_VERIFY(!main.updateProgressDialog());
    QCOMPARE(finished.count(), 0);
    QVERIFY(main.isVisible());
    QVERIFY(Service::getSettings()->pendingInstallerUrl.isEmpty());
    const QStringList toasts = GroupsFixture::takeToasts();
    QCOMPARE(toasts.size(), 1);
    // Compares only the part of the table text before its first percent sign, since a placeholder
    // there is filled in the shown message. A text without one is compared whole.
    QVERIFY2(toasts.first().startsWith(languageText(toastId).section(QLatin1Char('%'), 0, 0)),
             qPrintable(toasts.first()));
    const QString local = m_work->path() + QStringLiteral("/download/") +
                          AppUpdateCheck::safeBaseName(installer);
    // For "../x" the safe name is empty and local is then the download folder itself, which
    // exists. The second condition keeps that from counting as a kept file.
    QCOMPARE(QFile::exists(local) && !AppUpdateCheck::safeBaseName(installer).isEmpty(), kept);
    QVERIFY(m_opened.isEmpty());
}

void TestAppUpdate::cancelDeletesPartialFile()
{
    FtpServer server;
    // The signature is good and the version newer, so the download would succeed if it were not
    // cancelled.
    publish(server, QStringLiteral("1.0.1"), Installer, sign(m_key, m_payload));
    // About ten seconds for the payload.
    QVERIFY2(server.start(64 * 1024), qPrintable(server.error));
    Window_Main main;
    main.show();
    CAppUpdate *update = makeUpdate(server);
    QList<int> progress;
    connect(update, &CAppUpdate::updateCommandRequest, &main,
            [&progress](int value) { progress << value; });
    main.startAppUpdate(update);
    // A percent above 0 proves that data is arriving, so the cancel hits a running transfer and
    // the partial file is there to be deleted.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last() > 0, ChildHangMs);
    const QString partial = m_work->path() + QStringLiteral("/download/") + Installer;
    QVERIFY(QFile::exists(partial));
    QVERIFY(main.updateProgressDialog());
    auto *content = qobject_cast<CAppUpdateProgress *>(main.updateProgressDialog()->contentWidget());
    QVERIFY(content);
    // Clicks the real button, so its connection to the update is tested too.
    QTest::mouseClick(content->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(partial), ChildHangMs);
    // Cancelled: the window must stay; nothing marks that but a span.
    QTest::qWait(300);
    QVERIFY(main.isVisible());
    QVERIFY(Service::getSettings()->pendingInstallerUrl.isEmpty());
    // If 100 had been reached, the download would have ended before the cancel and the test would
    // prove nothing.
    QVERIFY(progress.last() < 100);
}

// Each row changes one limit or one server behaviour and leaves the others generous, so that its
// message can have only one cause.
void TestAppUpdate::hostileServers_data()
{
    QTest::addColumn<QString>("installer");
    QTest::addColumn<int>("throttle");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<int>("deadlineBase");
    QTest::addColumn<int>("toastId");
    const qint64 noCap = CAppUpdate::kDefaultMaxInstallerBytes;
    const int base = 60;
    // 300 bytes a second: the INI and the listing come, the installer
    // trickles under the minimum rate.
    QTest::newRow("trickle") << Installer << 300 << noCap << base << 91006;
    // 8 KB a second passes the minimum rate, but the 600 KB would take
    // 75 s against a deadline of 5 s plus 600 KB at 64 KB/s.
    QTest::newRow("slower than the deadline") << Installer << 8192 << noCap << 5 << 91006;
    // The cap is 102400 bytes against a payload of 614400. Here the listing already tells the
    // size; in the next row it has to be learned in another way.
    QTest::newRow("listed above the cap") << Installer << 0 << qint64(100 * 1024) << base << 91007;
    QTest::newRow("unlisted, its size above the cap")
        << QStringLiteral("hidden-setup.run") << 0 << qint64(100 * 1024) << base << 91007;
    QTest::newRow("more than announced")
        << QStringLiteral("more-setup.run") << 0 << noCap << base << 91008;
}

// Each ends with its message, keeps nothing and opens nothing.
void TestAppUpdate::hostileServers()
{
    QFETCH(QString, installer);
    QFETCH(int, throttle);
    QFETCH(qint64, cap);
    QFETCH(int, deadlineBase);
    QFETCH(int, toastId);
    FtpServer server;
    publish(server, QStringLiteral("1.0.1"), installer, sign(m_key, m_payload));
    QVERIFY2(server.start(throttle), qPrintable(server.error));
    GroupsFixture::takeToasts();
    Window_Main main;
    main.show();
    CAppUpdate *update = makeUpdate(server);
    // The limits are set before the update is started.
    update->setMaxInstallerBytes(cap);
    update->setDeadlineBaseSeconds(deadlineBase);
    QSignalSpy failed(update, &CAppUpdate::updateFailed);
    main.startAppUpdate(update);
    // The second row needs longest by its numbers: 5 s plus 600 KB at 64 KB/s, about 9.4 s, gives
    // a deadline of some 14.4 s, well inside these 30.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    QTRY_VERIFY(!main.updateProgressDialog());
    QVERIFY(main.isVisible());
    const QStringList toasts = GroupsFixture::takeToasts();
    QCOMPARE(toasts.size(), 1);
    QVERIFY2(toasts.first().startsWith(languageText(toastId).section(QLatin1Char('%'), 0, 0)),
             qPrintable(toasts.first()));
    // Hidden entries are listed as well, so a leftover listing or INI under a dotted name would be
    // noticed.
    QCOMPARE(QDir(m_work->path() + QStringLiteral("/download"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(Service::getSettings()->pendingInstallerUrl.isEmpty());
}

// A server that greets and then never answers: the silent check ends
// after the stall time and asks nothing.
void TestAppUpdate::silentServerEndsTheCheck()
{
    FtpServer server;
    // No files are published, because this server does not get as far as serving any.
    QVERIFY2(server.start(0, true), qPrintable(server.error));
    Window_Main main;
    CAppUpdate *update = makeUpdate(server);
    QSignalSpy ended(update, &CAppUpdate::checkEnded);
    main.startAppUpdate(update);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    // The silence ends the check like any other failure, with false and without a question.
    QCOMPARE(ended.first().first().toBool(), false);
    QCOMPARE(m_questions, 0);
    QCOMPARE(QDir(m_work->path() + QStringLiteral("/download"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Files and links at the names the update once used in the shared
// temporary folder are neither written, followed nor removed; the update
// works in a folder of its own.
void TestAppUpdate::plantedFilesAreLeftAlone()
{
    FtpServer server; // its folder outside the shared one
    // Set after the server was built, so that the server's own temporary folder does not appear
    // among the entries compared below.
    const SharedTempFolder shared(m_work->path() + QStringLiteral("/tmp"));
    const QString &tmp = shared.path;
    const QString victim = m_work->path() + QStringLiteral("/victim");
    // The first link points at this file. If the update wrote through the link, the text would
    // change.
    writeFile(victim, "victim");
    writeFile(tmp + QStringLiteral("/ocellus-setup.run"), "planted");
    QVERIFY(QFile::link(victim, tmp + QStringLiteral("/.ocellus-update-listing")));
    // The target of this link does not exist. Anyone opening the link for writing would create it,
    // so its absence at the end proves that the link was not followed.
    QVERIFY(QFile::link(m_work->path() + QStringLiteral("/created-through-a-link"),
                        tmp + QStringLiteral("/RUZUpdateCfg.ini")));
    // QDir::System is needed to list the broken link, which QDir leaves out otherwise.
    const QStringList planted = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden |
                                                    QDir::System | QDir::NoDotAndDotDot);

    publish(server, QStringLiteral("1.0.1"), Installer, sign(m_key, m_payload));
    QVERIFY2(server.start(), qPrintable(server.error));
    {
        Window_Main main;
        main.show();
        CAppUpdate *update = makeUpdate(server);
        // An empty folder name makes the update create its own folder below TMPDIR, instead of
        // using the one makeUpdate() had set.
        update->setDownloadFolder(QString());
        main.startAppUpdate(update);
        QTRY_VERIFY_WITH_TIMEOUT(!main.isVisible(), ChildHangMs);
    }
    // Read after the window is gone, so everything checked from here on is what outlives window
    // and update.
    const QString url = Service::getSettings()->pendingInstallerUrl;
    const QString installer = QUrl(url).toLocalFile();
    QVERIFY2(installer.startsWith(tmp + QStringLiteral("/ocellus-update-")), qPrintable(url));
    QVERIFY(installer.endsWith(QStringLiteral("/") + Installer));
    QFile file(installer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_payload);
    const QFileInfo own(QFileInfo(installer).absolutePath());
    // No right for group or others may be set, since other local users can reach the folder above
    // this one.
    QCOMPARE(int(own.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                      QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther)),
             0);
    // Only the installer and its signature stayed in it.
    QCOMPARE(QDir(own.absoluteFilePath()).entryList(QDir::AllEntries | QDir::Hidden |
                                                    QDir::NoDotAndDotDot),
             (QStringList{Installer, Installer + QStringLiteral(".sig")}));
    const QStringList after = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot);
    // The only change allowed in the shared folder is the one new folder. Sets are compared
    // because the order of the entries does not matter.
    QCOMPARE(QSet<QString>(after.cbegin(), after.cend()),
             QSet<QString>(planted.cbegin(), planted.cend()) << own.fileName());
    QFile plantedFile(tmp + QStringLiteral("/ocellus-setup.run"));
    QVERIFY(plantedFile.open(QIODevice::ReadOnly));
    QCOMPARE(plantedFile.readAll(), QByteArray("planted"));
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), QByteArray("victim"));
    QVERIFY(!QFile::exists(m_work->path() + QStringLiteral("/created-through-a-link")));
    // The link must still be a link; replacing it by a regular file would count as touching it.
    QVERIFY(QFileInfo(tmp + QStringLiteral("/RUZUpdateCfg.ini")).isSymLink());
    Service::getSettings()->pendingInstallerUrl.clear();
}

// Nothing to keep: the run's own folder goes with the update.
void TestAppUpdate::ownFolderGoesAfterAFailure()
{
    FtpServer server; // its folder outside the shared one
    const SharedTempFolder shared(m_work->path() + QStringLiteral("/tmp"));
    const QString &tmp = shared.path;
    // This installer fails because more arrives than was announced, a case in which nothing is
    // kept.
    publish(server, QStringLiteral("1.0.1"), QStringLiteral("more-setup.run"),
            sign(m_key, m_payload));
    QVERIFY2(server.start(), qPrintable(server.error));
    {
        Window_Main main;
        main.show();
        CAppUpdate *update = makeUpdate(server);
        update->setDownloadFolder(QString());
        QSignalSpy failed(update, &CAppUpdate::updateFailed);
        main.startAppUpdate(update);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, ChildHangMs);
        // While the update still exists its folder is there, which proves that one was made;
        // otherwise the empty listing after the block would say nothing.
        QCOMPARE(QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    }
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestAppUpdate::installerNotOpenedWhenBackupFails()
{
    const QString path = m_work->path() + QStringLiteral("/setup.run");
    writeFile(path, m_payload);
    // With a valid signature in place, the first refusal below can only come from the backup.
    writeFile(AppUpdateCheck::signaturePathOf(path), sign(m_key, m_payload));
    Service::getSettings()->pendingInstallerUrl = QUrl::fromLocalFile(path).toString();
    // A file where the backup folder should be: nothing can be copied. The
    // process lets anyone read what it makes, unless told otherwise.
    const mode_t umaskBefore = ::umask(0022);
    const QString backup = QDir::homePath() + QStringLiteral("/ocellus/backup");
    // Earlier tests may have left a real backup folder, and a file cannot be written over a
    // folder.
    QDir(backup).removeRecursively();
    writeFile(backup, "in the way");
    QVERIFY(!backUpForInstaller(m_key.publicKey));
    QVERIFY(m_opened.isEmpty());
    // With the obstacle gone the same call succeeds. The pending installer was not set again, so
    // the failed attempt must have kept it.
    QFile::remove(backup);
    QVERIFY(backUpForInstaller(m_key.publicKey));
    QCOMPARE(m_opened.size(), 1);
    // Made here, the folder of the copied database, settings and password
    // key is its owner's alone (0700), whatever the umask lets through.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // An ordinary new folder would get 0755 under the umask 0022, so the group and other bits show
    // whether the folder was restricted on purpose.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Masked because Qt also reports separate bits for the current user, which would make a plain
    // comparison with the owner bits fail.
    QCOMPARE(QFileInfo(backup).permissions() & (owner | others), owner);
    ::umask(umaskBefore);
}

OCELLUS_TEST_MAIN(TestAppUpdate)
#include "tst_appupdate.moc"
