/*
 * Works out transport steps by arithmetic on the mode numbers. Slow numbers rise as the speed
 * falls, so going faster subtracts one among slow modes and adds one among fast ones.
 */
#include "playbackspeed.h"

#include "playback/playbacktypes.h"

namespace PlaybackSpeed {

namespace {

bool isFast(int mode)
{
    return mode >= Fast2 && mode <= Fast16;
}

bool isSlow(int mode)
{
    return mode >= Slow2 && mode <= Slow16;
}

} // namespace

int faster(int mode)
{
    // Slow2 jumps straight to Fast2 and never lands on normal play; slower mirrors this.
    if (mode == Play || mode == Pause || mode == SingleFrame || mode == Slow2)
        return Fast2;
    if (isSlow(mode))
        return mode - 1;
    if (mode >= Fast2 && mode < Fast16)
        return mode + 1;
    return mode;
}

int slower(int mode)
{
    if (mode == Play || mode == Pause || mode == SingleFrame || mode == Fast2)
        return Slow2;
    if (mode >= Slow2 && mode < Slow16)
        return mode + 1;
    if (mode > Fast2 && mode <= Fast16)
        return mode - 1;
    return mode;
}

int fastExtra(int from, int to, int controlKind)
{
    // The upper bound is 18, so a step from 18 to 19 yields 0 for each control kind.
    if (to < Fast2 || to > Fast16 - 1)
        return 0;
    if (controlKind == 1)
        return isFast(from) && isFast(to) ? 1000 : 0;
    if (controlKind == 2)
        return 2000;
    return 0;
}

QString speedText(int mode)
{
    return playback::speedText(mode);
}

Buttons buttonsFor(int mode, bool synchronous)
{
    Buttons b;
    if (!synchronous) {
        b.apply = true;
        return b;
    }
    switch (mode) {
    case Play:
        b.apply = true;
        b.play = false;
        return b;
    case Stopped:
        b.apply = true;
        b.pause = false;
        b.others = false;
        return b;
    case Pause:
        b.apply = true;
        b.pause = false;
        return b;
    default:
        // Modes such as SingleFrame and Fast32 leave apply false.
        b.apply = isSlow(mode) || isFast(mode);
        return b;
    }
}

} // namespace PlaybackSpeed
