// A device record as any device may send it, read the way the field forms
// read one: numbers and texts at every offset and width a page's rows use,
// and beyond the record too; the texts checked as a save would check them.
// The first two bytes pick the row (offset, width), the rest is the record.

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/recording/ipchannels.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

using RemoteConfig::FieldForm;
using RemoteConfig::TextCoding;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int offset = int(data[0]) - 8; // some rows start before the record
    const int width = int(data[1] % 130) - 1;
    const QByteArray record(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    for (int w : {1, 2, 4, width})
        (void)FieldForm::readNumber(record, offset, w);
    for (TextCoding coding : {TextCoding::Ascii, TextCoding::Latin1, TextCoding::Utf8}) {
        const QString text = FieldForm::readText(record, offset, width, coding);
        // A text read from a field of width bytes fills it at most.
        if (coding != TextCoding::Utf8 && text.size() > qMax(width, 0))
            __builtin_trap();
        (void)FieldForm::textRefusal(text, qMax(width, 1), coding);
        (void)FieldForm::isDottedAddress(text);
        // The channel pages normalise addresses a device sent.
        (void)IpChannels::normalizeAddress(text);
        (void)IpChannels::octets(text);
    }
    (void)IpChannels::paddedOctets(record, offset);
    (void)IpChannels::shownChannel(quint32(size) << (data[1] % 32));
    QByteArray field = record;
    IpChannels::setText(&field, offset, width, record);
    if (field.size() != record.size())
        __builtin_trap();
    QByteArray out = record;
    FieldForm::writeNumber(&out, offset, width, qint64(size));
    if (out.size() != record.size())
        __builtin_trap();
    return 0;
}
