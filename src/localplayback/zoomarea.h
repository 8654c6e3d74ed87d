#pragma once

#include "device/devicerequests.h"

// Digital zoom of a playing picture: the rectangle the user drags over the
// video surface, composed with the part already zoomed into.
struct ZoomRect
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    // The idle value 0, 0, -1, -1 is no area: it stands for the whole picture.
    bool isArea() const { return left <= right && top <= bottom; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool operator==(const ZoomRect &) const = default;
};

// What a released drag asks of the player.
struct ZoomRelease
{
    ZoomRect viewArea;   // the zoomed part from now on
    DevRect handed;      // corners ordered
    int referenceWidth;  // 0 x 0: the player takes the area's words unchanged
    int referenceHeight;
};

// Narrower or lower than this, in picture units, a nested zoom is refused.
constexpr int MinZoomSide = 10;
// A drag shorter than this along both axes leaves the selection idle.
constexpr int MinZoomDrag = 4;

// A drag inside an area already zoomed into is mapped into that area; any
// other drag, or a click, replaces the area with the selection itself.
ZoomRelease releaseZoom(const ZoomRect &viewArea, const ZoomRect &selection, bool moved,
                        int surfaceWidth, int surfaceHeight);
