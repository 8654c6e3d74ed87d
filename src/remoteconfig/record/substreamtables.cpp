/*
 * Works out the sub stream's choices from a Device alone: the highest frame rate, the table span
 * of a frame key, and the bit-rate items with their codes. Device::frameKey turns a frame-rate row
 * into the key that rateItems takes, and rowOfCode finds a stored code in the list rateItems
 * returned. Nothing is cached, so a changed device or key needs a new list before codes are looked
 * up.
 */
#include "substreamtables.h"

#include <array>

namespace SubStream {

namespace {

constexpr std::array<int, RateCount> Rates = {8,   16,  24,  32,  48,  64,  80,  96,  128, 160,
                                              192, 224, 256, 320, 384, 448, 512, 768, 1024, 1526};

// lastKey is inclusive, and rows must ascend by it because spanOf takes the first that reaches the
// key.
struct KeyRow
{
    int lastKey;
    Span span;
};
constexpr std::array<KeyRow, 7> Range25 = {
    {{1, {0, 2}}, {2, {0, 5}}, {4, {3, 8}}, {8, {3, 10}}, {11, {3, 13}}, {16, {3, 14}}, {25, {4, 16}}}};
// Differs from Range25 above key 16: key 17 ends at index 15 (448 Kbps) here, but at 16 (512 Kbps)
// there.
constexpr std::array<KeyRow, 8> Range30 = {{{1, {0, 2}},
                                            {2, {0, 5}},
                                            {4, {3, 8}},
                                            {8, {3, 10}},
                                            {11, {3, 13}},
                                            {16, {3, 14}},
                                            {19, {4, 15}},
                                            {30, {4, 16}}}};

template <size_t N> Span spanOf(const std::array<KeyRow, N> &table, int key)
{
    // With Range25, key 5 passes the rows ending at 1, 2 and 4 and stops at 8: indices 3 to 10, 32
    // to 192 Kbps.
    for (const KeyRow &row : table) {
        if (key <= row.lastKey)
            return row.span;
    }
    return table.back().span;
}

Item rateItem(int index)
{
    return Item{QString::number(rateAt(index)), 0, index};
}

} // namespace

int rateAt(int index)
{
    return index >= 0 && index < RateCount ? Rates[size_t(index)] : -1;
}

bool Device::specialModel() const
{
    return familyWord == 0x4C550005 &&
           (typeWord == 0x50206 || typeWord == 0x70103 || typeWord == 0x110200);
}

int maxFrameRate(const Device &d)
{
    const int full = d.standard30 ? 30 : 25;
    // Tested before the stream mode, so these devices keep 25 or 30 even when streamMode is 2.
    if (d.flag18 && ((d.loginResolution == 1 && d.familyWord == 0x4C550003) ||
                     (d.loginResolution == 8 && d.familyWord == 0x4C550002 &&
                      (d.typeWord == 0x50200 || d.typeWord == 0x50300 || d.typeWord == 0x70100))))
        return full;
    if (d.familyWord == 0x4C550000 && (d.typeWord == 0x10300 || d.typeWord == 0x70500))
        return d.standard30 ? 6 : 5;
    const bool exempt =
        d.familyWord == 0x4C550005 && (d.typeWord == 0x70102 || d.typeWord == 0x50202);
    if (d.streamMode == 2 && !exempt)
        return 15;
    return full;
}

Span rangeOf(bool standard30, int frameKey)
{
    return standard30 ? spanOf(Range30, frameKey) : spanOf(Range25, frameKey);
}

// The first matching case decides both the items and the meaning of their codes, so the order of
// the tests matters.
QList<Item> rateItems(const Device &d, int frameKey)
{
    QList<Item> out;
    if (d.flag18 && d.specialModel()) {
        // The six items are the devices' own texts, each with its own code.
        const std::array<std::pair<const char *, int>, 6> fixed = {
            {{"256", 12}, {"320", 13}, {"512", 16}, {"640", 17}, {"768", 18}, {"896", 19}}};
        for (const auto &[text, code] : fixed)
            out.append(Item{QLatin1String(text), 0, code});
        return out;
    }
    // Here the code is the table index itself: 512, 768 and 1024 Kbps store 16, 17 and 18.
    if (d.recorder34()) {
        for (int index : {16, 17, 18})
            out.append(rateItem(index));
        return out;
    }
    if (d.flag17) {
        int code = 17;
        for (int id : {681, 280, 281, 282})
            out.append(Item{QString(), id, code++});
        return out;
    }
    if (d.rangeFlag) {
        const Span span = rangeOf(d.standard30, frameKey);
        for (int i = span.first; i <= span.last; ++i)
            out.append(rateItem(i));
        return out;
    }
    // Plain devices store the row: code 0 is the lowest listed value.
    int code = 0;
    // Codes count from the first listed row: lowIndex 3 and highIndex 5 give 32, 48 and 64 with
    // codes 0, 1 and 2.
    for (int i = qMax(0, d.lowIndex); i <= d.highIndex && i < RateCount; ++i)
        out.append(Item{QString::number(rateAt(i)), 0, code++});
    return out;
}

int rowOfCode(const Device &, const QList<Item> &items, int code)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).code == code)
            return i;
    }
    return -1;
}

} // namespace SubStream
