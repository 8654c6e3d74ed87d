#pragma once

// The bit-rate choices of the older recorders' record stream, without
// widgets: which entries the bit-rate list offers for a device and the
// current resolution and frame-rate choice, and how a list row becomes the
// record's bit-rate code and back. The page feeds them its rows; tests feed
// them numbers.

#include <QList>
#include <QString>

#include <optional>

namespace OldStream {

inline constexpr int RateCount = 22;
// Kbps by bit-rate index.
int rateAt(int index);
// The index of a rate, -1 for a value that is no table rate.
int indexOfRate(int kbps);

// What the lists depend on, read from the device information and the
// edition flags.
struct Device
{
    int login = 0;      // login resolution code
    int deviceType = 0; // type nibble
    quint32 typeWord = 0;
    quint32 familyWord = 0;
    int standard = 0; // 0 PAL, 1 NTSC
    int byte254 = 0;  // size of the "1024" list
    bool flag9 = false;
    bool flag10 = false;
    bool flag11 = false;
    bool flag17 = false;
    bool flag21 = false;
    bool tableFrameRates = false;

    bool fixedRate() const { return typeWord == 0x00010300 && familyWord == 0x4C550000; }
    bool family25() const { return familyWord == 0x4C550002 || familyWord == 0x4C550005; }
    bool recorder34() const { return deviceType == 3 || deviceType == 4; }
    bool levelEdition() const { return flag10 || flag11; }
    // Level codes of the three entries of editions with flag 10 or 11.
    int q(int row) const { return (fixedRate() && levelEdition() ? 11 : 22) + row; }
};

// The page's current rows.
struct Choice
{
    int modeRow = -1;
    int resolutionRow = 0;
    bool resolutionLast = false; // byte 254 set and the last resolution row chosen
    QString resolutionText;
    int frames = 0; // the frame-rate row's value; 0: the list is empty
};

// One bit-rate entry: a rate (shown as its number) or a language text.
struct Entry
{
    int rate = -1;
    int textId = 0;
    bool operator==(const Entry &o) const { return rate == o.rate && textId == o.textId; }
};

struct RateList
{
    bool rebuilt = true; // false: the list keeps what it holds
    QList<Entry> entries;
    // The row to select, when the rebuild chooses one. On a rebuilt list it
    // lies within the entries: a code whose row the list is too short for
    // (a "1024" list shorter than its codes) selects the last entry, and an
    // empty list selects none.
    std::optional<int> row;
};

// Rebuilds the list; `code` is the shown channel's bit-rate code when the
// page holds records.
RateList rateList(const Device &device, const Choice &choice, std::optional<int> code);
// The code a row stores; `code` is the record's code as it stands, kept
// where a row has no code of its own.
int storeCode(const Device &device, const Choice &choice, int row, const QList<Entry> &entries,
              int code);
// The row a code selects after the rebuild; `row` is the row the rebuild
// left, kept where no rule applies.
int loadRow(const Device &device, const Choice &choice, int code, const QList<Entry> &entries,
            int row);

// The frame-rate values of table frame rates.
const QList<int> &tableFrames();

} // namespace OldStream
