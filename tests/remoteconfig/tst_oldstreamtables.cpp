// The stream choices of older recorders as pure functions: which bit rates
// a device offers for a resolution and frame rate, which code a chosen row
// stores and which row a stored code selects, for the record stream and
// the sub stream.
#include "support/testhome.h"
#include "remoteconfig/record/substreamtables.h"
#include "remoteconfig/record/oldstreamtables.h"

#include <QApplication>
#include <QTest>

using OldStream::Entry;

// Test-table columns carry their values through Qt's meta-type system, so the types used by
// addColumn and QFETCH below are declared to it here, outside the anonymous namespace and ahead of
// their first use.
Q_DECLARE_METATYPE(OldStream::Device)
Q_DECLARE_METATYPE(OldStream::Choice)
Q_DECLARE_METATYPE(QList<OldStream::Entry>)
Q_DECLARE_METATYPE(SubStream::Device)

namespace {

// Builds the expected list for plain bit rates: the rate goes in the first member and 0 in the
// second, which text() fills for worded entries. rates({32}) is a list with the single Entry{32,
// 0}.
QList<Entry> rates(std::initializer_list<int> kbps)
{
    QList<Entry> out;
    for (int k : kbps)
        out.append(Entry{k, 0});
    return out;
}

// The counterpart for worded levels: -1 stands where a rate would be, and the text id follows.
// Lists are compared entry by entry, so a rate and a level cannot pass for each other.
Entry text(int id)
{
    return Entry{-1, id};
}

// A default-constructed device already counts as PAL, so a changed default of OldStream::Device
// would shift the expected values of the rows built on it.
OldStream::Device pal()
{
    return {};
}

OldStream::Device ntsc()
{
    OldStream::Device d;
    d.standard = 1;
    return d;
}

// These two words together select the model whose list does not follow the frame rate.
// codes_data() uses it again with flag 10 set.
OldStream::Device fixedRate()
{
    OldStream::Device d;
    d.typeWord = 0x00010300;
    d.familyWord = 0x4C550000;
    return d;
}

// resolutionLast keeps its default here; the cases that need the last resolution row set it on the
// returned value. The login 5 cases are the ones that pass a mode row, 0 or 1, in place of -1.
OldStream::Choice choiceAt(int resolutionRow, int frames, int modeRow = -1)
{
    OldStream::Choice c;
    c.resolutionRow = resolutionRow;
    c.frames = frames;
    c.modeRow = modeRow;
    return c;
}

} // namespace

// Each test slot takes its rows from the slot of the same name ending in _data, so the two must be
// renamed together. The functions under test get all they need as arguments, so the rows share no
// state and need no order.
class TestOldStreamTables : public QObject
{
    Q_OBJECT
private slots:
    void rateList_data();
    void rateList();
    void codeRows_data();
    void codeRows();
    void codes_data();
    void codes();
    void subStreamRanges_data();
    void subStreamRanges();
    void subStreamCodes_data();
    void subStreamCodes();
    void subStreamFrameCap_data();
    void subStreamFrameCap();
};

void TestOldStreamTables::rateList_data()
{
    QTest::addColumn<OldStream::Device>("device");
    QTest::addColumn<OldStream::Choice>("choice");
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<int>("row");

    QTest::newRow("PAL row 0 at 25 fps: 768 to 2048")
        << pal() << choiceAt(0, 25) << rates({768, 896, 1024, 1280, 1536, 1792, 2048}) << 0;
    QTest::newRow("NTSC row 2 at 30 fps: 224 to 768")
        << ntsc() << choiceAt(2, 30) << rates({224, 256, 320, 384, 448, 512, 640, 768}) << 0;
    QTest::newRow("PAL row 1 at 1 fps: only 32") << pal() << choiceAt(1, 1) << rates({32}) << 0;
    QTest::newRow("PAL beyond 25 fps: the table's 0-0 rows")
        << pal() << choiceAt(0, 26) << rates({32}) << 0;
    // Zero frames match no frame-rate row, which gives an empty list. The 0 in the last column
    // then means "no row", because rateList() reads a missing row as 0.
    QTest::newRow("no frame-rate row: no entry") << pal() << choiceAt(0, 0) << QList<Entry>{} << 0;
    {
        // One device is changed step by step through this block. Streaming it into a row stores a
        // copy, so each row keeps the state the device had at that point, and moving a statement
        // changes the rows after it.
        OldStream::Device d = pal();
        d.flag9 = true;
        d.tableFrameRates = true;
        QTest::newRow("flag 9, PAL row 0 at 25: the single 2048")
            << d << choiceAt(0, 25) << rates({2048}) << 0;
        QTest::newRow("flag 9, PAL row 2 at 2: the single 48")
            << d << choiceAt(2, 2) << rates({48}) << 0;
        QTest::newRow("flag 9, PAL frame rate without a value: index 0")
            << d << choiceAt(0, 3) << rates({32}) << 0;
        // flag9 and tableFrameRates are still set from above. The model words and login 9 lift
        // their effect, and the same choice that gave the single 2048 gives the seven-rate range
        // again.
        d.typeWord = 0x00050206;
        d.familyWord = 0x4C550005;
        d.login = 9;
        QTest::newRow("flag 9 exempt model: the range")
            << d << choiceAt(0, 25) << rates({768, 896, 1024, 1280, 1536, 1792, 2048}) << 0;
    }
    {
        // The flag cuts the list down to the last rate of its range, here 1024, in place of the
        // whole range.
        OldStream::Device d = ntsc();
        d.flag21 = true;
        QTest::newRow("flag 21, NTSC row 1 at 30: the range's last")
            << d << choiceAt(1, 30) << rates({1024}) << 0;
    }
    QTest::newRow("fixed-rate model: 224 to 512 at any rate")
        << fixedRate() << choiceAt(0, 7) << rates({224, 256, 320, 384, 448, 512}) << 0;
    {
        // No stored code is passed, yet a row comes back: the last of seven entries, index 6. This
        // is the one case in the table that expects a row other than 0.
        OldStream::Device d;
        d.login = 5;
        QTest::newRow("login 5, mode row 0: the rates with the last selected")
            << d << choiceAt(0, 25, 0) << rates({768, 896, 1024, 1280, 1536, 1792, 2048}) << 6;
    }
    {
        // The list mixes both kinds of entry, the rate 1024 first and worded levels after it. Both
        // rows use the same choice, so byte254 alone makes the difference between four entries and
        // none.
        OldStream::Device d;
        d.byte254 = 2;
        OldStream::Choice c = choiceAt(3, 25);
        c.resolutionLast = true;
        QTest::newRow("byte 254 = 2, last resolution row: the 1024 list")
            << d << c << QList<Entry>{Entry{1024, 0}, text(267), text(268), text(269)} << 0;
        d.byte254 = 4;
        QTest::newRow("byte 254 = 4: no list") << d << c << QList<Entry>{} << 0;
    }
    {
        OldStream::Device d;
        d.deviceType = 3;
        QTest::newRow("type 3: three levels")
            << d << choiceAt(0, 25) << QList<Entry>{text(267), text(268), text(269)} << 0;
    }
    {
        OldStream::Device d;
        d.login = 6;
        QTest::newRow("login 6: the upper levels")
            << d << choiceAt(0, 25) << QList<Entry>{text(268), text(269), text(270)} << 0;
    }
}

void TestOldStreamTables::rateList()
{
    QFETCH(OldStream::Device, device);
    QFETCH(OldStream::Choice, choice);
    QFETCH(QList<Entry>, entries);
    QFETCH(int, row);
    // With no stored code the returned row shows just the list's own preference. Selection by a
    // stored code is tested in codeRows() and codes().
    const OldStream::RateList list = OldStream::rateList(device, choice, std::nullopt);
    QVERIFY(list.rebuilt);
    QCOMPARE(list.entries, entries);
    // A missing row counts as row 0 here. codeRows() uses -1 as its fallback, since there the two
    // must be told apart.
    QCOMPARE(list.row.value_or(0), row);
}

namespace {

OldStream::Choice lastResolution()
{
    OldStream::Choice c = choiceAt(3, 3);
    c.resolutionLast = true;
    return c;
}

} // namespace

// The row a device's stored code selects lies in the rebuilt list, however
// short the list the device's byte 254 asks for.
void TestOldStreamTables::codeRows_data()
{
    QTest::addColumn<int>("byte254");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("row");

    // Sizes 1, 2 and 3 give 3, 4 and 5 entries, two more than the size, while size 0 gives none at
    // all. Code 27 belongs to row 4, so with size 2 it falls back to the last entry, row 3.
    QTest::newRow("size 3, code 27: the fifth entry") << 3 << 27 << 5 << 4;
    QTest::newRow("size 2, code 25: the third entry") << 2 << 25 << 4 << 2;
    QTest::newRow("size 2, code 27: past the list, its last entry") << 2 << 27 << 4 << 3;
    QTest::newRow("size 1, code 26: past the list, its last entry") << 1 << 26 << 3 << 2;
    // A code that belongs to no entry of even the longest list is not treated as past the end: 99
    // selects the first entry, where 26 in the row above selects the last.
    QTest::newRow("size 1, an unknown code: the first entry") << 1 << 99 << 3 << 0;
    QTest::newRow("size 0: an empty list selects nothing") << 0 << 27 << 0 << -1;
}

void TestOldStreamTables::codeRows()
{
    QFETCH(int, byte254);
    QFETCH(int, code);
    QFETCH(int, entries);
    QFETCH(int, row);
    OldStream::Device d;
    d.login = 9;
    d.byte254 = byte254;
    const OldStream::RateList list = OldStream::rateList(d, lastResolution(), code);
    QVERIFY(list.rebuilt);
    QCOMPARE(list.entries.size(), entries);
    // The fallback -1 makes a missing row differ from row 0, which the empty list of size 0
    // depends on.
    QCOMPARE(list.row.value_or(-1), row);
}

void TestOldStreamTables::codes_data()
{
    QTest::addColumn<OldStream::Device>("device");
    QTest::addColumn<OldStream::Choice>("choice");
    QTest::addColumn<int>("storedCode"); // the record's code as loaded
    QTest::addColumn<int>("loadedRow");
    QTest::addColumn<int>("chosenRow");
    QTest::addColumn<int>("writtenCode");

    // The list starts at 224 with code 8, so code 13 is row 13 - 8 = 5, the 512 entry, and
    // choosing row 7, the 768 entry, stores 8 + 7 = 15.
    QTest::newRow("PAL row 2 at 25: 13 shows 512, 768 stores 15")
        << pal() << choiceAt(2, 25) << 13 << 5 << 7 << 15;
    // A chosen row of -1 means the user picked nothing, and the loaded code 40 must then be
    // written back although the list shows row 0.
    QTest::newRow("a code no row maps to: row 0, kept until chosen")
        << pal() << choiceAt(0, 25) << 40 << 0 << -1 << 40;
    // Here the range starts at code 15 for 768. Code 3 lies below it and shows row 0; picking row
    // 1 stores 15 + 1 = 16.
    QTest::newRow("a rate outside the range: row 0")
        << pal() << choiceAt(0, 25) << 3 << 0 << 1 << 16;
    {
        OldStream::Device d;
        d.byte254 = 2;
        OldStream::Choice c = choiceAt(3, 25);
        c.resolutionLast = true;
        QTest::newRow("1024 list: 21 shows 267, 268 stores 25") << d << c << 21 << 1 << 2 << 25;
    }
    {
        OldStream::Device d;
        d.deviceType = 4;
        QTest::newRow("type 4 levels store their own codes")
            << d << choiceAt(0, 25) << 22 << 1 << 2 << 24;
    }
    {
        OldStream::Device d;
        d.login = 5;
        QTest::newRow("login 5 mode row 1: the low levels store their codes")
            << d << choiceAt(0, 25, 1) << 26 << 2 << 0 << 21;
    }
    {
        OldStream::Device d;
        // Loading subtracts 22 and storing adds it: 24 shows row 2, and row 3 stores 25. Code 3
        // would give a negative row, so the row found with the list is kept.
        d.flag17 = true;
        QTest::newRow("flag 17: row + 22") << d << choiceAt(0, 25) << 24 << 2 << 3 << 25;
        QTest::newRow("flag 17, a code below 22: the row stays")
            << d << choiceAt(0, 25) << 3 << 0 << 1 << 23;
    }
    {
        // The codes of this case start at 11: 12 shows row 1 and row 2 stores 13.
        OldStream::Device d = fixedRate();
        d.flag10 = true;
        QTest::newRow("flag 10 on the fixed-rate model: 11 to 13")
            << d << choiceAt(0, 25) << 12 << 1 << 2 << 13;
    }
    {
        OldStream::Device d;
        d.login = 9;
        QTest::newRow("login 9 above row 2: the 1024 codes")
            << d << choiceAt(3, 25) << 25 << 2 << 4 << 27;
    }
}

void TestOldStreamTables::codes()
{
    QFETCH(OldStream::Device, device);
    QFETCH(OldStream::Choice, choice);
    QFETCH(int, storedCode);
    QFETCH(int, loadedRow);
    QFETCH(int, chosenRow);
    QFETCH(int, writtenCode);
    const OldStream::RateList list = OldStream::rateList(device, choice, storedCode);
    const int rebuiltRow = list.row.value_or(0);
    // Loading takes two steps: rateList() proposes a row while it builds the list, then loadRow()
    // settles the final one. storeCode() also gets the loaded code, which it returns when no row
    // was chosen.
    const int row = OldStream::loadRow(device, choice, storedCode, list.entries, rebuiltRow);
    QCOMPARE(row, loadedRow);
    QCOMPARE(OldStream::storeCode(device, choice, chosenRow, list.entries, storedCode),
             writtenCode);
}

void TestOldStreamTables::subStreamRanges_data()
{
    QTest::addColumn<bool>("standard30");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // First and last are positions in the rate table, both included: 4 is 48 and 16 is 512, which
    // makes thirteen rates.
    QTest::newRow("25: key 17 lists 48 to 512") << false << 17 << 4 << 16;
    QTest::newRow("25: key 16 ends at 384") << false << 16 << 3 << 14;
    QTest::newRow("30: key 19 ends at 448") << true << 19 << 4 << 15;
    QTest::newRow("30: key 20 ends at 512") << true << 20 << 4 << 16;
    // Keys outside the table are clamped to its ends: 40 gives the same span as key 17, and 0
    // gives the span 0 to 2.
    QTest::newRow("25: a key beyond the table takes its last row") << false << 40 << 4 << 16;
    QTest::newRow("a key below 1 takes the first row") << false << 0 << 0 << 2;
}

void TestOldStreamTables::subStreamRanges()
{
    QFETCH(bool, standard30);
    QFETCH(int, key);
    QFETCH(int, first);
    QFETCH(int, last);
    const SubStream::Span span = SubStream::rangeOf(standard30, key);
    QCOMPARE(span.first, first);
    QCOMPARE(span.last, last);
}

void TestOldStreamTables::subStreamCodes_data()
{
    QTest::addColumn<SubStream::Device>("device");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("row"); // -1: no item has the code

    SubStream::Device range;
    range.rangeFlag = true;
    // Under the range flag a code is a position in the whole table. Key 17 starts at position 4,
    // so code 16 lands on row 16 - 4 = 12.
    QTest::newRow("range flag, key 17: code 16 shows 512")
        << range << 17
        << QStringList{"48", "64", "80", "96", "128", "160", "192", "224", "256", "320", "384",
                       "448", "512"}
        << 16 << 12;
    QTest::newRow("range flag, a code outside the range shows no row")
        << range << 1 << QStringList{"8", "16", "24"} << 16 << -1;
    SubStream::Device plain;
    plain.lowIndex = 2;
    plain.highIndex = 5;
    // The indexes 2 to 5 cut four rates out of the table, but the codes count from the start of
    // the cut list: code 3 is its fourth item, 64.
    QTest::newRow("plain: the code is the row") << plain << 1
                                                << QStringList{"24", "32", "48", "64"} << 3 << 3;
    SubStream::Device nvr;
    nvr.deviceType = 3;
    QTest::newRow("type 3: 512, 768, 1024 by 16 to 18")
        << nvr << 25 << QStringList{"512", "768", "1024"} << 17 << 1;
    SubStream::Device special;
    special.flag18 = true;
    special.familyWord = 0x4C550005;
    special.typeWord = 0x70103;
    QTest::newRow("special model: the six rates by their codes")
        << special << 1 << QStringList{"256", "320", "512", "640", "768", "896"} << 18 << 4;
}

void TestOldStreamTables::subStreamCodes()
{
    QFETCH(SubStream::Device, device);
    QFETCH(int, key);
    QFETCH(QStringList, items);
    QFETCH(int, code);
    QFETCH(int, row);
    const QList<SubStream::Item> list = SubStream::rateItems(device, key);
    QStringList texts;
    for (const SubStream::Item &item : list)
        texts.append(item.literal);
    QCOMPARE(texts, items);
    QCOMPARE(SubStream::rowOfCode(device, list, code), row);
    // A row of -1 must not reach at(), which asserts on an index outside the list. Otherwise the
    // item found must carry the code that was looked up.
    if (row >= 0)
        QCOMPARE(list.at(row).code, code);
}

void TestOldStreamTables::subStreamFrameCap_data()
{
    QTest::addColumn<SubStream::Device>("device");
    QTest::addColumn<int>("max");

    // The device is changed from row to row, and each row keeps a copy. Stream mode 2 lowers the
    // cap from 30 to 15, and the model words added last bring it back to 30.
    SubStream::Device d;
    QTest::newRow("25-frame standard") << d << 25;
    d.standard30 = true;
    QTest::newRow("30-frame standard") << d << 30;
    d.streamMode = 2;
    QTest::newRow("stream mode 2") << d << 15;
    d.familyWord = 0x4C550005;
    d.typeWord = 0x70102;
    QTest::newRow("stream mode 2, exempt model") << d << 30;
    SubStream::Device slow;
    slow.familyWord = 0x4C550000;
    slow.typeWord = 0x10300;
    QTest::newRow("slow model") << slow << 5;
    SubStream::Device edition;
    // standard30 keeps its default here, so the full rate is 25. Stream mode 2 alone would mean a
    // lower cap; the flag, login and family together lift it.
    edition.streamMode = 2;
    edition.flag18 = true;
    edition.loginResolution = 1;
    edition.familyWord = 0x4C550003;
    QTest::newRow("flag 18, login 1, family 3: the full rate") << edition << 25;
}

void TestOldStreamTables::subStreamFrameCap()
{
    QFETCH(SubStream::Device, device);
    QFETCH(int, max);
    QCOMPARE(SubStream::maxFrameRate(device), max);
}

OCELLUS_TEST_MAIN_CORE(TestOldStreamTables)
#include "tst_oldstreamtables.moc"
