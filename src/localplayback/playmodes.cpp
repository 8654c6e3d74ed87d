/*
 * Maps speed modes to their neighbours and their texts. The codes run in opposite directions: 4 to
 * 7 get slower as they rise, 16 to 20 get faster, so one step is +1 in one range and -1 in the
 * other.
 */
#include "localplayback/playmodes.h"

namespace PlayMode {

bool isSlow(int mode)
{
    return mode >= SlowHalf && mode <= SlowSixteenth;
}

bool isFast(int mode)
{
    return mode >= FastTwo && mode <= FastThirtyTwo;
}

int fastStep(int mode)
{
    // The two ranges do not touch, so 1/2 (4) jumps to x 2 (16); 1/16 first climbs 7, 6, 5, 4.
    if (mode == Normal || mode == Paused || mode == SlowHalf || mode == SingleFrame)
        return FastTwo;
    if (mode > SlowHalf && mode <= SlowSixteenth)
        return mode - 1;
    if (mode >= FastTwo && mode < FastSixteen)
        return mode + 1;
    return mode;
}

int slowStep(int mode)
{
    if (mode == Normal || mode == Paused || mode == FastTwo || mode == SingleFrame)
        return SlowHalf;
    if (mode >= SlowHalf && mode < SlowSixteenth)
        return mode + 1;
    if (mode > FastTwo && mode <= FastSixteen)
        return mode - 1;
    // 1/16 is the slow end, and Stopped has no speed to step from.
    return mode;
}

QString speedText(int mode)
{
    switch (mode) {
    case 4: return QStringLiteral("1/2");
    case 5: return QStringLiteral("1/4");
    case 6: return QStringLiteral("1/8");
    case 7: return QStringLiteral("1/16");
    case 16: return QStringLiteral("x 2");
    case 17: return QStringLiteral("x 4");
    case 18: return QStringLiteral("x 8");
    case 19: return QStringLiteral("x 16");
    case 20: return QStringLiteral("x 32");
    default: return QString();
    }
}

} // namespace PlayMode
