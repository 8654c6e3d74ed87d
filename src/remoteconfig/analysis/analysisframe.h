#pragma once

// What the analysis pages (the rule pages and the AVD page) share: the
// bytes of the device information they read, the room of their records'
// linkage fields and their channel list.

class QComboBox;
struct RemoteDeviceInfo;

namespace AnalysisFrame {

inline constexpr int AlarmOutputs = 169;  // of the device information block
inline constexpr int ListDivisor = 235;   // of the device information block
inline constexpr int RecordOutputs = 4;   // room of the record's output bytes
inline constexpr int RecordChannels = 32; // width of the record-channel mask
inline constexpr char CheckedStyle[] = ":checked {background-color: rgb(0, 147, 220);}";

// The channel list after a read of records channel records: "Channel n"
// for the channels the device lists (its channel count over its list
// divisor, at least one, no more than were read), keep chosen when it is
// listed, else the first. The combo's signals stay quiet.
void listChannels(QComboBox *combo, const RemoteDeviceInfo *info, int channelCount, int records,
                  int keep);

} // namespace AnalysisFrame
