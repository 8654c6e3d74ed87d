#pragma once

// Pages whose buttons make the device act at once (a test mail, a DDNS or
// FTP test, cloud activation, a reboot) send a remote command and keep its
// answer until the window has shown it. The window reaches them only
// through RemoteCommandPage, so pages of later folders plug in through the
// page table alone.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class QAbstractButton;
class QAlaramEvent;
class QEvent;
class QLUFactory;
class QObject;
class QWidget;

namespace RemoteConfig {

// The last answer of a page's remote command.
struct StoredReply
{
    QString text;       // the zero-terminated text at byte 4
    int code = 0;       // the int32 at byte 0
    int length = 0;     // of the reply data
    quint16 command = 0;
    QByteArray data;    // the whole block, for answers with fields further in

    // A block too short for its code counts as no answer: its code and text
    // would be read from bytes the device never sent.
    bool answered() const { return !data.isEmpty(); }
    void clear() { *this = StoredReply(); }
};

// The commands one page (or one part of a container page) sends, their
// pending answer and the registrations the device library holds for them.
class RemoteCommand
{
public:
    explicit RemoteCommand(QObject *receiver) : m_receiver(receiver) {}

    // Set before the command goes out; the window clears it once it has
    // shown the answer or when the send was refused.
    bool replyPending() const { return m_pending; }
    void setReplyPending(bool pending);
    // An answer came since the command went out: the window shows it. An
    // edit reported while the device has not answered yet shows nothing.
    bool replyArrived() const { return m_arrived; }
    // The library holds this page as receiver of one of its commands.
    bool receiverRegistered() const { return !m_registered.isEmpty(); }
    const StoredReply &reply() const { return m_reply; }

    // Sends command with data; the page receives the answer as event 1010.
    // The result is DevRemoteTest's. The receiver counts as registered
    // whatever the result: the library takes it before sending.
    int send(QLUFactory *session, int command, const QByteArray &data, int timeoutMs);
    // Takes over the replies of a command sent from an earlier window of the
    // same session whose receiver was detached; true when it did.
    bool attach(QLUFactory *session, int command);
    // Stores event 1010 when it answers one of this page's commands.
    bool takeReply(const QEvent *event);
    // Forgets every registration, so that a late answer reaches nobody.
    void detach(QLUFactory *session);

private:
    QObject *m_receiver;
    QSet<int> m_registered;
    StoredReply m_reply;
    bool m_pending = false;
    bool m_arrived = false;
};

// Posts PageModifiedEventType to the page's window: the grandparent when it
// is "remotesetWidget", else the first such ancestor above it, at most five
// levels up.
void tellWindowOfReply(QWidget *page);

class RemoteCommandPage
{
public:
    enum Operation {
        EmailTest,
        DdnsTest,
        DdnsId,
        FtpTest,
        CloudActivate,
        CloudUpgradeCheck,
        CloudEmailTest,
        Reboot,
        CameraReboot,
        OperationCount
    };

    virtual ~RemoteCommandPage();

    // Starts an operation: 0 the command went out, 1 nothing was sent
    // (the page told the user), 2 the user cancelled (reboots), or another
    // code of the device library (801 a refusal).
    virtual int startOperation(Operation operation) = 0;
    // Where the operation's answer is kept; null when the page has none.
    virtual RemoteCommand *command(Operation operation) = 0;
    // The buttons the window connects to its slots.
    virtual QList<QPair<Operation, QAbstractButton *>> operationButtons() = 0;
    // The widget the window enables when the answer came: the page, or the
    // part of a container that sent it.
    virtual QWidget *operationWidget(Operation operation) = 0;
    // Forgets every reply receiver the page holds: its window closes.
    virtual void detachReplyReceivers() = 0;
    // A DDNS page of edition 49 writes its settings only after a test.
    virtual void setTested(bool) {}
    // The DDNS id answer's result: the int32 at byte 36, -1 a failure.
    virtual int idResult() const { return -1; }
};

// The window's texts for the answers; -1 leaves the status line as it is.
namespace ReplyTexts {
int email(int code);
int ddns(int code, bool edition49);
int ftp(int code);
// The cloud answer's error code is the signed byte at offset 1.
int cloudErrorCode(const QByteArray &data);
int cloud(int errorCode);
} // namespace ReplyTexts

} // namespace RemoteConfig
