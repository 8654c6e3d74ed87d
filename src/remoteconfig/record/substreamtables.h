#pragma once

// The sub-stream choices of older recorders without widgets: the frame-rate
// maximum, the bit-rate range of a frame rate, and the bit-rate items with
// the codes they store.

#include <QList>
#include <QString>

namespace SubStream {

inline constexpr int RateCount = 20;
// Kbps by table index (the last is 1526, as the devices have it).
int rateAt(int index);

struct Device
{
    quint32 typeWord = 0;
    quint32 familyWord = 0;
    int deviceType = 0;
    bool standard30 = false;
    int lowIndex = 0;
    int highIndex = 0;
    int streamMode = 0;
    int loginResolution = 0;
    bool rangeFlag = false;
    bool flag17 = false;
    bool flag18 = false;

    bool recorder34() const { return deviceType == 3 || deviceType == 4; }
    // The models with six fixed rates under edition flag 18.
    bool specialModel() const;
    // The frame key of a frame-rate row.
    int frameKey(int row) const { return row + (recorder34() ? 15 : 1); }
};

int maxFrameRate(const Device &device);

struct Span
{
    int first = 0;
    int last = 0;
};
// Table indices a frame key offers with the range flag; a key beyond the
// table takes its last row, a key below 1 its first.
Span rangeOf(bool standard30, int frameKey);

struct Item
{
    QString literal;
    int textId = 0; // a language text instead of the literal
    int code = 0;   // the code the item stores
};

// The bit-rate items for the device at a frame key.
QList<Item> rateItems(const Device &device, int frameKey);
// The row a stored code shows; -1 when no item has it.
int rowOfCode(const Device &device, const QList<Item> &items, int code);

} // namespace SubStream
