#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The record of one device found by a LAN search (the payload of the search
// event): a 448-byte block at fixed offsets. Readers take every field within
// the record's received length and the field's width.
namespace DevSearchRecord {
constexpr int Size = 448;
constexpr int AddressOffset = 0;
constexpr int AddressSize = 16;
constexpr int PortOffset = 116;
constexpr int TypeOffset = 204;
constexpr int TypeSize = 36;
constexpr int ChannelsOffset = 276;
constexpr int SecondAddressOffset = 282;

// The device-type text that the second device family's discovery writes,
// by which the search list recognises that family.
inline QByteArray secondFamilyType()
{
    return QByteArrayLiteral("NAPIDV");
}

// The text of a field: up to its first zero byte, its width or the end of
// the record, whichever comes first.
inline QByteArray text(const QByteArray &record, int offset, int width)
{
    if (offset < 0 || offset >= record.size())
        return QByteArray();
    const QByteArray field = record.mid(offset, width);
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

// An unsigned little-endian number of size bytes, 0 when it lies outside.
inline quint32 number(const QByteArray &record, int offset, int size)
{
    if (offset < 0 || offset + size > record.size())
        return 0;
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(record.at(offset + i));
    return value;
}
} // namespace DevSearchRecord
