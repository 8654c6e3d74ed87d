/*
 * Turns the texts of a test form into the fixed-size block of a device test. mailTestBlock checks
 * the required fields, then fills the block through portValue and putText, which show a toast and
 * return false on refusal, so its caller only has to stop on an empty block. The time-out override
 * is one static value shared by all pages.
 */
#include "servicetest.h"

#include "core/languagetable.h"
#include "widgets/model_msghelper.h"

#include <QtEndian>

#include <cstring>

namespace ServiceTest {

namespace {
int s_timeoutMs = 0;
constexpr int TextTooLong = 94900;
constexpr int PortOutOfRange = 94901;
} // namespace

void setReplyTimeoutForTests(int ms)
{
    s_timeoutMs = ms;
}

int replyTimeout(int pageMs)
{
    return s_timeoutMs > 0 ? s_timeoutMs : pageMs;
}

void toast(const QString &text)
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(text);
}

QString fieldName(const QString &label)
{
    // Trimmed again at the end for a blank before the colon: "Server :" becomes "Server " and then
    // "Server".
    QString name = label.trimmed();
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

bool putText(QByteArray *block, int offset, int width, const QString &text,
             const QString &name, RemoteConfig::TextCoding coding)
{
    const QString reason = RemoteConfig::FieldForm::textRefusal(text, width, coding);
    if (!reason.isEmpty()) {
        toast(languageText(TextTooLong).arg(name, reason));
        return false;
    }
    const QByteArray bytes = RemoteConfig::FieldForm::encode(text, coding);
    // Clearing the full width first removes the rest of a longer earlier text and supplies the
    // NUL. The block must reach offset + width.
    std::memset(block->data() + offset, 0, size_t(width));
    std::memcpy(block->data() + offset, bytes.constData(), size_t(bytes.size()));
    return true;
}

bool portValue(const QString &text, const QString &name, int *port)
{
    if (text.isEmpty()) {
        *port = 0;
        return true;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // "70000" converts but is above the limit, "12a" does not convert; both are refused and *port
    // is left alone.
    if (!ok || value < 0 || value > 65535) {
        toast(languageText(PortOutOfRange).arg(name));
        return false;
    }
    *port = value;
    return true;
}

QByteArray mailTestBlock(const MailTest &test)
{
    // The block: encryption (u16), port (u16), then 36-byte texts; the user
    // sits after 124 unused bytes.
    constexpr int Text = 36;
    if (!test.preset) {
        if (test.port.text.isEmpty()) {
            toast(languageText(23));
            return {};
        }
        if (test.server.text.isEmpty()) {
            toast(languageText(24));
            return {};
        }
    }
    if (test.sender.text.isEmpty()) {
        toast(languageText(25));
        return {};
    }
    int port = 0;
    if (!portValue(test.port.text, test.port.name, &port))
        return {};
    QByteArray block(MailTestBlockSize, '\0');
    // A negative value such as -1 is sent as 0 instead of wrapping to 65535.
    qToLittleEndian(quint16(qMax(0, test.encryption)), block.data());
    qToLittleEndian(quint16(port), block.data() + 2);
    // The password ends at 112 + 36 = 148, the 124 unused bytes lead to 272, and the user ends at
    // 308, the size of the block.
    const struct
    {
        int offset;
        const MailField &field;
    } texts[] = {{4, test.server},     {40, test.sender}, {76, test.receiver},
                 {112, test.password}, {272, test.user}};
    for (const auto &t : texts) {
        if (!putText(&block, t.offset, Text, t.field.text, t.field.name,
                     RemoteConfig::TextCoding::Ascii))
            return {};
    }
    return block;
}

} // namespace ServiceTest
