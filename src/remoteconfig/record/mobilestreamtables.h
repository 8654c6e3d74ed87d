#pragma once

// The choices of the older recorders' mobile stream, without widgets: the
// frame rates and bit rates a device offers, what a row stores, and the
// frame-rate limit the mobile streams share.

#include <QList>

namespace MobileStream {

// What the lists depend on, read from the device information.
struct Device
{
    int deviceType = 0; // type nibble
    quint32 typeWord = 0;
    quint32 familyWord = 0;
    int standard = 0;    // 1: 30-frame standard
    int lowestRate = 0;  // lowest offered index of the rate table
    int highestRate = 0; // highest offered index
    int frameRule = 0;   // 0 or 2: a channel above the cap lowers the others

    bool recorder34() const { return deviceType == 3 || deviceType == 4; }
};

// One list entry: the number shown and the value the record stores.
struct Item
{
    int shown = 0;
    int stored = 0;
};

inline constexpr int RateCount = 20;
// Kbps by index of the rate table.
int rateAt(int index);

// Frames per second offered; the record stores the number shown.
QList<Item> frameRates(const Device &device);
// Bit rates offered: on type 3 the table's 64, 96 and 128 stored by their
// index; elsewhere the entries from the lowest to the highest offered index
// stored by their row.
QList<Item> bitRates(const Device &device);
// The rate above which a user's choice lowers every other channel to it;
// 0: no cap.
int frameCap(const Device &device);
// The rate above which at most one mobile stream may run, the shown
// channel's own excepted; 0: no limit.
int budgetLimit(const Device &device);
// Whether the frame rates of the records received keep the limit, given the
// rate the shown channel offers the others.
bool keepsBudget(const Device &device, const QList<int> &frameRates, int shownRate);

} // namespace MobileStream
