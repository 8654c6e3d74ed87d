#pragma once

#include "device/devicerequests.h"

#include <cstring>
#include <optional>

// Decisions of the maker's adapter that depend on numbers alone.

// The player's buffering for a preview's buffering level (0 to 8): whether
// it is on and how many milliseconds it holds. Other levels leave the
// player's own setting.
struct Cushion
{
    int on = 0;
    int amountMs = 0;
};
std::optional<Cushion> cushionForLevel(int level);

// The cuts of the picture, in picture pixels from its left, right, top and
// bottom edges, that show the part of a window of windowWidth x
// windowHeight covered by rect (window pixels). Null when the player has no
// picture size yet.
struct ViewCuts
{
    int left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<ViewCuts> zoomCuts(const DevRect &rect, int windowWidth, int windowHeight,
                                 int pictureWidth, int pictureHeight);

// The event type a connection status code is reported as, 0 for none:
// status 0 to 122 as 1000, notices 200 to 207 as 1002, stream notices 303,
// 306 and 307 as 1016.
int connectEventType(int code);

// A path field the player may read: terminated inside its width.
template <size_t N> bool pathTerminated(const char (&path)[N])
{
    return std::memchr(path, 0, N) != nullptr;
}
