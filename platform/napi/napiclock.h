#pragma once

#include <cstdint>

// The family's devices report three times shifted from their wall clock; the
// client undoes each shift, so that shown times are the device's own. The
// device emulator applies the same shifts.
namespace napi {

// "FRAMEINFO" "TIME" of a playback = wall clock - this.
constexpr int64_t FrameTimeShiftSeconds = 28800;
// "ALARMINFO" "CURRENTTIME" = wall clock - this.
constexpr int64_t AlarmTimeShiftSeconds = 14400;
// The text of "GETDEVTIME" = wall clock + this.
constexpr int64_t DeviceTimeShiftSeconds = 14400;

} // namespace napi
