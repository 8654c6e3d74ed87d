/*
 * Maps plain numbers to player settings, picture cuts and event types, without keeping state.
 */
#include "makerrules.h"

#include "device/devicecustomevents.h"

#include <iterator>

std::optional<Cushion> cushionForLevel(int level)
{
    // Indexed by level and not in rising order: level 2 gives 400 ms, level 6 gives 5000 and level
    // 7 only 100.
    static constexpr int amounts[] = {0, 300, 400, 500, 1000, 2000, 5000, 100, 200};
    if (level < 0 || level >= int(std::size(amounts)))
        return std::nullopt;
    return Cushion{level == 0 ? 0 : 1, amounts[level]};
}

std::optional<ViewCuts> zoomCuts(const DevRect &rect, int windowWidth, int windowHeight,
                                 int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return std::nullopt;
    const double w = windowWidth, h = windowHeight;
    ViewCuts cuts;
    // For a 1600 pixel wide picture in an 800 pixel window, x1 = 200 and x2 = 600 cut 400 pixels
    // on each side.
    cuts.left = int(pictureWidth * (rect.x1 / w));
    cuts.right = int(pictureWidth * (1.0 - rect.x2 / w));
    cuts.top = int(pictureHeight * (rect.y1 / h));
    cuts.bottom = int(pictureHeight * (1.0 - rect.y2 / h));
    return cuts;
}

int connectEventType(int code)
{
    if (code >= 0 && code <= 122)
        return ConnectStatusEventType;
    if (code >= 200 && code <= 207)
        return ConnectNoticeEventType;
    if (code == 303 || code == 306 || code == 307)
        return PlayEventType;
    return 0;
}
