/*
 * Picks the bit-rate entries for a device and the page's current rows, and translates between a
 * list row and the record's bit-rate code. rateList, storeCode and loadRow each walk a chain of
 * device tests in which the first match decides, so the order of the tests is part of the rule.
 * Some devices get named levels with fixed code lists; others get a stretch of the rate table,
 * chosen by standard, resolution row and frame rate, where the code is the rate's index. No state
 * is kept, so the entries and row of a rebuild have to be handed on to loadRow.
 */
#include "oldstreamtables.h"

#include <array>

namespace OldStream {

namespace {

// The position of a rate is its meaning: it is stored as the record's code where no level rule
// applies, and the spans below refer to it. Inserting or reordering a rate would change both.
constexpr std::array<int, RateCount> Rates = {32,  48,  64,  80,  96,  128,  160,  192,
                                              224, 256, 320, 384, 448, 512,  640,  768,
                                              896, 1024, 1280, 1536, 1792, 2048};

// Both ends are inclusive indexes into Rates: {15, 21}, the PalRow0 span at 25 frames, offers the
// seven rates from 768 to 2048.
struct Span
{
    int first;
    int last;
};
using RangeTable = std::array<Span, 30>; // frame rates 1 to 30

// PAL tables end at 25 frames; their last five entries are 0-0.
constexpr RangeTable PalRow0 = {{{0, 6},   {2, 10},  {3, 13},  {5, 14},  {6, 16},  {6, 17},
                                 {7, 18},  {8, 18},  {9, 19},  {10, 20}, {10, 20}, {10, 21},
                                 {11, 21}, {11, 21}, {11, 21}, {12, 21}, {13, 21}, {13, 21},
                                 {13, 21}, {14, 21}, {14, 21}, {14, 21}, {14, 21}, {14, 21},
                                 {15, 21}, {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0}}};
// Frame rate f sits at position f - 1. All thirty positions are filled for NTSC, so 30 frames
// reads the last span, {15, 21}.
constexpr RangeTable NtscRow0 = {{{0, 6},   {2, 10},  {3, 13},  {5, 14},  {6, 16},  {6, 17},
                                  {7, 18},  {7, 18},  {8, 18},  {8, 18},  {9, 19},  {9, 19},
                                  {10, 20}, {10, 20}, {10, 21}, {11, 21}, {11, 21}, {11, 21},
                                  {12, 21}, {12, 21}, {12, 21}, {13, 21}, {13, 21}, {13, 21},
                                  {14, 21}, {14, 21}, {14, 21}, {14, 21}, {14, 21}, {15, 21}}};
constexpr RangeTable PalRow1 = {{{0, 0},  {0, 3},  {0, 5},  {0, 6},  {1, 8},  {1, 9},
                                 {1, 10}, {2, 10}, {2, 11}, {3, 12}, {3, 12}, {3, 13},
                                 {4, 13}, {4, 14}, {5, 14}, {5, 14}, {5, 15}, {5, 15},
                                 {5, 15}, {6, 16}, {6, 16}, {6, 16}, {6, 16}, {6, 17},
                                 {7, 17}, {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0}}};
constexpr RangeTable NtscRow1 = {{{0, 0},  {0, 3},  {0, 5},  {0, 6},  {1, 8},  {1, 8},
                                  {1, 9},  {1, 9},  {1, 10}, {2, 10}, {2, 11}, {2, 11},
                                  {2, 11}, {3, 12}, {3, 12}, {3, 12}, {3, 13}, {4, 13},
                                  {4, 14}, {5, 14}, {5, 14}, {5, 15}, {5, 15}, {5, 15},
                                  {6, 16}, {6, 16}, {6, 16}, {6, 16}, {6, 17}, {7, 17}}};
constexpr RangeTable PalRow2 = {{{0, 0}, {0, 1}, {0, 2},  {1, 3},  {1, 4},  {1, 5},
                                 {2, 6}, {2, 7}, {2, 7},  {3, 7},  {3, 8},  {3, 9},
                                 {3, 9}, {4, 9}, {4, 10}, {4, 10}, {5, 11}, {5, 12},
                                 {5, 12}, {6, 12}, {6, 13}, {6, 13}, {7, 14}, {7, 15},
                                 {8, 15}, {0, 0}, {0, 0},  {0, 0},  {0, 0},  {0, 0}}};
constexpr RangeTable NtscRow2 = {{{0, 0},  {0, 1},  {0, 2},  {1, 3},  {1, 3},  {1, 4},
                                  {1, 5},  {2, 5},  {2, 6},  {2, 7},  {2, 7},  {3, 7},
                                  {3, 8},  {3, 8},  {3, 9},  {3, 9},  {4, 9},  {4, 9},
                                  {4, 10}, {4, 10}, {5, 10}, {5, 11}, {5, 12}, {6, 12},
                                  {6, 13}, {6, 13}, {7, 13}, {7, 14}, {7, 15}, {8, 15}}};

// One index per frame rate (PAL, editions with flag 21 or 9); a frame rate
// without a value of its own holds index 0.
using SingleTable = std::array<int, 30>;
// Frame rates must lie in 1 to 30. As the tables are constexpr, a pair outside that range stops
// the build instead of writing past the array.
constexpr SingleTable single(std::initializer_list<std::pair<int, int>> values)
{
    SingleTable t{};
    for (const auto &[f, index] : values)
        t[size_t(f - 1)] = index;
    return t;
}
constexpr SingleTable SingleRow0 = single({{1, 2},   {2, 5},   {4, 8},   {6, 10},  {8, 12},
                                           {10, 13}, {12, 14}, {15, 15}, {16, 16}, {18, 17},
                                           {20, 18}, {22, 19}, {25, 21}});
constexpr SingleTable SingleRow1 = single({{1, 1},   {2, 3},   {4, 6},   {6, 9},   {8, 10},
                                           {10, 12}, {12, 13}, {15, 14}, {16, 14}, {18, 15},
                                           {20, 16}, {22, 16}, {25, 17}});
// Serves the resolution rows other than 0 and 1. It has no pair for 1 frame, so that lookup gives
// index 0 and the one entry offered is 32.
constexpr SingleTable SingleOther = single({{2, 1},   {4, 3},   {6, 5},   {8, 6},
                                            {10, 8},  {12, 9},  {15, 10}, {16, 10},
                                            {18, 11}, {20, 12}, {22, 12}, {25, 13}});

constexpr int Text267 = 267, Text268 = 268, Text269 = 269, Text270 = 270;

// The rate of -1 marks an entry without a number: indexOfRate finds no index for it, so storeCode
// keeps the record's code unless a level rule has decided before.
QList<Entry> texts(std::initializer_list<int> ids)
{
    QList<Entry> out;
    for (int id : ids)
        out.append(Entry{-1, id});
    return out;
}

// Both ends are included and cut to the table, so a span cannot read outside Rates. rates(8, 13)
// gives 224, 256, 320, 384, 448 and 512.
QList<Entry> rates(int first, int last)
{
    QList<Entry> out;
    for (int i = qMax(0, first); i <= last && i < RateCount; ++i)
        out.append(Entry{Rates[size_t(i)], 0});
    return out;
}

// The "1024" list of byte 254; empty for other sizes.
QList<Entry> list1024(int size)
{
    if (size < 1 || size > 3)
        return {};
    // Size 1 gives three entries, size 2 four and size 3 five, in the row order of Codes1024,
    // whose first code, 17, is also the table index of 1024.
    QList<Entry> out{Entry{1024, 0}, Entry{-1, Text267}, Entry{-1, Text268}};
    if (size >= 2)
        out.append(Entry{-1, Text269});
    if (size >= 3)
        out.append(Entry{-1, Text270});
    return out;
}

// A code -> row mapping as a list of codes by row.
std::optional<int> rowOf(std::initializer_list<int> codes, int code)
{
    // For the codes 21, 22, 24 the code 24 is row 2, while 23 has no row; the caller chooses the
    // fallback.
    int row = 0;
    for (int c : codes) {
        if (c == code)
            return row;
        ++row;
    }
    return std::nullopt;
}

int codeOf(std::initializer_list<int> codes, int row)
{
    if (row >= 0 && row < int(codes.size()))
        return *(codes.begin() + row);
    return row;
}

bool notLogins(int login, std::initializer_list<int> codes)
{
    for (int c : codes) {
        if (login == c)
            return false;
    }
    return true;
}

bool upperFamily(const Device &d)
{
    // The logins excluded here fall through to the tests that come after the upper levels in each
    // chain.
    return d.family25() && notLogins(d.login, {1, 5, 8, 9, 10});
}

bool lowLevels(const Device &d, const Choice &c)
{
    // The mode rows are opposite for the two logins, and the default mode row of -1 matches
    // neither.
    return (d.login == 7 && c.modeRow == 0) || (d.login == 5 && c.modeRow == 1);
}

// The lists of the first rebuild rule and their codes: devices of type 3
// or 4 and the low levels of logins 5 and 7.
constexpr std::initializer_list<int> Codes34 = {21, 22, 24};
constexpr std::initializer_list<int> CodesLow = {21, 25, 26};
// Code 25 belongs to text 268 and 26 to text 269 here as in CodesLow, but each one row earlier.
constexpr std::initializer_list<int> CodesUpper = {25, 26, 27};
// Row 0 is the plain rate 1024; the other codes follow texts 267 to 270, of which a shorter
// list1024 leaves out the last ones.
constexpr std::initializer_list<int> Codes1024 = {17, 21, 25, 26, 27};

QList<Entry> rateEntries(const Device &d, const Choice &c)
{
    const int f = c.frames;
    // A frame value of 0 means an empty frame-rate list. The check also keeps the index f - 1
    // inside the tables.
    if (f < 1 || f > 30)
        return {};
    // The whole chain of || is the condition of the ?:, so these devices use the row 2 tables
    // whatever resolution is chosen.
    const int r = d.fixedRate() || d.login == 2 || d.login == 3 ? 2 : c.resolutionRow;
    const size_t i = size_t(f - 1);
    if (d.standard == 0) {
        // These two type words are exempt from the single rate of flag 9 and get the full span;
        // flag 21 still applies to them.
        const bool singleTypeWord = (d.typeWord == 0x00050206 || d.typeWord == 0x00070103) &&
                                    d.familyWord == 0x4C550005;
        if (d.flag21 || (d.flag9 && !singleTypeWord)) {
            const SingleTable &t = r == 0 ? SingleRow0 : r == 1 ? SingleRow1 : SingleOther;
            // The same index at both ends makes a list of one: row 0 at 25 frames gives index 21,
            // the rate 2048.
            return rates(t[i], t[i]);
        }
    } else if (d.standard == 1) {
        if (d.flag21 || d.flag9) {
            const RangeTable &t = r == 0 ? NtscRow0 : r == 1 ? NtscRow1 : NtscRow2;
            // NTSC takes the upper end of its span as the single rate: row 1 at 15 frames holds
            // {3, 12}, so only 448 is offered.
            return rates(t[i].last, t[i].last);
        }
    } else {
        return {};
    }
    const bool pal = d.standard == 0;
    if (r == 0)
        return rates((pal ? PalRow0 : NtscRow0)[i].first, (pal ? PalRow0 : NtscRow0)[i].last);
    if (r == 1)
        return rates((pal ? PalRow1 : NtscRow1)[i].first, (pal ? PalRow1 : NtscRow1)[i].last);
    if (r == 3) {
        const QList<Entry> list = list1024(d.byte254);
        // A byte 254 outside 1 to 3 yields no "1024" list, and the three level texts take its
        // place.
        return list.isEmpty() ? texts({Text267, Text268, Text269}) : list;
    }
    // The resolution row was forced to 2 above, so this span, 224 to 512, replaces the row 2
    // tables at every accepted frame rate.
    if (d.fixedRate())
        return rates(8, 13);
    return rates((pal ? PalRow2 : NtscRow2)[i].first, (pal ? PalRow2 : NtscRow2)[i].last);
}

} // namespace

int rateAt(int index)
{
    // Level codes from 22 up lie past the table and give -1, which loadRow treats as no rate.
    return index >= 0 && index < RateCount ? Rates[size_t(index)] : -1;
}

int indexOfRate(int kbps)
{
    for (int i = 0; i < RateCount; ++i) {
        if (Rates[size_t(i)] == kbps)
            return i;
    }
    return -1;
}

const QList<int> &tableFrames()
{
    // These are the frame rates SingleRow0 and SingleRow1 have pairs for. The static list outlives
    // the call, so the returned reference stays valid.
    static const QList<int> frames = {1, 2, 4, 6, 8, 10, 12, 15, 16, 18, 20, 22, 25};
    return frames;
}

namespace {

RateList rateListUnclamped(const Device &d, const Choice &c, std::optional<int> code)
{
    RateList out;
    // Without a code no row is chosen; a code missing from the list selects the given fallback
    // row.
    const auto select = [&](std::initializer_list<int> codes, int otherwise) {
        if (code)
            out.row = rowOf(codes, *code).value_or(otherwise);
    };
    if (d.recorder34() || lowLevels(d, c)) {
        out.entries = texts({Text267, Text268, Text269});
        if (d.recorder34())
            select(Codes34, 0);
        else
            select(CodesLow, 1);
        return out;
    }
    if (c.resolutionLast) {
        out.entries = list1024(d.byte254);
        select(Codes1024, 0);
        return out;
    }
    if (d.flag17) {
        // The list stays, so only the row follows the code: 22 to 25 select rows 0 to 3. rateList
        // does not bound this row, because entries is empty here.
        out.rebuilt = false;
        select({22, 23, 24, 25}, 0);
        return out;
    }
    const bool upper = d.login == 6 || (d.login == 7 && c.modeRow == 1);
    if (upper || upperFamily(d)) {
        out.entries = texts({Text268, Text269, Text270});
        select(CodesUpper, 0);
        return out;
    }
    const bool low1 = d.login == 1 && d.familyWord == 0x4C550005;
    const bool low720 = (d.login == 10 || d.login == 12) && c.resolutionText == "720P";
    const bool family8 = d.login == 8 && d.familyWord == 0x4C550005;
    if (low1 || low720 || (family8 && c.resolutionText == "720P")) {
        out.entries = texts({Text267, Text268, Text269});
        select(CodesLow, 0);
        return out;
    }
    if (family8) {
        if (c.resolutionText == "1080P") {
            out.entries = texts({Text268, Text269, Text270});
            select(CodesUpper, 0);
        } else {
            // 720P has been dealt with above, so this is for texts other than 720P and 1080P.
            out.rebuilt = false;
        }
        return out;
    }
    if (d.levelEdition()) {
        out.rebuilt = false;
        return out;
    }
    // The code plays no part in this branch; loadRow looks up its rate in these entries
    // afterwards.
    out.entries = rateEntries(d, c);
    const bool selectLast = d.login == 5 && c.modeRow == 0;
    // Login 5 in mode row 0 starts at the last, highest rate. For an empty list qMax turns -1 into
    // 0, and rateList then drops the row.
    out.row = selectLast ? qMax(0, int(out.entries.size()) - 1) : 0;
    return out;
}

} // namespace

RateList rateList(const Device &d, const Choice &c, std::optional<int> code)
{
    RateList out = rateListUnclamped(d, c, code);
    // The code lists run longer than a short "1024" list: a device storing
    // the highest level of a longer list gets the highest level there is.
    if (out.rebuilt && out.row) {
        // With byte 254 at 1 the list has three entries; code 27 is row 4 and is bounded to row 2.
        // The empty list is handled first because its upper bound would be -1.
        if (out.entries.isEmpty())
            out.row.reset();
        else
            out.row = qBound(0, *out.row, int(out.entries.size()) - 1);
    }
    return out;
}

int storeCode(const Device &d, const Choice &c, int row, const QList<Entry> &entries, int code)
{
    // The level lists of the first rebuild rule store the codes they load
    // from; without this a choice made in them was never written.
    if (d.recorder34())
        return codeOf(Codes34, row);
    if (lowLevels(d, c))
        return codeOf(CodesLow, row);
    if (d.flag17)
        return row + 22;
    // Rows 0 to 2 store 22 to 24, or 11 to 13 on a fixedRate device.
    if (d.levelEdition())
        return row >= 0 && row <= 2 ? d.q(row) : row;
    if (d.login == 7 && !c.resolutionLast)
        return codeOf(CodesLow, row);
    if (c.resolutionLast)
        return codeOf(Codes1024, row);
    if (d.login == 6 || upperFamily(d))
        return codeOf(CodesUpper, row);
    if (d.login == 1 && d.familyWord == 0x4C550005)
        return codeOf(CodesLow, row);
    if ((d.login == 8 || d.login == 10 || d.login == 12) && c.resolutionRow == 3)
        return codeOf(CodesLow, row);
    if (d.login == 8 && d.familyWord == 0x4C550005) {
        if (c.resolutionText == "720P")
            return codeOf(CodesLow, row);
        if (c.resolutionText == "1080P")
            return codeOf(CodesUpper, row);
        return row;
    }
    if (d.login == 9 && c.resolutionRow > 2)
        return codeOf(Codes1024, row);
    // From here on the code is a table index. A row outside the entries, or one holding a text,
    // leaves the record's code as it was; a row showing 1024 stores 17.
    if (row < 0 || row >= entries.size())
        return code;
    const int index = indexOfRate(entries.at(row).rate);
    return index >= 0 ? index : code;
}

int loadRow(const Device &d, const Choice &c, int code, const QList<Entry> &entries, int row)
{
    // The first rebuild rule's lists were selected by the rebuild itself.
    if (d.recorder34() || lowLevels(d, c))
        return row;
    // Reverses the q codes of storeCode; a code that is none of the three keeps the row of the
    // rebuild.
    if (d.levelEdition())
        return rowOf({d.q(0), d.q(1), d.q(2)}, code).value_or(row);
    if (d.flag17)
        return code >= 22 && code <= 25 ? code - 22 : row;
    if (d.login == 7 && !c.resolutionLast)
        return rowOf(CodesLow, code).value_or(row);
    if (d.login == 6 || (!c.resolutionLast && upperFamily(d)))
        return rowOf(CodesUpper, code).value_or(row);
    if (d.login == 1 && d.familyWord == 0x4C550005)
        return rowOf(CodesLow, code).value_or(row);
    if (!c.resolutionLast && (d.login == 8 || d.login == 10 || d.login == 12) &&
        c.resolutionRow == 3)
        return rowOf(CodesLow, code).value_or(row);
    if (d.login == 8 && d.familyWord == 0x4C550005) {
        if (c.resolutionText == "720P")
            return rowOf(CodesLow, code).value_or(row);
        if (c.resolutionText == "1080P")
            return rowOf(CodesUpper, code).value_or(row);
        return row;
    }
    if (d.login == 9 && c.resolutionRow > 2)
        return rowOf(Codes1024, code).value_or(row);
    // The rebuild has already found this row through Codes1024 and bounded it to the list.
    if (c.resolutionLast)
        return row;
    // Code 17 is 1024, which is row 2 in a list running from 768 to 2048. A code without a rate,
    // or a rate the list lacks, selects row 0.
    const int rate = rateAt(code);
    for (int i = 0; rate >= 0 && i < entries.size(); ++i) {
        if (entries.at(i).rate == rate)
            return i;
    }
    return 0;
}

} // namespace OldStream
