#pragma once

#include <QString>

// The speed states shared by the local playback page, its windows and the
// single-file player; the value is what the player's play-mode call takes.
namespace PlayMode {
constexpr int Normal = 1;
constexpr int Stopped = 2; // a state only, never sent to the player
constexpr int Paused = 3;
constexpr int SlowHalf = 4;
constexpr int SlowSixteenth = 7;
constexpr int FastTwo = 16;
constexpr int FastSixteen = 19;
constexpr int FastThirtyTwo = 20;
constexpr int SingleFrame = 48;

// One step faster. Pause and single frame resume at x 2; the buttons stop
// at x 16, so x 32 has a text but is never reached.
int fastStep(int mode);
// One step slower, down to 1/16.
int slowStep(int mode);
// "1/2" ... "x 32"; empty for every mode without a speed of its own.
QString speedText(int mode);
bool isSlow(int mode);
bool isFast(int mode);
} // namespace PlayMode
