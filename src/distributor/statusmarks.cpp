/*
 * Turns a received status block into one StatusMarks per channel. Each channel starts with its
 * marks off and then gains them from the device-wide mode, its record state, its motion and alarm
 * bits and, for channel 0, the disk byte. Two edition flags hold back some or all of these steps.
 * A later set() on a slot replaces the earlier one, so the order of the tests decides which
 * variant stays.
 */
#include "statusmarks.h"

#include "core/settings.h"
#include "device/deviceblocks.h"

using namespace DeviceBlocks;

namespace {
constexpr int FlagNoModeMarks = 18;
constexpr int FlagNoMarks = 48;

// P, A and O by the mode at byte 372.
constexpr bool ModeP[8] = {false, true, false, false, true, true, false, true};
constexpr bool ModeA[8] = {false, false, false, true, false, true, true, true};
constexpr bool ModeO[8] = {false, false, true, false, true, false, true, true};

void set(StatusMarks &marks, int slot, bool on, quint8 variant)
{
    marks[slot] = StatusMark{on, variant};
}

bool bitOf(const QByteArray &block, int wordAt, int channel)
{
    // A 32-bit word serves 32 channels, so channel 37 is tested as bit 5 of the word its caller
    // has picked.
    return u32(block, wordAt) & (1u << (channel % 32));
}
} // namespace

QList<StatusMarks> StatusMarkRules::marksFor(const QByteArray &received, int deviceKind,
                                             int channelCount)
{
    const Settings *settings = Settings::instance();
    const bool noMarks = settings->editionFlag(FlagNoMarks);
    const bool noMode = noMarks || settings->editionFlag(FlagNoModeMarks);
    const QByteArray block = fixedCopy(received, StatusBlock::Size);
    QList<StatusMarks> all;
    all.reserve(channelCount);
    for (int g = 0; g < channelCount; ++g) {
        StatusMarks marks;
        set(marks, MarkM, false, 1);
        set(marks, MarkI, false, 1);
        set(marks, MarkR, false, 1);
        set(marks, MarkH, false, 1);
        set(marks, MarkP, false, 0);
        set(marks, MarkA, false, 0);
        set(marks, MarkO, false, 0);
        const quint8 s = u8(block, StatusBlock::recordStateAt(g));
        if (!noMode && deviceKind == 4) {
            const quint32 mode = u32(block, StatusBlock::MarkMode);
            // The bound guards the eight-entry tables; a mode of 8 or more leaves P, A and O off.
            if (mode < 8) {
                set(marks, MarkP, ModeP[mode], 0);
                set(marks, MarkA, ModeA[mode], 0);
                set(marks, MarkO, ModeO[mode], 0);
            }
        }
        if (!noMarks) {
            if (s == 3 || s == 5)
                set(marks, MarkM, true, 1);
            // Tested after the record state, so a set motion bit replaces variant 1 with variant
            // 0.
            if (bitOf(block, StatusBlock::motionWordAt(g), g))
                set(marks, MarkM, true, 0);
        }
        if (!noMode) {
            if (s == 4 || s == 5)
                set(marks, MarkI, true, 1);
            if (s == 1)
                set(marks, MarkR, true, 1);
            if (bitOf(block, StatusBlock::alarmWordAt(g), g))
                set(marks, MarkI, true, 0);
            // The disk byte speaks for the device, so its mark is put on channel 0 alone. In a
            // full block a 0 turns H on just as a 2 does.
            if (g == 0) {
                int h = u8(block, StatusBlock::Disks);
                // A short block from an older device carries no disk state;
                // it is not to be read as a failed disk.
                if (received.size() < StatusBlock::Size && h == 0)
                    h = 1;
                set(marks, MarkH, h != 1, 1);
            }
        }
        all.append(marks);
    }
    return all;
}
