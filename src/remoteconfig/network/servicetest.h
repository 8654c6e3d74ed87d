#pragma once

// What the pages with a device test (mail, DDNS, FTP, cloud) share: the data block
// of a test filled field by field, where a text that does not fit its field
// is refused with a toast naming the field instead of being cut, and the
// reply time-out the pages hand to the device library.

#include "remoteconfig/framework/fieldform.h"

#include <QByteArray>
#include <QString>

namespace ServiceTest {

// The library waits this long for the device's answer, then answers itself;
// tests shorten it (0: the page's own).
void setReplyTimeoutForTests(int ms);
int replyTimeout(int pageMs);

// Writes text NUL-terminated into the block's field; false, with a toast
// naming the field, when it does not fit (the field keeps room for the NUL).
bool putText(QByteArray *block, int offset, int width, const QString &text,
             const QString &fieldName, RemoteConfig::TextCoding coding);
// A port of 0 to 65535 in decimal; false, with a toast naming the field,
// for anything else. An empty text is 0.
bool portValue(const QString &text, const QString &fieldName, int *port);

void toast(const QString &text);

// A field of a test mail: its text and the name a toast gives it.
struct MailField
{
    QString text;
    QString name;
};

// What a test mail (commands 301 and 413) carries. With the preset mail
// service the device knows host and port, so only the sender is required.
struct MailTest
{
    bool preset = false;
    int encryption = 0;
    MailField port, server, sender, receiver, password, user;
};

inline constexpr int MailTestBlockSize = 308;

// The test mail's block; empty when a required field is missing (toasts 23,
// 24, 25) or a field does not fit (a toast names it): nothing is sent then.
QByteArray mailTestBlock(const MailTest &test);
// A label's text without its trailing colon, to name a field in a toast.
QString fieldName(const QString &label);

} // namespace ServiceTest
