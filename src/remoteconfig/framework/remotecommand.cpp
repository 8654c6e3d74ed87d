/*
 * Sends remote commands for a page, recognises the events that answer them and picks the text ids
 * that report the results. A command stays in m_registered from send or attach until takeReply
 * accepts its answer or detach drops it, and an answer to an unregistered command is ignored. The
 * pending flag outlasts the arrival of an answer: takeReply only raises the arrived mark, and
 * setReplyPending(false) lowers both.
 */
#include "remotecommand.h"

#include "pageeditstate.h"

#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/remotereply.h"

#include <QCoreApplication>
#include <QHash>
#include <QWidget>

namespace RemoteConfig {

void RemoteCommand::setReplyPending(bool pending)
{
    m_pending = pending;
    if (!pending)
        m_arrived = false;
}

int RemoteCommand::send(QLUFactory *session, int command, const QByteArray &data, int timeoutMs)
{
    m_pending = true;
    // A new send withdraws the arrived mark, while m_reply keeps the previous answer until
    // takeReply stores the next one.
    m_arrived = false;
    RemoteTestRequest request{};
    request.command = quint32(command) & 0xffff;
    // The request points into data without copying it, so the pointer is good only while the
    // caller's array lives.
    request.data = data.isEmpty() ? nullptr : data.constData();
    request.size = qint32(data.size());
    request.timeoutMs = timeoutMs;
    // The library delivers only to a receiver with a user value.
    request.userValue = reinterpret_cast<qintptr>(m_receiver);
    request.receiver = m_receiver;
    const int result = DevRemoteTest(session, &request);
    if (session)
        m_registered.insert(command);
    return result;
}

bool RemoteCommand::attach(QLUFactory *session, int command)
{
    if (DevRemoteTestAttach(session, reinterpret_cast<qintptr>(m_receiver), m_receiver, command) != 1)
        return false;
    m_registered.insert(command);
    return true;
}

bool RemoteCommand::takeReply(const QEvent *event)
{
    if (!event || event->type() != QEvent::Type(RemoteReplyEventType))
        return false;
    const auto *reply = static_cast<const QAlaramEvent *>(event);
    const int command = reply->code() & 0xffff;
    if (!m_registered.contains(command))
        return false;
    // The library forgets a receiver once it delivered its answer.
    m_registered.remove(command);
    // Emptied first, so that an unreadable block leaves no code or text of the previous answer;
    // data then stays empty and answered() is false, although the arrived mark is set.
    m_reply.clear();
    m_arrived = true;
    m_reply.command = quint16(command);
    m_reply.length = reply->length();
    const RemoteReply read = readRemoteReply(*reply);
    if (read.valid) {
        m_reply.code = read.code;
        m_reply.text = QString::fromUtf8(read.text);
        m_reply.data = reply->data();
    }
    return true;
}

void RemoteCommand::detach(QLUFactory *session)
{
    for (int command : std::as_const(m_registered))
        DevRemoteTestDetach(session, command);
    m_registered.clear();
}

// Level 0 is the grandparent and level 5 the last widget tried, so the loop compares at most six.
// The top window is itself compared before the climb ends there. The event is posted, so the
// window handles it later from the event loop, not inside this call.
void tellWindowOfReply(QWidget *page)
{
    QWidget *w = page && page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr;
    const QWidget *top = page ? page->window() : nullptr;
    for (int level = 0; w && level <= 5; ++level, w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("remotesetWidget")) {
            QCoreApplication::postEvent(w, new QEvent(PageModifiedEventType));
            return;
        }
        if (w == top)
            return;
    }
    // A page placed straight on the window (its stack is its parent) finds
    // it one level nearer.
    if (page && page->parentWidget() &&
        page->parentWidget()->objectName() == QLatin1String("remotesetWidget"))
        QCoreApplication::postEvent(page->parentWidget(), new QEvent(PageModifiedEventType));
}

RemoteCommandPage::~RemoteCommandPage() = default;

namespace ReplyTexts {

// A code without an entry, such as 2, gives 1687.
int email(int code)
{
    static const QHash<int, int> texts = {
        {0, 1670},  {1, 1671},  {3, 1672},  {4, 1673},  {8, 1674},  {10, 1675},
        {11, 1676}, {12, 1677}, {13, 1678}, {14, 1679}, {15, 1680}, {16, 1681},
        {17, 1682}, {18, 1683}, {19, 1684}, {20, 1685}, {21, 1686}};
    return texts.value(code, 1687);
}

// Each edition has its own table and its own fallback: code 5 gives 2176 with edition49 and 1690
// without, and an unknown code gives 2179 or 1687.
int ddns(int code, bool edition49)
{
    if (edition49) {
        static const QHash<int, int> texts = {{0, 2172}, {1, 2173}, {2, 2174}, {3, 2175},
                                              {4, 2176}, {5, 2176}, {6, 2176}, {7, 2177},
                                              {8, 2178}};
        return texts.value(code, 2179);
    }
    // Code 15 has a text of its own: 1694 is the IP channels' offline text.
    static const QHash<int, int> texts = {
        {0, 1688},  {1, 1671},  {4, 1673},  {5, 1690},  {6, 1691},  {11, 1692}, {13, 1693},
        {15, 94902}, {16, 1695}, {17, 1696}, {18, 1697}, {19, 1698}, {22, 1699}, {23, 1700},
        {24, 1701}, {25, 1702}, {26, 1703}, {27, 1704}};
    return texts.value(code, 1687);
}

int ftp(int code)
{
    // The ids are consecutive: 0 gives 1756, 6 gives 1762, and 7 already gives -1.
    return code >= 0 && code <= 6 ? 1756 + code : -1;
}

int cloudErrorCode(const QByteArray &data)
{
    // The cast to qint8 keeps the sign: byte 0x9B is 155 unsigned but -101 here, which cloud()
    // turns into 668.
    return data.size() > 1 ? int(qint8(data.at(1))) : 0;
}

int cloud(int errorCode)
{
    static const QHash<int, int> texts = {{0, 1705},    {1, 1706},    {-1, 665},   {-2, 666},
                                          {-3, 667},    {-101, 668},  {-102, 669}, {-103, 670},
                                          {-104, 671}};
    return texts.value(errorCode, 672);
}

} // namespace ReplyTexts

} // namespace RemoteConfig
