/*
 * Turns the device fields in Device into the frame rates and bit rates a mobile stream offers and
 * the limits that apply, with no state of its own. keepsBudget() counts the records above
 * budgetLimit(), while frameCap() is a separate figure that depends on frameRule.
 */
#include "mobilestreamtables.h"

#include <QtGlobal>

#include <array>

namespace MobileStream {

namespace {

// The last entry is 1526, as the devices count it.
constexpr std::array<int, RateCount> Rates = {8,   16,  24,  32,  48,  64,  80,  96,  128, 160,
                                              192, 224, 256, 320, 384, 448, 512, 768, 1024, 1526};

constexpr quint32 FixedRateModel = 0x00010300;
constexpr quint32 FixedRateFamily = 0x4C550000;

} // namespace

int rateAt(int index)
{
    return index >= 0 && index < RateCount ? Rates[size_t(index)] : 0;
}

QList<Item> frameRates(const Device &device)
{
    int first = 1;
    int last = device.standard == 1 ? 30 : 25;
    if (device.typeWord == FixedRateModel && device.familyWord == FixedRateFamily &&
        device.frameRule == 0) {
        last = device.standard == 1 ? 6 : 5;
    } else if (device.recorder34()) {
        first = 3;
        last = 6;
    }
    QList<Item> out;
    for (int f = first; f <= last; ++f)
        out.append({f, f});
    return out;
}

QList<Item> bitRates(const Device &device)
{
    QList<Item> out;
    if (device.deviceType == 3) {
        for (int index : {5, 7, 8})
            out.append({rateAt(index), index});
        return out;
    }
    const int last = qMin(device.highestRate, RateCount - 1);
    // The stored value is the row in this list, not the table index: with lowestRate 3 the entry
    // showing 32 stores 0. A lowest index above the highest gives an empty list.
    for (int index = qMax(0, device.lowestRate); index <= last; ++index)
        out.append({rateAt(index), int(out.size())});
    return out;
}

int frameCap(const Device &device)
{
    if (device.frameRule != 0 && device.frameRule != 2)
        return 0;
    return device.standard == 0 ? 5 : 6;
}

int budgetLimit(const Device &device)
{
    if (device.recorder34())
        return 0;
    return device.standard == 1 ? 7 : device.standard == 0 ? 6 : 0;
}

bool keepsBudget(const Device &device, const QList<int> &frameRates, int shownRate)
{
    const int limit = budgetLimit(device);
    if (limit == 0)
        return true;
    int above = 0;
    for (int f : frameRates)
        above += f > limit ? 1 : 0;
    // Two records above the limit fail outright; one fails only if the shown rate is above it too.
    // With limit 6 and rates 10 and 5, a shown 4 passes and a shown 8 does not.
    return above < 2 && !(above == 1 && shownRate > limit);
}

} // namespace MobileStream
