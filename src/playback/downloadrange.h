#pragma once

#include "playback/rulerrecordentry.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The record arithmetic of the download dialog, free of widgets: the texts
// of a row, the sums of the ticked sizes, and the cutting of a day's records
// to a time range. Times of items are the device's wall clock, read as
// local date-times; the daylight-saving marker never takes part.
namespace DownloadRange {

QDateTime itemStart(const DODivRecordItem &item);
QDateTime itemEnd(const DODivRecordItem &item);
// A device date-time of t, keeping the marker byte given.
DODivDateTime deviceTime(const QDateTime &t, quint8 marker = 0);

// Row texts: start with its "DST1-"/"DST2-" prefix, end, size in MiB.
QString startText(const DODivRecordItem &item);
QString endText(const DODivRecordItem &item);
QString sizeText(quint64 bytes);
// "%d%%" of a reported value; negative or above 100 reads as 100.
int clampPercent(int value);

// Sum of the sizes of the entries at the indexes; 64 bits, so days of
// large records never wrap.
quint64 sizeSum(const RulerRecordList &entries, const QList<int> &indexes);

// Why a range is refused before anything is marked.
enum class RangeCheck {
    Ok,
    NotOrdered, // the beginning is not before the end
    NoRecords,  // no records, or none within the records' span
};
RangeCheck checkRange(const RulerRecordList &entries, const QDateTime &begin,
                      const QDateTime &end);

// What marking a range found.
struct RangeMarks
{
    int pending = 0;       // records that a download of the range needs
    int overlapping = 0;   // records that share time with the range
    int alreadyDone = 0;   // records wholly inside, downloaded before
    quint64 sizeBytes = 0; // the part of the pending records inside the range
};

// Records that share more than an instant with [begin, end] become pending,
// except those wholly inside that were downloaded before. A record that
// only touches the range at one end has nothing to download and is left.
RangeMarks markRange(RulerRecordList &entries, const QDateTime &begin, const QDateTime &end);

// One piece of a by-time request: the record's item cut to the range and
// the time its file is named after (the range's beginning for a record
// that starts before it, else the record's own start).
struct Piece
{
    int entryIndex = -1;
    DODivRecordItem item{};
    QDateTime nameTime;
};

// The pending records that share time with the range, in list order, each
// cut to it. Boundaries are inclusive, so a record that starts exactly at
// the beginning or ends exactly at the end is requested like any other.
QList<Piece> cutPieces(const RulerRecordList &entries, const QDateTime &begin,
                       const QDateTime &end);

} // namespace DownloadRange
