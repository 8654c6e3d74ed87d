#pragma once

// Where the device-information block keeps what the stream pages of older
// recorders read (DevInfo's offsets, by the same numbering).

#include "device/deviceblocks.h"

namespace DevInfo {
// The stream pages of older recorders.
inline constexpr int FrameBudget = 164;       // 16 bits: frames the record streams share
inline constexpr int VideoStandard = 167;     // 0: 25-frame standard, 1: 30-frame
inline constexpr int SecondSwitchCount = 174; // channels with the second switch / bit-rate mode
inline constexpr int BitrateIndexMin = 179;
inline constexpr int BitrateIndexMax = 180;
inline constexpr int StreamMode = 184;      // 2: frame rates capped at 15
inline constexpr int LoginResolution = 222; // the login's resolution code
inline constexpr int FrameBudget960 = 226;  // 16 bits: the budget of resolution mode 1
inline constexpr int QualityRow = 231;      // bit 5: the quality row is shown
inline constexpr int FrameCap15 = 241;      // 1: resolution row 3, 2: "1080P" at 15 frames
inline constexpr int List1024Size = 246;
inline constexpr int SubStreamBudget = 280; // 1: sub streams share 10 frames a channel
inline constexpr quint32 AmrBit = 0x80000;  // of the word at Flags416
inline constexpr int RangeFlagBit = 4;      // of StateSubscription: sub-stream rates by frame rate
// The live display and serial PTZ pages of older recorders.
inline constexpr int LongNames = 240;          // bit 0x40: 32-byte channel names
inline constexpr quint8 LongNamesBit = 0x40;
inline constexpr quint8 CoaxPtzBit = 0x08;     // of Flags247: coaxial PTZ protocols
inline constexpr quint32 TwoCoaxBit = 0x80;    // of the word at Flags416: two coaxial protocols
} // namespace DevInfo
