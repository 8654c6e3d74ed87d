/*
 * Turns the bytes of account and network records into the strings and row numbers the pages show.
 * The account texts share one reader that takes an offset and a width from DeviceUserRecord, while
 * the one-byte choice and the address check their own offsets. Nothing is kept between calls.
 */
#include "accountrecords.h"

#include "remoteconfig/framework/fieldform.h"

#include "device/configrecords.h"

#include <cstddef>

namespace AccountRecords {

namespace {

QString text(const QByteArray &record, int offset, int width)
{
    return RemoteConfig::FieldForm::readText(record, offset, width,
                                             RemoteConfig::TextCoding::Utf8);
}

} // namespace

QString name(const QByteArray &record)
{
    return text(record, int(offsetof(DeviceUserRecord, user_name)),
                int(sizeof DeviceUserRecord::user_name));
}

QString password(const QByteArray &record, bool longPasswords)
{
    // Offset and width switch together, since the long password has its own 32-byte field;
    // confirmation() pairs its fields the same way.
    return longPasswords ? text(record, int(offsetof(DeviceUserRecord, long_password)), 32)
                         : text(record, int(offsetof(DeviceUserRecord, password)), 8);
}

QString confirmation(const QByteArray &record, bool longPasswords)
{
    return longPasswords ? text(record, int(offsetof(DeviceUserRecord, long_confirm)), 32)
                         : text(record, int(offsetof(DeviceUserRecord, confirm_password)), 8);
}

int choiceRow(const QByteArray &record, int offset)
{
    if (offset < 0 || offset >= record.size())
        return -1;
    // Read unsigned: a byte of 200 taken as signed char would be -56, pass the test below and come
    // back as a row.
    const int v = quint8(record.at(offset));
    return v < 2 ? v : -1;
}

QString dotted(const QByteArray &block, int offset)
{
    // Widening before the addition keeps a huge offset from overflowing int. A 16-byte block
    // accepts offset 12 but not 13.
    if (offset < 0 || qsizetype(offset) + 4 > block.size())
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(block.at(offset)))
        .arg(quint8(block.at(offset + 1)))
        .arg(quint8(block.at(offset + 2)))
        .arg(quint8(block.at(offset + 3)));
}

} // namespace AccountRecords
