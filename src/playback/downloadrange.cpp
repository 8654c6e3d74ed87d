/*
 * Matches recorded files with a time range chosen for download and cuts them to it. checkRange
 * tests the range against the records as a whole, markRange sets the status of the records it
 * touches and totals them, and cutPieces turns records with status DownloadPending into pieces.
 * markRange therefore has to run before cutPieces, with the same range. Device times become
 * QDateTime for comparing, and the cut ends are turned back into device times.
 */
#include "downloadrange.h"

#include <algorithm>
#include <cmath>

namespace DownloadRange {

namespace {

QDateTime fromDevice(const DODivDateTime &t)
{
    // Out-of-range fields give an invalid date-time, which compares before
    // every valid one and so never matches a range.
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Prints the raw fields without going through QDateTime, so an impossible date still shows as it
// was delivered.
QString plainDate(const DODivDateTime &t)
{
    return QString::asprintf("%04d-%02d-%02d", t.year, t.month, t.day);
}

QString plainTime(const DODivDateTime &t)
{
    return QString::asprintf("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

// The part of a record's bytes that lies in [from, to]; the whole size for
// a record without duration.
quint32 proratedSize(const DODivRecordItem &item, const QDateTime &from, const QDateTime &to)
{
    const qint64 whole = itemStart(item).secsTo(itemEnd(item));
    const qint64 part = from.secsTo(to);
    // This also keeps a zero duration out of the division below.
    if (whole <= 0 || part >= whole)
        return item.file_size;
    if (part <= 0)
        return 0;
    // Doubles keep the product from overflowing 32 bits, and the result is rounded down: 1000
    // bytes over 3 seconds give 333 for one second.
    return quint32(std::trunc(double(item.file_size) * double(part) / double(whole)));
}

bool sharesTime(const QDateTime &rS, const QDateTime &rE, const QDateTime &begin,
                const QDateTime &end)
{
    // Touching is not sharing: a record that ends at 10:00 is outside a range that begins at
    // 10:00.
    return rS.isValid() && rE.isValid() && rS < end && begin < rE;
}

} // namespace

QDateTime itemStart(const DODivRecordItem &item)
{
    return fromDevice(item.begin);
}

QDateTime itemEnd(const DODivRecordItem &item)
{
    return fromDevice(item.end);
}

// QDateTime has no place for the marker, so the caller supplies it.
DODivDateTime deviceTime(const QDateTime &t, quint8 marker)
{
    DODivDateTime d{};
    d.year = quint16(t.date().year());
    d.month = quint8(t.date().month());
    d.day = quint8(t.date().day());
    d.hour = quint8(t.time().hour());
    d.minute = quint8(t.time().minute());
    d.second = quint8(t.time().second());
    d.marker = marker;
    return d;
}

QString startText(const DODivRecordItem &item)
{
    // The marker goes between date and time, as in "2024-03-10 DST1-02:30:00".
    const char *prefix = item.begin.marker == 1 ? "DST1-" : item.begin.marker == 2 ? "DST2-" : "";
    return plainDate(item.begin) + QLatin1Char(' ') + QLatin1String(prefix) +
           plainTime(item.begin);
}

QString endText(const DODivRecordItem &item)
{
    return plainDate(item.end) + QLatin1Char(' ') + plainTime(item.end);
}

QString sizeText(quint64 bytes)
{
    // 1572864 bytes give "1.50M".
    return QString::asprintf("%0.2fM", double(bytes) / (1024.0 * 1024.0));
}

int clampPercent(int value)
{
    // Values below 0 also become 100, not 0.
    return value < 0 || value > 100 ? 100 : value;
}

quint64 sizeSum(const RulerRecordList &entries, const QList<int> &indexes)
{
    quint64 sum = 0;
    for (int i : indexes)
        if (i >= 0 && i < entries.size())
            sum += entries.at(i).item.file_size;
    return sum;
}

RangeCheck checkRange(const RulerRecordList &entries, const QDateTime &begin,
                      const QDateTime &end)
{
    // Equal times are refused as well, since such a range has no length.
    if (!(begin < end))
        return RangeCheck::NotOrdered;
    // Only the outer span of the valid records is kept. With records from 8 to 9 and 11 to 12, a
    // range from 9:30 to 10:30 is Ok here, while markRange finds no overlap.
    QDateTime first, last;
    for (const RulerRecordEntry &e : entries) {
        const QDateTime rS = itemStart(e.item), rE = itemEnd(e.item);
        if (!rS.isValid() || !rE.isValid())
            continue;
        if (!first.isValid() || rS < first)
            first = rS;
        if (!last.isValid() || rE > last)
            last = rE;
    }
    if (!first.isValid() || !(begin < last) || !(first < end))
        return RangeCheck::NoRecords;
    return RangeCheck::Ok;
}

RangeMarks markRange(RulerRecordList &entries, const QDateTime &begin, const QDateTime &end)
{
    RangeMarks marks;
    for (RulerRecordEntry &e : entries) {
        const QDateTime rS = itemStart(e.item), rE = itemEnd(e.item);
        // Records outside the range keep the status they had.
        if (!sharesTime(rS, rE, begin, end))
            continue;
        ++marks.overlapping;
        const bool cut = rS < begin || end < rE;
        // A record cut by the range is needed again even when it was
        // downloaded whole before: the piece is a file of its own.
        if (!cut && e.downloadStatus == DownloadDone) {
            // Counted in overlapping too, so overlapping is the sum of alreadyDone and pending.
            ++marks.alreadyDone;
            continue;
        }
        e.downloadStatus = DownloadPending;
        ++marks.pending;
        // Only the shared part counts: a record from 9:50 to 10:10 adds half its size to a range
        // that begins at 10:00.
        marks.sizeBytes += proratedSize(e.item, std::max(rS, begin), std::min(rE, end));
    }
    return marks;
}

QList<Piece> cutPieces(const RulerRecordList &entries, const QDateTime &begin,
                       const QDateTime &end)
{
    QList<Piece> pieces;
    for (int i = 0; i < entries.size(); ++i) {
        const RulerRecordEntry &e = entries.at(i);
        if (e.downloadStatus != DownloadPending)
            continue;
        const QDateTime rS = itemStart(e.item), rE = itemEnd(e.item);
        // A pending mark may stem from another range, so the overlap is tested again.
        if (!sharesTime(rS, rE, begin, end))
            continue;
        Piece p;
        // The index leads back to the entry only while the list keeps its order.
        p.entryIndex = i;
        p.item = e.item;
        const QDateTime from = std::max(rS, begin), to = std::min(rE, end);
        // An end that is not cut keeps the device's own fields; a cut one takes the range's time
        // with the record's marker.
        if (rS < begin)
            p.item.begin = deviceTime(begin, e.item.begin.marker);
        if (end < rE)
            p.item.end = deviceTime(end, e.item.end.marker);
        // Computed from e.item, because p.item already has the cut times: its duration would equal
        // the part and give the full size.
        p.item.file_size = proratedSize(e.item, from, to);
        p.nameTime = from;
        pieces.append(p);
    }
    return pieces;
}

} // namespace DownloadRange
