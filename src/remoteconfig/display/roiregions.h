#pragma once

// A region of interest between the device's 704 x 576 picture and the
// preview's pixels. UI-free, so any region a device sends can be read
// through it.

#include "device/configrecords.h"

namespace RoiRegions {

inline constexpr int PictureWidth = 704;
inline constexpr int PictureHeight = 576;

// Corners inclusive; right < left (or bottom < top) when there is none.
struct Box
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

// In a preview of w x h pixels, truncating; numbers far outside the
// picture are held to a few picture widths, never overflowing.
Box shown(const RoiRegion &region, int w, int h);
// Into the region's rectangle, corners ordered and the size zero or more.
void store(RoiRegion *region, const Box &box, int w, int h);

} // namespace RoiRegions
