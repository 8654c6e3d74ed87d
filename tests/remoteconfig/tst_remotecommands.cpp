// The window's device tests end to end: a page that sends the real remote
// commands stands in for the e-mail, DDNS, FTP and cloud pages; emulated
// devices answer with scripted replies, and the status line must show the
// text each answer stands for. Refusals, answers that hold nothing, an
// edit while the answer is outstanding and the detach on close.
#include "remoteconfigfixture.h"
#include "support/testhome.h"

#include "core/settings.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/remotecommand.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "widgets/desktopopener.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtEndian>
#include <QTest>

using namespace RemoteConfigTest;
using RemoteConfig::RemoteCommand;
using RemoteConfig::RemoteCommandPage;
using Op = RemoteCommandPage::Operation;

namespace {

// Sends each operation's command as the later pages do.
class CommandTestPage : public ParamDlg, public RemoteCommandPage
{
public:
    explicit CommandTestPage(QWidget *parent) : ParamDlg(parent)
    {
        infoLabel()->setText(QStringLiteral("Commands:test"));
        // Every operation gets its own button, indexed by the operation's value, so
        // operationButtons() and button() never meet a null entry. The buttons are children of the
        // page and go with it.
        for (int op = 0; op < OperationCount; ++op)
            m_buttons[op] = new QPushButton(this);
    }

    int getParam() override
    {
        // The page has no settings to fetch, so a load is nothing but the ready mark and the
        // result 0.
        setPageReady();
        return 0;
    }
    int getDefaultParam() override { return 0; }
    int setParam() override
    {
        // Counts the calls instead of sending anything: answers() compares the count with the
        // number of saves a reply should cause.
        ++writes;
        return 0;
    }

    // Returns 0 only when send() reports 0; any other value means the operation did not start.
    // refusals() uses both ways to fail: a value from the page itself and a send the device turns
    // down.
    int startOperation(Operation operation) override
    {
        // Tested before anything is sent, so the command has no reply pending after a refusal by
        // the page.
        if (refuseWith)
            return refuseWith;
        RemoteCommand *c = command(operation);
        if (!c)
            return 1;
        int id = 0;
        int size = 0;
        // Applies to the operations that set none of their own: the e-mail tests and the DDNS id
        // wait 60 s, the DDNS and FTP tests 120 s, the two cloud commands 30 s.
        int timeoutMs = 60000;
        switch (operation) {
        case EmailTest:
            // commandOf() names 301 for this operation whatever the bit says, so a scripted reply
            // meets the command only on a device whose info has the bit clear.
            id = deviceInfo()->bit(287, 4) ? 413 : 301;
            size = 308;
            break;
        case DdnsTest:
            id = 302;
            size = 124;
            timeoutMs = 120000;
            break;
        case DdnsId:
            // This command carries no data: size stays 0 and an empty array is sent.
            id = 403;
            break;
        case FtpTest:
            id = 323;
            size = 128;
            timeoutMs = 120000;
            break;
        case CloudActivate:
            id = 321;
            timeoutMs = 30000;
            break;
        case CloudUpgradeCheck:
            id = 337;
            size = 32;
            timeoutMs = 30000;
            break;
        case CloudEmailTest:
            id = 301;
            size = 308;
            break;
        default:
            return 1;
        }
        // Only the length of the block matters here. Its bytes are all zero, because the answer
        // comes from the script and not from the settings sent.
        return c->send(session(), id, QByteArray(size, '\0'), timeoutMs);
    }

    // Both cloud operations share one command object, so replyPending() on either of them speaks
    // for both. An operation outside the list gives null, which startOperation() turns into the
    // result 1.
    RemoteCommand *command(Operation operation) override
    {
        switch (operation) {
        case EmailTest:
            return &m_email;
        case DdnsTest:
            return &m_ddns;
        case DdnsId:
            return &m_ddnsId;
        case FtpTest:
            return &m_ftp;
        case CloudActivate:
        case CloudUpgradeCheck:
            return &m_cloud;
        case CloudEmailTest:
            return &m_cloudEmail;
        default:
            return nullptr;
        }
    }

    QList<QPair<Operation, QAbstractButton *>> operationButtons() override
    {
        QList<QPair<Operation, QAbstractButton *>> out;
        for (int op = 0; op < OperationCount; ++op)
            out.append({Operation(op), m_buttons[op]});
        return out;
    }
    // The whole page stands for each operation's widget, which is why the tests check isEnabled()
    // on the page itself once an operation has ended or been refused.
    QWidget *operationWidget(Operation) override { return this; }
    void detachReplyReceivers() override
    {
        // Goes over all commands, not just the one last sent, since several can be registered at
        // once.
        for (RemoteCommand *c : all())
            c->detach(session());
    }
    void setTested(bool on) override { tested = on; }
    int idResult() const override
    {
        // The result is a little-endian 32-bit number at offset 36, so the answer must hold at
        // least 36 + 4 = 40 bytes. A shorter one reads as -1, the same value the failed row
        // scripts.
        const QByteArray &data = m_ddnsId.reply().data;
        return data.size() >= 40 ? qFromLittleEndian<qint32>(data.constData() + 36) : -1;
    }

    QPushButton *button(Operation op) const { return m_buttons[op]; }
    // Each command object appears once, though two operations lead to m_cloud. A new command has
    // to be added here too, or its replies are not taken and its receiver is not detached.
    QList<RemoteCommand *> all() { return {&m_email, &m_ddns, &m_ddnsId, &m_ftp, &m_cloud, &m_cloudEmail}; }

    // 0 lets startOperation() send; any other value becomes its result.
    int refuseWith = 0;
    int writes = 0;
    // Set through setTested() alone. answers() expects it to be true exactly in the rows where the
    // settings are written.
    bool tested = false;

protected:
    // Offers the event to each command in turn, and the first that takes it ends the search; only
    // then is the window told, so it finds the reply already stored. Events that no command takes
    // must reach ParamDlg: the edit event in editWhileWaitingShowsNothing() travels that way.
    void customEvent(QEvent *event) override
    {
        for (RemoteCommand *c : all()) {
            if (c->takeReply(event)) {
                RemoteConfig::tellWindowOfReply(this);
                return;
            }
        }
        ParamDlg::customEvent(event);
    }

private:
    RemoteCommand m_email{this}, m_ddns{this}, m_ddnsId{this}, m_ftp{this}, m_cloud{this},
        m_cloudEmail{this};
    QPushButton *m_buttons[OperationCount] = {};
};

// Gives the index of the window page that offers the operation. The three cloud operations fall to
// the default, as they share page 19.
int pageOf(Op op)
{
    switch (op) {
    case RemoteCommandPage::EmailTest:
        return 10;
    case RemoteCommandPage::DdnsTest:
    case RemoteCommandPage::DdnsId:
        return 12;
    case RemoteCommandPage::FtpTest:
        return 14;
    default:
        return 19;
    }
}

// Gives the command number to script for an operation. It has to agree with the numbers
// startOperation() sends, or the scripted reply waits for a command that does not come.
int commandOf(Op op)
{
    switch (op) {
    case RemoteCommandPage::EmailTest:
    case RemoteCommandPage::CloudEmailTest:
        return 301;
    case RemoteCommandPage::DdnsTest:
        return 302;
    case RemoteCommandPage::DdnsId:
        return 403;
    case RemoteCommandPage::FtpTest:
        return 323;
    case RemoteCommandPage::CloudActivate:
        return 321;
    default:
        return 337;
    }
}

// Gives the language text shown while an operation runs. Rows that expect the start text to stay
// compare against it as well.
int startTextOf(Op op)
{
    switch (op) {
    case RemoteCommandPage::EmailTest:
    case RemoteCommandPage::CloudEmailTest:
        return 657;
    case RemoteCommandPage::DdnsTest:
        return 661;
    case RemoteCommandPage::DdnsId:
        return 1774;
    case RemoteCommandPage::FtpTest:
        return 663;
    // Covers cloud activation and the upgrade check, but answers() looks at the start text only
    // for the first of them.
    default:
        return 662;
    }
}

// The cloud answer's error code is its byte 1.
int cloudCode(int error)
{
    // The cast to quint8 stops the sign from spreading into the higher bytes. For -104 the byte is
    // 0x98 and the code 0x9800; for -1 it is 0xff00.
    return int(quint8(qint8(error))) << 8;
}

} // namespace

class TestRemoteCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void answers_data();
    void answers();
    void cloudLinks_data();
    void cloudLinks();
    void refusals_data();
    void refusals();
    void answersThatHoldNothing_data();
    void answersThatHoldNothing();
    void editWhileWaitingShowsNothing();
    void closingDetachesEveryReceiver();

private:
    CommandTestPage *open(RemoteConfigDialogBase &dialog, Op op);
    bool script(const QString &device, int command, const QJsonObject &reply);

    // Declared before the devices, so it is destroyed after them.
    DevsimFixture m_devsim;
    std::unique_ptr<LUDevice> m_dvr;
    std::unique_ptr<LUDevice> m_cam;
    QList<QUrl> m_opened;
};

void TestRemoteCommands::initTestCase()
{
    initClient();
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr"), fleetDevice("cam", "camera")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_dvr = loggedIn(m_devsim, "dvr");
    m_cam = loggedIn(m_devsim, "cam");
    QVERIFY(m_dvr && m_cam);
    // The first window registers the client's own pages; the stand-ins
    // take their names afterwards.
    { RemoteConfigDialogBase first(m_dvr.get()); }
    for (const char *name :
         {"Email_And_EmailSchedulePage", "DDNSPage", "FTPPage", "CloudStorage_And_EmailPage"}) {
        RemoteConfig::PageClasses::add(QLatin1String(name), [](const RemoteConfig::PageCreation &c) {
            // The window passed in becomes the page's parent and so owns it.
            return new CommandTestPage(c.window);
        });
    }
    // Records each link and reports success, so no row starts a program on the desktop. The
    // handler captures this object and is therefore taken out again in cleanupTestCase().
    DesktopOpener::setHandler([this](DesktopOpener::Action, const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void TestRemoteCommands::cleanupTestCase()
{
    DesktopOpener::setHandler({});
    // Both devices are released before DevCleanup() shuts the library down.
    m_dvr.reset();
    m_cam.reset();
    DevCleanup();
}

// Runs after every data row, not just after every test, so neither edition flag 49 nor a recorded
// link carries over into the next row.
void TestRemoteCommands::cleanup()
{
    Settings::instance()->clearEditionFlags();
    m_opened.clear();
}

bool TestRemoteCommands::script(const QString &device, int command, const QJsonObject &reply)
{
    // The keys describing the reply, such as code, text, refuse or delayMs, stay beside the four
    // set here. A reply that used one of those four names would lose its value.
    QJsonObject request = reply;
    request.insert("cmd", "scriptReply");
    request.insert("device", device);
    request.insert("command", command);
    return m_devsim.command(request).value("ok").toBool();
}

CommandTestPage *TestRemoteCommands::open(RemoteConfigDialogBase &dialog, Op op)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    window->openPage(pageOf(op));
    return dynamic_cast<CommandTestPage *>(window->page(pageOf(op)));
}

void TestRemoteCommands::answers_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("extendedCodes");
    QTest::addColumn<bool>("edition49");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("writes"); // DDNS settings written after the test

    // Only rows in which the answer makes the window save pass the last argument.
    const auto row = [](const char *name, const char *device, Op op, bool extended,
                        bool edition49, const QJsonObject &reply, const QString &status,
                        int writes = 0) {
        QTest::newRow(name) << QString::fromLatin1(device) << int(op) << extended << edition49
                            << reply << status << writes;
    };
    using R = RemoteCommandPage;
    row("e-mail code 0", "dvr", R::EmailTest, true, false, {{"code", 0}}, text(1670));
    row("e-mail code 21", "dvr", R::EmailTest, true, false, {{"code", 21}}, text(1686));
    row("e-mail unknown code", "dvr", R::EmailTest, true, false, {{"code", 2}}, text(1687));
    // With byte 232 of the device info cleared, the text of the answer is shown as it is and its
    // code 4 plays no part.
    row("e-mail plain text", "dvr", R::EmailTest, false, false,
        {{"code", 4}, {"text", "Mail server refused"}}, "Mail server refused");
    row("cloud e-mail code 1", "dvr", R::CloudEmailTest, true, false, {{"code", 1}}, text(1671));
    row("DDNS code 0", "dvr", R::DdnsTest, true, false, {{"code", 0}}, text(1688));
    row("DDNS code 27", "dvr", R::DdnsTest, true, false, {{"code", 27}}, text(1704));
    row("DDNS unknown code", "dvr", R::DdnsTest, true, false, {{"code", 9}}, text(1687));
    // Under edition flag 49 the same code 0 has another text and also writes the settings once;
    // without the flag, two rows up from the unknown code, it writes nothing.
    row("DDNS 49 code 0 saves", "dvr", R::DdnsTest, true, true, {{"code", 0}}, text(2172), 1);
    row("DDNS 49 code 5", "dvr", R::DdnsTest, true, true, {{"code", 5}}, text(2176));
    row("DDNS 49 code 8", "dvr", R::DdnsTest, true, true, {{"code", 8}}, text(2178));
    // A code outside the known ones still saves under this flag, unlike codes 5 and 8.
    row("DDNS 49 unknown code saves", "dvr", R::DdnsTest, true, true, {{"code", 40}},
        text(2179), 1);
    row("DDNS id", "dvr", R::DdnsId, true, false, {{"text", "ID-42"}, {"result", 0}}, text(1776));
    row("DDNS id failed", "dvr", R::DdnsId, true, false, {{"result", -1}}, text(1775));
    row("FTP recorder code 0", "dvr", R::FtpTest, true, false, {{"code", 0}}, text(1756));
    row("FTP recorder code 6", "dvr", R::FtpTest, true, false, {{"code", 6}}, text(1762));
    // Code 7 has no text of its own on a recorder, so the status line stays at 663 although the
    // reply has arrived.
    row("FTP recorder code 7 keeps the start", "dvr", R::FtpTest, true, false, {{"code", 7}},
        text(663));
    // A camera's answer is shown by its text even with the extended codes on, where a recorder's
    // is looked up by code.
    row("FTP camera shows the text", "cam", R::FtpTest, true, false,
        {{"code", 3}, {"text", "Login refused"}}, "Login refused");
    row("cloud code 1", "dvr", R::CloudActivate, true, false, {{"code", cloudCode(1)}},
        text(1706));
    row("cloud code -1", "dvr", R::CloudActivate, true, false, {{"code", cloudCode(-1)}},
        text(665));
    row("cloud code -104", "dvr", R::CloudActivate, true, false, {{"code", cloudCode(-104)}},
        text(671));
    row("cloud unknown code", "dvr", R::CloudActivate, true, false, {{"code", cloudCode(7)}},
        text(672));
    row("cloud upgrade answer", "dvr", R::CloudUpgradeCheck, true, false, {{"code", 0}},
        QString());
}

void TestRemoteCommands::answers()
{
    QFETCH(QString, device);
    QFETCH(int, operation);
    QFETCH(bool, extendedCodes);
    QFETCH(bool, edition49);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, status);
    QFETCH(int, writes);
    const Op op = Op(operation);
    Settings::instance()->setEditionFlag(49, edition49);
    LUDevice *d = device == "cam" ? m_cam.get() : m_dvr.get();
    RemoteConfigDialogBase dialog(d);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // Has to be cleared before the page is opened and the test started, so that the whole run sees
    // a device without the extended codes.
    if (!extendedCodes)
        window->deviceInfo()->block[232] = 0;
    CommandTestPage *page = open(dialog, op);
    QVERIFY(page);
    // The reply is scripted before the click, because the command goes out during the click.
    QVERIFY(script(device, commandOf(op), reply));

    QTest::mouseClick(page->button(op), Qt::LeftButton);
    RemoteCommand *command = page->command(op);
    // The upgrade check is left out, as its row expects an empty status line at the end.
    if (op != RemoteCommandPage::CloudUpgradeCheck)
        QCOMPARE(window->statusLabel()->text(), text(startTextOf(op)));
    // Read directly after the click; the waiting macro below is what runs the event loop and lets
    // the answer in.
    QVERIFY(command->replyPending());
    QTRY_VERIFY_WITH_TIMEOUT(!command->replyPending(), 10000);
    QCOMPARE(window->statusLabel()->text(), status);
    QCOMPARE(page->writes, writes);
    QCOMPARE(page->tested, writes > 0);
    QVERIFY(page->isEnabled());
    if (op == RemoteCommandPage::DdnsTest)
        QVERIFY(page->button(op)->isEnabled());
    // None of these answers carries a link, so nothing may have been opened, whichever cloud code
    // came back.
    QVERIFY(m_opened.isEmpty());
}

// Only the http and https links may reach the desktop; a file path, a script and an empty text
// must not.
void TestRemoteCommands::cloudLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://127.0.0.1:8080/activate?id=7" << true;
    QTest::newRow("https") << "https://127.0.0.1/activate" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("no link") << "" << false;
}

void TestRemoteCommands::cloudLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CommandTestPage *page = open(dialog, RemoteCommandPage::CloudActivate);
    QVERIFY(page);
    QVERIFY(script("dvr", 321, {{"code", 0}, {"text", link}}));
    QTest::mouseClick(page->button(RemoteCommandPage::CloudActivate), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->command(RemoteCommandPage::CloudActivate)->replyPending(),
                             10000);
    // The text is the same for every row: a link that is not opened does not turn the activation
    // into a failure.
    QCOMPARE(window->statusLabel()->text(), text(1705));
    // Compares the whole list, so a link opened twice would fail as well.
    QCOMPARE(m_opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
}

void TestRemoteCommands::refusals_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("pageResult"); // 0: the device refuses (801)
    QTest::addColumn<int>("status");     // language text, or -1 for the start text
    using R = RemoteCommandPage;
    QTest::newRow("e-mail bad input") << int(R::EmailTest) << 1 << 658;
    QTest::newRow("e-mail refused") << int(R::EmailTest) << 0 << 659;
    QTest::newRow("DDNS bad input") << int(R::DdnsTest) << 1 << 658;
    QTest::newRow("DDNS id bad input") << int(R::DdnsId) << 1 << 1775;
    // The -1 is replaced by startTextOf(), here 1774: the refusal leaves the line as the start set
    // it.
    QTest::newRow("DDNS id refused keeps the start") << int(R::DdnsId) << 0 << -1;
    QTest::newRow("FTP refused") << int(R::FtpTest) << 0 << 659;
    QTest::newRow("cloud bad input") << int(R::CloudActivate) << 1 << 664;
    QTest::newRow("cloud e-mail refused") << int(R::CloudEmailTest) << 0 << 659;
}

void TestRemoteCommands::refusals()
{
    QFETCH(int, operation);
    QFETCH(int, pageResult);
    QFETCH(int, status);
    const Op op = Op(operation);
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CommandTestPage *page = open(dialog, op);
    QVERIFY(page);
    page->refuseWith = pageResult;
    // With 0 the page really sends, and the scripted refusal makes send() fail. With any other
    // value nothing reaches the device, so no script is needed.
    if (pageResult == 0)
        QVERIFY(script("dvr", commandOf(op), {{"refuse", true}}));
    // The window enables the page again whatever the page did with itself.
    page->setEnabled(false);
    // The signal is emitted directly because a button on a disabled page would not react to a
    // mouse click.
    emit page->button(op)->clicked();
    // Checked without waiting: a refusal is known by the time the click returns.
    QCOMPARE(window->statusLabel()->text(), text(status < 0 ? startTextOf(op) : status));
    QVERIFY(!page->command(op)->replyPending());
    QVERIFY(page->isEnabled());
    QVERIFY(page->button(op)->isEnabled());
}

void TestRemoteCommands::answersThatHoldNothing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("extendedCodes");
    QTest::addColumn<QString>("status");
    QTest::newRow("no data") << QByteArray() << true << text(660);
    // Two bytes cannot hold the four-byte code, so the answer counts as empty and the 1 in it is
    // not looked up. The length is given because the data contains a zero byte.
    QTest::newRow("shorter than its code") << QByteArray("\x01\x00", 2) << true << text(660);
    QTest::newRow("code only") << QByteArray(4, '\0') << true << text(1670);
    // The literal is split so that the letters are not read as part of the last hex escape. The
    // length 7 is four code bytes plus three letters and leaves out the literal's own terminator,
    // so the reader has to stop at the size.
    QTest::newRow("text without terminator")
        << QByteArray("\x00\x00\x00\x00" "abc", 7) << false << QStringLiteral("abc");
}

void TestRemoteCommands::answersThatHoldNothing()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, extendedCodes);
    QFETCH(QString, status);
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    if (!extendedCodes)
        window->deviceInfo()->block[232] = 0;
    CommandTestPage *page = open(dialog, RemoteCommandPage::EmailTest);
    QVERIFY(page);
    // The device acknowledges and never answers; the library's own answer
    // is played by the test.
    QVERIFY(script("dvr", 301, {{"silent", true}}));
    QTest::mouseClick(page->button(RemoteCommandPage::EmailTest), Qt::LeftButton);
    RemoteCommand *command = page->command(RemoteCommandPage::EmailTest);
    QVERIFY(command->receiverRegistered());
    // The event queue takes ownership of the event. It names command 301 and this page as
    // receiver, like a reply from the library, and the page's customEvent() hands it on to the
    // command.
    QCoreApplication::postEvent(page, new QAlaramEvent(RemoteReplyEventType, 301,
                                                       qintptr(page), data.constData(),
                                                       int(data.size())));
    QTRY_VERIFY(!command->replyPending());
    QCOMPARE(window->statusLabel()->text(), status);
    // The device itself stays silent, so the receiver is taken back by hand before the page is
    // destroyed.
    command->detach(page->session());
}

void TestRemoteCommands::editWhileWaitingShowsNothing()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    CommandTestPage *page = open(dialog, RemoteCommandPage::FtpTest);
    QVERIFY(page);
    // The delay leaves time for the edit to be handled while the reply is still outstanding.
    QVERIFY(script("dvr", 323, {{"code", 2}, {"delayMs", 400}}));
    QTest::mouseClick(page->button(RemoteCommandPage::FtpTest), Qt::LeftButton);
    // An edit of the page while the device works on the test.
    QCoreApplication::postEvent(page, new QEvent(RemoteConfig::ParamChangedEventType));
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QCOMPARE(window->statusLabel()->text(), text(663));
    QVERIFY(page->command(RemoteCommandPage::FtpTest)->replyPending());
    // Code 2 still gets its text after the edit: the edit neither cancels the test nor hides its
    // result.
    QTRY_COMPARE_WITH_TIMEOUT(window->statusLabel()->text(), text(1758), 10000);
}

void TestRemoteCommands::closingDetachesEveryReceiver()
{
    QPointer<CommandTestPage> first;
    {
        RemoteConfigDialogBase dialog(m_dvr.get());
        first = open(dialog, RemoteCommandPage::DdnsTest);
        QVERIFY(first);
        // The delay keeps the reply on its way until the window has been closed.
        QVERIFY(script("dvr", 302, {{"code", 0}, {"delayMs", 300}}));
        QTest::mouseClick(first->button(RemoteCommandPage::DdnsTest), Qt::LeftButton);
        QVERIFY(first->command(RemoteCommandPage::DdnsTest)->receiverRegistered());
        dialog.done(0);
        QVERIFY(!first->command(RemoteCommandPage::DdnsTest)->receiverRegistered());
        // The library holds the command but no receiver: another page may
        // take it over.
    }
    // The pointer clears itself when the page is destroyed, so this shows that the page went with
    // its window.
    QVERIFY(!first);
    // Replies come in the order the device sends them: once a later answer
    // reached the second window, the first window's had arrived and found
    // nobody.
    RemoteConfigDialogBase second(m_dvr.get());
    RemoteSetWidget *window = second.remoteSetWidget();
    CommandTestPage *page = open(second, RemoteCommandPage::FtpTest);
    QVERIFY(page);
    // 600 ms is longer than the first window's 300 ms, so by the time this answer is shown the
    // older one has already come in.
    QVERIFY(script("dvr", 323, {{"code", 1}, {"delayMs", 600}}));
    QTest::mouseClick(page->button(RemoteCommandPage::FtpTest), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->statusLabel()->text(), text(1757), 10000);
}

OCELLUS_TEST_MAIN(TestRemoteCommands)
#include "tst_remotecommands.moc"
