/*
 * Formats one device's status as six text lines, 01 to 06, with fields parted by semicolons.
 * deviceLines() brings the block to a fixed size, picks the fields from byte offsets in it and
 * lets line() join the simple ones. The clock line and the per-channel record line are put
 * together by hand, because clockText() already ends in a separator.
 */
#include "statusreport.h"

#include "core/settings.h"
#include "device/deviceblocks.h"

using namespace DeviceBlocks;

namespace {
constexpr int FlagReportQx = 26;
constexpr int FlagReportOmri = 31;
constexpr int StatusRecordSize = 32;

// The year is a 16-bit value at offset 0 and the rest are single bytes from offset 2: 2024, 3, 5,
// 7, 8, 9 gives "2024-03-05;07:08:09;".
QByteArray clockText(const QByteArray &record)
{
    return QString::asprintf("%04d-%02d-%02d;%02d:%02d:%02d;", u16(record, 0), u8(record, 2),
                             u8(record, 3), u8(record, 4), u8(record, 5), u8(record, 6))
        .toLatin1();
}

// ID;tag;v1;v2... with no ";" after the last field (nor after the tag when
// there is no field).
QByteArray line(const QByteArray &id, const char *tag, const QList<QByteArray> &fields)
{
    QByteArray text = id + ';' + tag;
    for (const QByteArray &field : fields)
        text += ';' + field;
    return text + "\r\n";
}

QList<QByteArray> channelBits(const QByteArray &block, int wordAt, int channels)
{
    QList<QByteArray> fields;
    const quint32 word = u32(block, wordAt);
    for (int n = 0; n < channels; ++n)
        fields << QByteArray(word & (1u << (n % 32)) ? "1" : "0");
    return fields;
}
} // namespace

QString StatusReport::filePrefix()
{
    const Settings *settings = Settings::instance();
    // With both flags set the OMRI name wins, since it is tested first.
    if (settings->editionFlag(FlagReportOmri))
        return QStringLiteral("OMRIREPORT");
    if (settings->editionFlag(FlagReportQx))
        return QStringLiteral("QXREPORT");
    return QString();
}

QByteArray StatusReport::deviceLines(const DeviceReport &device, const QDateTime &written)
{
    // A separator or line break inside the ID would shift the fields or split the line.
    QByteArray id = device.id;
    id.replace(';', QByteArray()).replace('\r', QByteArray()).replace('\n', QByteArray());
    const QByteArray b = fixedCopy(device.block, 896);
    const int n = qMax(0, device.channelCount);

    QList<QByteArray> disks;
    // Stops at the first zero byte: 1, 1, 0, 1 gives two fields, not three.
    for (int i = 0; i < 8 && u8(b, 36 + i) != 0; ++i)
        disks << "1";
    if (disks.isEmpty())
        disks << "0";

    QList<QByteArray> states;
    // 32 states are written even for a device with 4 channels; index 32 goes on at byte 448.
    for (int c = 0; c < 32; ++c)
        states << QByteArray::number(u8(b, 300 + c));
    for (int c = 32; c < n; ++c)
        states << QByteArray::number(u8(b, 416 + c));

    QByteArray clock = clockText(b);
    clock += written.date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + ';' +
             written.time().toString(QStringLiteral("hh:mm:ss")).toLatin1();

    // Each channel's fields end with the separator of its clock text; only
    // the line's very last one is dropped.
    QByteArray line6 = id + ";06";
    if (n > 0) {
        line6 += ';';
        for (int c = 0; c < n; ++c) {
            // A record missing from a short statusRecords is filled up, so later channels keep
            // their place.
            const QByteArray record = fixedCopy(
                device.statusRecords.mid(qsizetype(c) * StatusRecordSize, StatusRecordSize),
                StatusRecordSize);
            line6 += QString::asprintf("%02d;%d;", c + 1, u8(record, 9)).toLatin1() +
                     clockText(record);
        }
        line6.chop(1);
    }
    line6 += "\r\n";

    return line(id, "01", disks) + line(id, "02", states) + line(id, "03", channelBits(b, 32, n)) +
           id + ";04;" + clock + "\r\n" + line(id, "05", channelBits(b, 336, n)) + line6;
}
