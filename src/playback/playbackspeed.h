#pragma once

#include <QString>

// The transport rules of a synchronous playback group, free of widgets:
// which play mode the forward and back buttons lead to, the extra value the
// device needs in its fast modes, the speed label and which transport
// buttons a mode allows. Modes are the player's: 1 play, 2 stopped,
// 3 pause, 4-7 slow 1/2 to 1/16, 16-19 fast x2 to x16, 48 one frame.
namespace PlaybackSpeed {

enum Mode {
    Play = 1,
    Stopped = 2,
    Pause = 3,
    Slow2 = 4,
    Slow16 = 7,
    Fast2 = 16,
    Fast16 = 19,
    Fast32 = 20,
    SingleFrame = 48,
};

// The mode after the forward (faster) or back (slower) button; the same
// mode where the button does nothing.
int faster(int mode);
int slower(int mode);

// The extra value of the player's mode call for a step from one mode to
// another: devices of control kind 1 take 1000 on a step between two fast
// modes, those of kind 2 take 2000 in every fast mode up to x8; x16 and
// every other mode take 0.
int fastExtra(int from, int to, int controlKind);

// The speed label of a mode ("x 2", "1/4", or empty).
QString speedText(int mode);

// Which transport buttons a synchronous group allows in a mode; apply is
// false for modes that leave the buttons as they are.
struct Buttons
{
    bool apply = false;
    bool play = true;
    bool pause = true;
    bool others = true; // stop, back, forward, sound
};
Buttons buttonsFor(int mode, bool synchronous);

} // namespace PlaybackSpeed
