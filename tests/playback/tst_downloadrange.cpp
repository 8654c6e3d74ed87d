// The record arithmetic of the download dialog: row texts, ticked sums,
// and the cutting of a day's records to a time range.

#include "playback/downloadrange.h"

#include "support/testhome.h"

#include <QTest>

using namespace DownloadRange;

namespace {

// One fixed day for every time in this file, so the expected texts can be written out as literals
// such as 2024-03-12.
const QDate Day(2024, 3, 12);

QDateTime at(const char *hms)
{
    return QDateTime(Day, QTime::fromString(QLatin1String(hms), QStringLiteral("hh:mm:ss")));
}

// Builds a record on Day from two clock texts. Both ends go through deviceTime, so the functions
// under test have to turn them back into QDateTime themselves.
RulerRecordEntry entry(const char *from, const char *to, quint32 size, int status = 0)
{
    RulerRecordEntry e;
    // item.size holds the byte size of the struct itself, while the length of the recording goes
    // into file_size. The two are easy to mix up.
    e.item.size = sizeof e.item;
    e.item.begin = deviceTime(at(from));
    e.item.end = deviceTime(at(to));
    e.item.record_type = 1;
    e.item.file_size = size;
    e.downloadStatus = status;
    return e;
}

// 1000 bytes a second, so a prorated size reads as the seconds kept.
RulerRecordList dayOfRecords(const QList<int> &done = {})
{
    // The first three records touch end to start, then nothing is recorded from 10:00:00 to
    // 11:00:00. The sizes follow the seconds: 09:00:30 to 10:00:00 is 3570 seconds, hence 3570000
    // bytes. Changing a time here means changing its size and the expected rows of
    // cutToRange_data.
    RulerRecordList list{entry("08:00:00", "09:00:00", 3600000),
                         entry("09:00:00", "09:00:30", 30000),
                         entry("09:00:30", "10:00:00", 3570000),
                         entry("11:00:00", "11:10:00", 600000)};
    // done holds indexes into the list above, so only 0 to 3 are valid.
    for (int i : done)
        list[i].downloadStatus = DownloadDone;
    return list;
}

// "index from-to name size" of each piece, for one readable comparison.
QStringList describe(const QList<Piece> &pieces)
{
    // nameTime is printed apart from the piece's own begin, so a row fails if either of them is
    // off.
    QStringList out;
    for (const Piece &p : pieces)
        out << QStringLiteral("%1 %2-%3 %4 %5")
                   .arg(p.entryIndex)
                   .arg(itemStart(p.item).time().toString(Qt::ISODate),
                        itemEnd(p.item).time().toString(Qt::ISODate),
                        p.nameTime.time().toString(Qt::ISODate))
                   .arg(p.item.file_size);
    return out;
}

} // namespace

// Qt Test runs each slot once for every row that the slot of the same name ending in _data adds.
// QFETCH finds a column by its name, so the variable and the column must agree in name and type.
class TestDownloadRange : public QObject
{
    Q_OBJECT

private slots:
    void rowTexts_data()
    {
        QTest::addColumn<int>("marker");
        QTest::addColumn<QString>("start");
        QTest::newRow("no marker") << 0 << "2024-03-12 08:00:00";
        QTest::newRow("marker 1") << 1 << "2024-03-12 DST1-08:00:00";
        QTest::newRow("marker 2") << 2 << "2024-03-12 DST2-08:00:00";
        // A marker other than 1 or 2 adds no prefix, so the text equals that of marker 0.
        QTest::newRow("unknown marker") << 7 << "2024-03-12 08:00:00";
    }
    void rowTexts()
    {
        QFETCH(int, marker);
        QFETCH(QString, start);
        // The size is 3670016 bytes, and divided by 1048576 that gives exactly 3.5, shown with two
        // decimals as 3.50M.
        RulerRecordEntry e = entry("08:00:00", "08:05:09", 3 * 1024 * 1024 + 512 * 1024);
        // Both ends carry the marker, yet only the start text is expected to show it: the end text
        // is the same in all four rows.
        e.item.begin.marker = quint8(marker);
        e.item.end.marker = quint8(marker);
        QCOMPARE(startText(e.item), start);
        QCOMPARE(endText(e.item), QStringLiteral("2024-03-12 08:05:09"));
        QCOMPARE(sizeText(e.item.file_size), QStringLiteral("3.50M"));
        // The marker never moves a time.
        QCOMPARE(itemStart(e.item), at("08:00:00"));
    }

    void percentShown_data()
    {
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("shown");
        // A negative report is shown as 100, not as 0, so this is more than a plain clamp to the
        // nearest bound.
        QTest::newRow("negative") << -5 << 100;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("inside") << 42 << 42;
        QTest::newRow("full") << 100 << 100;
        QTest::newRow("above") << 150 << 100;
    }
    void percentShown()
    {
        QFETCH(int, reported);
        QFETCH(int, shown);
        QCOMPARE(clampPercent(reported), shown);
    }

    void tickedSizesDoNotWrap()
    {
        RulerRecordList list;
        for (int i = 0; i < 3; ++i)
            list << entry("08:00:00", "09:00:00", 0xF0000000u);
        // One size is 4026531840 bytes, which still fits 32 bits, but three make 12079595520,
        // which does not. The quint64 on the expected side keeps that product from wrapping as
        // well.
        QCOMPARE(sizeSum(list, {0, 1, 2}), quint64(3) * 0xF0000000u);
        // Indexes 7 and -1 are outside the list and add nothing, so only entry 2 is counted.
        QCOMPARE(sizeSum(list, {2, 7, -1}), quint64(0xF0000000u));
        // Each record is 3840 times 1048576 bytes, so three of them read as 11520.00M.
        QCOMPARE(sizeText(sizeSum(list, {0, 1, 2})), QStringLiteral("11520.00M"));
    }

    void rangeChecks_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("result");
        const int ok = int(RangeCheck::Ok), order = int(RangeCheck::NotOrdered),
                  none = int(RangeCheck::NoRecords);
        QTest::newRow("inside the records") << false << "08:10:00" << "08:20:00" << ok;
        // Lying between the first begin and the last end is enough to pass, even where nothing was
        // recorded. The gap row of cutToRange_data uses the same range and gets no pieces.
        QTest::newRow("in a gap still passes") << false << "10:20:00" << "10:40:00" << ok;
        // An empty range counts as not ordered, so begin must be strictly before end.
        QTest::newRow("begin equals end") << false << "08:10:00" << "08:10:00" << order;
        QTest::newRow("begin after end") << false << "08:20:00" << "08:10:00" << order;
        // The range ends at the very second the first record starts. Touching is not overlapping,
        // so there is nothing to fetch; the next row checks the same at the last record's end,
        // 11:10:00.
        QTest::newRow("before the first record") << false << "06:00:00" << "08:00:00" << none;
        QTest::newRow("after the last record") << false << "11:10:00" << "12:00:00" << none;
        QTest::newRow("no records") << true << "08:10:00" << "08:20:00" << none;
    }
    void rangeChecks()
    {
        QFETCH(bool, empty);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, result);
        const RulerRecordList list = empty ? RulerRecordList() : dayOfRecords();
        QCOMPARE(int(checkRange(list, at(qPrintable(from)), at(qPrintable(to)))), result);
    }

    // Each row pins one way a record meets the range; the pieces are what
    // the device is asked for, the marks what the dialog shows before.
    void cutToRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("done");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("alreadyDone");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QStringList>("pieces");

        // 600 of the record's 3600 seconds are kept, so 3600000 bytes shrink to 600000.
        QTest::newRow("inside one record")
            << "08:10:00" << "08:20:00" << QList<int>{} << 1 << 0 << quint64(600000)
            << QStringList{"0 08:10:00-08:20:00 08:10:00 600000"};
        // The range takes 10 seconds of record 0, all 30 of record 1 and 10 of record 2, together
        // 50000 bytes. Each piece is named after its own begin, not after the begin of the range.
        QTest::newRow("record k to record k+2")
            << "08:59:50" << "09:00:40" << QList<int>{} << 3 << 0 << quint64(50000)
            << QStringList{"0 08:59:50-09:00:00 08:59:50 10000",
                           "1 09:00:00-09:00:30 09:00:00 30000",
                           "2 09:00:30-09:00:40 09:00:30 10000"};
        QTest::newRow("gap between records")
            << "10:20:00" << "10:40:00" << QList<int>{} << 0 << 0 << quint64(0) << QStringList{};
        // 09:00:00 is also the end of record 0, which must not yield a piece of zero length.
        QTest::newRow("begin on a record's start, end inside it")
            << "09:00:00" << "09:00:10" << QList<int>{} << 1 << 0 << quint64(10000)
            << QStringList{"1 09:00:00-09:00:10 09:00:00 10000"};
        QTest::newRow("end on a record's end, begin inside it")
            << "08:59:00" << "09:00:00" << QList<int>{} << 1 << 0 << quint64(60000)
            << QStringList{"0 08:59:00-09:00:00 08:59:00 60000"};
        QTest::newRow("range equals one record")
            << "09:00:00" << "09:00:30" << QList<int>{} << 1 << 0 << quint64(30000)
            << QStringList{"1 09:00:00-09:00:30 09:00:00 30000"};
        // A whole record that is already done moves from pending to alreadyDone and adds no bytes.
        QTest::newRow("whole record downloaded before is skipped")
            << "09:00:00" << "09:00:30" << QList<int>{1} << 0 << 1 << quint64(0) << QStringList{};
        // The done status stands for the whole record, so it does not cover a piece cut out of it:
        // the piece counts as pending and is fetched.
        QTest::newRow("cut record downloaded before is needed again")
            << "08:10:00" << "08:20:00" << QList<int>{0} << 1 << 0 << quint64(600000)
            << QStringList{"0 08:10:00-08:20:00 08:10:00 600000"};
        // Record 0 gives 10000 bytes and record 2 its full 3570000, which makes 3580000; the
        // finished record 1 is left out. The end at 10:30:00 falls into the gap and cuts nothing.
        QTest::newRow("several records, one done before")
            << "08:59:50" << "10:30:00" << QList<int>{1} << 2 << 1 << quint64(3580000)
            << QStringList{"0 08:59:50-09:00:00 08:59:50 10000",
                           "2 09:00:30-10:00:00 09:00:30 3570000"};
    }
    void cutToRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, done);
        QFETCH(int, pending);
        QFETCH(int, alreadyDone);
        QFETCH(quint64, bytes);
        QFETCH(QStringList, pieces);
        RulerRecordList list = dayOfRecords(done);
        const QDateTime b = at(qPrintable(from)), n = at(qPrintable(to));
        // Marking comes first and cutting works on the same list, the order used in the other
        // tests too.
        const RangeMarks marks = markRange(list, b, n);
        QCOMPARE(marks.pending, pending);
        QCOMPARE(marks.alreadyDone, alreadyDone);
        QCOMPARE(marks.sizeBytes, bytes);
        QCOMPARE(describe(cutPieces(list, b, n)), pieces);
        // A finished record that yields no piece must still be marked as done after both calls.
        // Where a piece was cut from it, as in the row with record 0 done, its status is not
        // checked.
        for (int i : done)
            if (pieces.filter(QStringLiteral("%1 ").arg(i)).isEmpty())
                QCOMPARE(list.at(i).downloadStatus, qint32(DownloadDone));
    }

    void pieceKeepsMarkerAndType()
    {
        RulerRecordList list{entry("08:00:00", "09:00:00", 3600000)};
        // The two ends get different markers, and the type differs from the 1 that entry() sets,
        // so a swapped or defaulted field would show.
        list[0].item.begin.marker = 1;
        list[0].item.end.marker = 2;
        list[0].item.record_type = 4;
        markRange(list, at("08:10:00"), at("08:20:00"));
        const QList<Piece> pieces = cutPieces(list, at("08:10:00"), at("08:20:00"));
        QCOMPARE(pieces.size(), 1);
        QCOMPARE(pieces[0].item.begin.marker, quint8(1));
        QCOMPARE(pieces[0].item.end.marker, quint8(2));
        QCOMPARE(pieces[0].item.record_type, 4);
        QCOMPARE(pieces[0].item.size, int(sizeof(DODivRecordItem)));
    }

    void itemsOffTheCalendarNeverMatch()
    {
        RulerRecordList list{entry("08:00:00", "09:00:00", 3600000)};
        // Month 13 gives no valid date. The clock times alone would cover the range, so a match
        // here would mean the date was ignored.
        list[0].item.begin.month = 13;
        const RangeMarks marks = markRange(list, at("08:10:00"), at("08:20:00"));
        QCOMPARE(marks.overlapping, 0);
        QVERIFY(cutPieces(list, at("08:10:00"), at("08:20:00")).isEmpty());
    }
};

OCELLUS_TEST_MAIN_CORE(TestDownloadRange)

#include "tst_downloadrange.moc"
