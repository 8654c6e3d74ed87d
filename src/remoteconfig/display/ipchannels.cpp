/*
 * Holds the rules the channel page and its dialogs share: reading and writing fields of a raw
 * record, converting channel words and addresses, keeping table check boxes and selection in step,
 * and counting free channels. The functions keep no state; each works on the record, table or
 * numbers passed in. Field access goes through number, text and their setters with the offsets
 * from the header.
 */
#include "ipchannels.h"

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/paramexchange.h"

#include "core/languagetable.h"

#include <QStringList>
#include <QTableWidget>
#include <QtEndian>

#include <cstring>

namespace IpChannels {

// When the row has no box, *selected is left untouched, so the caller must look at the return
// value first.
bool checkFollowsSelection(QTableWidget *table, int row, int column, bool *selected)
{
    QTableWidgetItem *check = table->item(row, column);
    if (!check)
        return false;
    *selected = table->selectionModel()->isRowSelected(row, QModelIndex());
    check->setCheckState(*selected ? Qt::Checked : Qt::Unchecked);
    return true;
}

// Acts only where box and selection disagree. After checkFollowsSelection has set a box the two
// agree, so a change handler that calls this does not start a loop. A row counts as selected only
// when its whole width is.
void selectionFollowsCheck(QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *check = table->item(row, column);
    if (!check)
        return;
    const bool selected = table->selectionModel()->isRowSelected(row, QModelIndex());
    if (check->checkState() == Qt::Checked && !selected) {
        table->selectRow(row);
    } else if (check->checkState() != Qt::Checked && selected) {
        for (const QTableWidgetSelectionRange &range : table->selectedRanges()) {
            if (row >= range.topRow() && row <= range.bottomRow()) {
                table->setRangeSelected(range, false);
                break;
            }
        }
    }
}

// *records is assigned whatever the outcome, so the return value, not the buffer, tells whether
// the read worked.
int readAnalogRecords(QLUFactory *session, int count, QByteArray *records)
{
    RemoteConfig::ParamRead read;
    read.paramId = AnalogParamId;
    read.elementSize = AnalogRecordSize;
    RemoteConfig::ParamData data;
    data.elements = QByteArray(qsizetype(count) * AnalogRecordSize, '\0');
    const int result = RemoteConfig::readParamInto(session, read, &data);
    *records = data.elements;
    return result;
}

// Channel 5 gives 0x20 and channel 40 gives 0xFFFF0028. The branch is needed because shifting a
// 32-bit value by 32 or more is undefined. The channel must not be negative.
quint32 channelWord(int channel)
{
    return channel < 32 ? 1u << channel : 0xFFFF0000u + quint32(channel);
}

quint32 shownChannel(quint32 word)
{
    // Zero is handled apart because qCountTrailingZeroBits returns 32 for it, which would show
    // channel 33. A word of 0x20 has five trailing zeros and gives 6.
    return word == 0 ? 1 : quint32(qCountTrailingZeroBits(word)) + 1;
}

qint64 number(const QByteArray &record, int offset, int width)
{
    return RemoteConfig::FieldForm::readNumber(record, offset, width);
}

void setNumber(QByteArray *record, int offset, int width, qint64 value)
{
    RemoteConfig::FieldForm::writeNumber(record, offset, width, value);
}

QString text(const QByteArray &record, int offset, int width)
{
    return RemoteConfig::FieldForm::readText(record, offset, width,
                                             RemoteConfig::TextCoding::Latin1);
}

// A field that does not lie wholly inside the record is skipped without notice; the record is
// never grown. Clearing before copying removes the rest of a longer old text and leaves the
// terminator: 40 bytes for a 36-byte field are stored as 35 and a zero.
void setText(QByteArray *record, int offset, int width, const QByteArray &value)
{
    if (offset < 0 || width <= 0 || record->size() < offset + width)
        return;
    std::memset(record->data() + offset, 0, size_t(width));
    std::memcpy(record->data() + offset, value.constData(), size_t(qMin(value.size(), width - 1)));
}

// Keep this in step with the protocol list in IPCEdit, which offers the same values except 8 and
// 10 and takes text 1824 for value 1.
QString protocolName(int value)
{
    switch (value) {
    case 0:
        return languageText(191);
    case 1:
        return QStringLiteral("Private2");
    case 2:
        return languageText(1825);
    case 3:
        return languageText(1826);
    case 4:
        return languageText(195);
    case 5:
        return languageText(1827);
    case 6:
        return languageText(1828);
    case 7:
        return languageText(1829);
    case 8:
        return QStringLiteral("Protocol 8");
    case 9:
        return languageText(1832);
    case 10:
        return QStringLiteral("Protocol 10");
    default:
        return languageText(196);
    }
}

QString normalizeAddress(const QString &text)
{
    // Unsigned: a device's text of many digits wraps instead of overflowing.
    quint32 parts[4] = {0, 0, 0, 0};
    int index = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (++index >= 4)
                break;
            continue;
        }
        parts[index] = parts[index] * 10u + quint32(c.unicode() - '0');
    }
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

QString paddedOctets(const QByteArray &record, int offset)
{
    if (offset < 0 || record.size() < offset + 4)
        return QString();
    // Read as unsigned, since a plain char may be signed and would print 255 as -1.
    const auto *b = reinterpret_cast<const quint8 *>(record.constData() + offset);
    return QString::asprintf("%03d.%03d.%03d.%03d", b[0], b[1], b[2], b[3]);
}

bool fits(int deviceType, int channels, int inUse, int analogOn, int adding)
{
    // A channel holds an analog input switched on or a camera, not both:
    // the analog channels count once (counted on both sides, a recorder
    // with its analog channels on refused cameras for channels it had free).
    const int analog = deviceType == 6 ? analogOn : 0;
    // With 16 channels, 8 cameras bound and 4 analog inputs on, a type 6 device takes 4 more
    // cameras, any other type 8.
    return inUse + analog + adding <= channels;
}

} // namespace IpChannels
