// The window's device tests and commands: it starts them through the page
// that owns the button, reports the progress in its status line and shows
// the device's answer once the page holds it.
#include "remotesetwidget.h"

#include "paramdlg.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/ludevice.h"
#include "widgets/desktopopener.h"

#include <QAbstractButton>
#include <QLabel>
#include <QUrl>

using namespace RemoteConfig;
using Op = RemoteCommandPage::Operation;

namespace {

// Like result 1, this result of startOperation makes startTest undo the start, but the status line
// then gets text 659 instead of the caller's refusal text.
constexpr int RefusedByLibrary = 801;
// CloudActivateStatus compares the command number of a stored reply with this to tell an upgrade
// check's answer from an activation's.
constexpr int CloudUpgradeCommand = 337;

// Gives the page index that commandPage and m_shown use for the page owning an operation.
// Operations can share a page: both DDNS ones give 12, the three cloud ones 19 and both reboots
// 29. The count value belongs to no page and gives -1.
int pageOf(Op operation)
{
    switch (operation) {
    case RemoteCommandPage::EmailTest:
        return 10;
    case RemoteCommandPage::DdnsTest:
    case RemoteCommandPage::DdnsId:
        return 12;
    case RemoteCommandPage::FtpTest:
        return 14;
    case RemoteCommandPage::CloudActivate:
    case RemoteCommandPage::CloudUpgradeCheck:
    case RemoteCommandPage::CloudEmailTest:
        return 19;
    case RemoteCommandPage::Reboot:
    case RemoteCommandPage::CameraReboot:
        return 29;
    case RemoteCommandPage::OperationCount:
        break;
    }
    return -1;
}

QString text(int id)
{
    return languageText(id);
}

// Makes the operation's widget usable again once an attempt is over; a page may have no widget for
// the operation. The button that startTest disables for the DDNS test is enabled separately.
void enable(RemoteCommandPage *page, Op operation)
{
    if (QWidget *w = page->operationWidget(operation))
        w->setEnabled(true);
}

QAbstractButton *buttonOf(RemoteCommandPage *page, Op operation)
{
    for (const auto &[op, button] : page->operationButtons()) {
        if (op == operation)
            return button;
    }
    return nullptr;
}

} // namespace

// The cast gives null for a page that does not exist yet as well as for one without remote
// commands, so callers need a single null check for both.
RemoteCommandPage *RemoteSetWidget::commandPage(int index) const
{
    return dynamic_cast<RemoteCommandPage *>(page(index));
}

// Wires a page's operation buttons to the window's slots. Call it once per page: a second call
// would connect the same buttons again, and one click would then start the operation twice.
void RemoteSetWidget::connectOperations(ParamDlg *page)
{
    auto *commands = dynamic_cast<RemoteCommandPage *>(page);
    if (!commands)
        return;
    for (const auto &[operation, button] : commands->operationButtons()) {
        if (!button)
            continue;
        void (RemoteSetWidget::*slot)() = nullptr;
        switch (operation) {
        case RemoteCommandPage::EmailTest:
            slot = &RemoteSetWidget::email_testing;
            break;
        case RemoteCommandPage::DdnsTest:
            slot = &RemoteSetWidget::DDNS_testing;
            break;
        case RemoteCommandPage::DdnsId:
            slot = &RemoteSetWidget::DDNS_GetID;
            break;
        case RemoteCommandPage::FtpTest:
            slot = &RemoteSetWidget::FTP_testing;
            break;
        case RemoteCommandPage::CloudActivate:
            slot = &RemoteSetWidget::OnBtnClickedButtonCloudActivate;
            break;
        case RemoteCommandPage::CloudUpgradeCheck:
            slot = &RemoteSetWidget::OnBtnClickedUpgradeCheck;
            break;
        case RemoteCommandPage::CloudEmailTest:
            slot = &RemoteSetWidget::OnBtnClickedButtonCloudEmailTest;
            break;
        case RemoteCommandPage::Reboot:
            slot = &RemoteSetWidget::Instant_Reboot;
            break;
        case RemoteCommandPage::CameraReboot:
            slot = &RemoteSetWidget::Instant_RebootIPC;
            break;
        // Leaves the slot null, so the check below connects nothing.
        case RemoteCommandPage::OperationCount:
            break;
        }
        if (slot)
            connect(button, &QAbstractButton::clicked, this, slot);
    }
}

// Shared start of the tests. The start text stays in the status line while an answer is awaited; a
// refusal replaces it and undoes the waiting state. For the email test, result 1 ends with text
// 658, 801 with 659, and other results leave 657 standing.
void RemoteSetWidget::startTest(Op operation, int startText, int refusedText)
{
    RemoteCommandPage *page = commandPage(pageOf(operation));
    if (!page)
        return;
    // The DDNS test alone locks its button while it runs, so a second click cannot start another
    // test. It is unlocked below on a refusal, or by DDNS_testStatus once the answer is in.
    QAbstractButton *ddnsButton =
        operation == RemoteCommandPage::DdnsTest ? buttonOf(page, operation) : nullptr;
    if (ddnsButton)
        ddnsButton->setEnabled(false);
    setStatus(text(startText));
    const int result = page->startOperation(operation);
    // Other results count as started: the widgets stay as they are until showReplies handles the
    // answer.
    if (result != 1 && result != RefusedByLibrary)
        return;
    // A DdnsId request that ends with 801 gets no new text, so its start text 1774 remains.
    if (result == 1)
        setStatus(text(refusedText));
    else if (operation != RemoteCommandPage::DdnsId)
        setStatus(text(659));
    enable(page, operation);
    // Nothing went out, so no answer will enable the test button again.
    if (ddnsButton)
        ddnsButton->setEnabled(true);
    // Without the pending mark showReplies skips this operation, so an older stored reply is not
    // shown as the answer to the refused attempt.
    if (RemoteCommand *command = page->command(operation))
        command->setReplyPending(false);
}

void RemoteSetWidget::email_testing()
{
    startTest(RemoteCommandPage::EmailTest, 657, 658);
}

void RemoteSetWidget::DDNS_testing()
{
    startTest(RemoteCommandPage::DdnsTest, 661, 658);
}

void RemoteSetWidget::DDNS_GetID()
{
    startTest(RemoteCommandPage::DdnsId, 1774, 1775);
}

void RemoteSetWidget::FTP_testing()
{
    startTest(RemoteCommandPage::FtpTest, 663, 658);
}

void RemoteSetWidget::OnBtnClickedButtonCloudActivate()
{
    startTest(RemoteCommandPage::CloudActivate, 662, 664);
}

void RemoteSetWidget::OnBtnClickedButtonCloudEmailTest()
{
    startTest(RemoteCommandPage::CloudEmailTest, 657, 658);
}

// Does not go through startTest: text 2135 is shown whatever startOperation returns.
// CloudActivateStatus empties the status line when the reply it finds carries the upgrade command
// number.
void RemoteSetWidget::OnBtnClickedUpgradeCheck()
{
    RemoteCommandPage *page = commandPage(pageOf(RemoteCommandPage::CloudUpgradeCheck));
    if (!page)
        return;
    setStatus(text(2135));
    page->startOperation(RemoteCommandPage::CloudUpgradeCheck);
}

void RemoteSetWidget::Instant_Reboot()
{
    reboot(RemoteCommandPage::Reboot);
}

void RemoteSetWidget::Instant_RebootIPC()
{
    reboot(RemoteCommandPage::CameraReboot);
}

// Both reboots report by result: 0 shows text 306 and waits for a reply, 1 shows 305 and stops
// waiting, 2 shows 307 and leaves the pending mark alone. These three enable the widget at once,
// without waiting for the device. Another result keeps text 303 and skips the enabling.
void RemoteSetWidget::reboot(Op operation)
{
    RemoteCommandPage *page = commandPage(pageOf(operation));
    if (!page)
        return;
    const int result = page->startOperation(operation);
    setStatus(text(303));
    RemoteCommand *command = page->command(operation);
    switch (result) {
    case 0:
        setStatus(text(306));
        if (command)
            command->setReplyPending(true);
        break;
    case 1:
        setStatus(text(305));
        if (command)
            command->setReplyPending(false);
        break;
    case 2:
        setStatus(text(307));
        break;
    default:
        return;
    }
    enable(page, operation);
}

// Shows the answers that have arrived for the page now on screen. Operations of other pages keep
// their pending mark, so their answers can still be shown when their page is the shown one.
void RemoteSetWidget::showReplies()
{
    RemoteCommandPage *page = commandPage(m_shown);
    if (!page)
        return;
    // In the order the window answers them; a container page holds two.
    static constexpr struct
    {
        Op operation;
        void (RemoteSetWidget::*status)();
    } answers[] = {
        {RemoteCommandPage::EmailTest, &RemoteSetWidget::email_testStatus},
        {RemoteCommandPage::DdnsTest, &RemoteSetWidget::DDNS_testStatus},
        {RemoteCommandPage::DdnsId, &RemoteSetWidget::DDNS_GetIDStatus},
        {RemoteCommandPage::CloudActivate, &RemoteSetWidget::CloudActivateStatus},
        {RemoteCommandPage::CloudEmailTest, &RemoteSetWidget::CloudEmailStatus},
        {RemoteCommandPage::FtpTest, &RemoteSetWidget::FTP_testStatus},
        {RemoteCommandPage::Reboot, &RemoteSetWidget::InstantReboot_Status},
    };
    for (const auto &answer : answers) {
        // With page 12 shown, the DdnsTest and DdnsId rows pass. If both have answers, the DdnsId
        // text is set last and is the one that stays.
        if (pageOf(answer.operation) != m_shown)
            continue;
        RemoteCommand *command = page->command(answer.operation);
        if (!command || !command->replyPending() || !command->replyArrived())
            continue;
        // Cleared before the status method runs, so a later or nested call does not handle the
        // same answer again.
        command->setReplyPending(false);
        (this->*answer.status)();
    }
}

// Serves the mail test of page 10 and the cloud mail test of page 19. Text 660 stands for a
// missing answer.
void RemoteSetWidget::emailStatus(Op operation)
{
    RemoteCommandPage *page = commandPage(pageOf(operation));
    RemoteCommand *command = page ? page->command(operation) : nullptr;
    if (!command || !command->reply().answered()) {
        setStatus(text(660));
        return;
    }
    const StoredReply &reply = command->reply();
    // With this bit set the reply's code selects a text from the language table; otherwise the
    // text stored with the reply is shown as it is.
    if (m_info.bit(DevInfo::Flags232, 0))
        setStatus(text(ReplyTexts::email(reply.code)));
    else
        setStatus(reply.text);
    enable(page, operation);
}

void RemoteSetWidget::email_testStatus()
{
    emailStatus(RemoteCommandPage::EmailTest);
}

void RemoteSetWidget::CloudEmailStatus()
{
    emailStatus(RemoteCommandPage::CloudEmailTest);
}

void RemoteSetWidget::DDNS_testStatus()
{
    RemoteCommandPage *page = commandPage(12);
    RemoteCommand *command = page ? page->command(RemoteCommandPage::DdnsTest) : nullptr;
    if (!command || !command->reply().answered()) {
        setStatus(text(660));
        return;
    }
    const int code = command->reply().code;
    // The flag both selects how the code is turned into a text and decides whether the answer
    // leads to a save below.
    const bool loginService = Service::getSettings()->editionFlag(EditionFlag::DdnsLoginService);
    const int id = ReplyTexts::ddns(code, loginService);
    setStatus(text(id));
    enable(page, RemoteCommandPage::DdnsTest);
    if (QAbstractButton *button = buttonOf(page, RemoteCommandPage::DdnsTest))
        button->setEnabled(true);
    // A DDNS page of this edition writes its settings only after a test:
    // the answers of success and of an unknown outcome both save them.
    if (loginService && (id == 2172 || id == 2179)) {
        // The mark has to be set before setParam, which is the call that writes the settings.
        page->setTested(true);
        // The local variable hides the member function of the same name, hence the explicit this.
        // Both refer to page 12, here through the interface that has setParam.
        if (ParamDlg *dlg = this->page(12))
            dlg->setParam();
    }
}

void RemoteSetWidget::DDNS_GetIDStatus()
{
    RemoteCommandPage *page = commandPage(12);
    RemoteCommand *command = page ? page->command(RemoteCommandPage::DdnsId) : nullptr;
    if (!command || !command->reply().answered()) {
        setStatus(text(660));
        return;
    }
    // The outcome is read from the page, not from the reply: -1 gives 1775, the text a refused
    // start also shows, and other values give 1776.
    setStatus(text(page->idResult() == -1 ? 1775 : 1776));
}

void RemoteSetWidget::FTP_testStatus()
{
    RemoteCommandPage *page = commandPage(14);
    RemoteCommand *command = page ? page->command(RemoteCommandPage::FtpTest) : nullptr;
    if (!command || !command->reply().answered()) {
        setStatus(text(660));
        return;
    }
    const StoredReply &reply = command->reply();
    if (m_context.type() == 0) {
        const int id = ReplyTexts::ftp(reply.code);
        // A negative id means there is no text for this code; the status line then keeps what it
        // showed, while the widget is still enabled below.
        if (id >= 0)
            setStatus(text(id));
    } else {
        setStatus(reply.text);
    }
    enable(page, RemoteCommandPage::FtpTest);
}

void RemoteSetWidget::CloudActivateStatus()
{
    RemoteCommandPage *page = commandPage(19);
    RemoteCommand *command = page ? page->command(RemoteCommandPage::CloudActivate) : nullptr;
    if (!command || !command->reply().answered()) {
        setStatus(text(660));
        return;
    }
    const StoredReply &reply = command->reply();
    // An upgrade check's answer just clears the progress text. Returning here keeps its data from
    // being read as an activation error and its text from being opened as an address.
    if (reply.command == CloudUpgradeCommand) {
        setStatus(QString());
        return;
    }
    // Error 0 means the reply's text is the address to open; strict parsing makes a malformed one
    // an invalid URL instead of a repaired one. The status text for the error is set in either
    // case.
    const int error = ReplyTexts::cloudErrorCode(reply.data);
    // The address comes from the device: only a web page may open.
    if (error == 0)
        DesktopOpener::openWebUrl(QUrl(reply.text, QUrl::StrictMode));
    setStatus(text(ReplyTexts::cloud(error)));
    enable(page, RemoteCommandPage::CloudActivate);
}

// Sets no text, so the one reboot chose stays in the status line.
void RemoteSetWidget::InstantReboot_Status()
{
    RemoteCommandPage *page = commandPage(29);
    RemoteCommand *command = page ? page->command(RemoteCommandPage::Reboot) : nullptr;
    if (command && command->reply().answered())
        enable(page, RemoteCommandPage::Reboot);
}

void RemoteSetWidget::detachReplyReceivers()
{
    // Entries of pages not created yet are null; the cast passes null through, so they are
    // skipped.
    for (ParamDlg *page : m_pages) {
        if (auto *commands = dynamic_cast<RemoteCommandPage *>(page))
            commands->detachReplyReceivers();
    }
}
