#include "localplayback/zoomarea.h"

#include <algorithm>

ZoomRelease releaseZoom(const ZoomRect &viewArea, const ZoomRect &dragged, bool moved,
                        int surfaceWidth, int surfaceHeight)
{
    // A drag up or to the left selects the same part as one down and right.
    ZoomRect selection = dragged;
    if (dragged != ZoomRect())
        selection = {std::min(dragged.left, dragged.right), std::min(dragged.top, dragged.bottom),
                     std::max(dragged.left, dragged.right), std::max(dragged.top, dragged.bottom)};
    ZoomRelease out{selection, {}, surfaceWidth, surfaceHeight};
    if (viewArea.isArea() && moved && surfaceWidth > 0 && surfaceHeight > 0) {
        const float sx = float(viewArea.width()) / float(surfaceWidth);
        const float sy = float(viewArea.height()) / float(surfaceHeight);
        ZoomRect nested;
        nested.left = viewArea.left + int(sx * float(selection.left));
        nested.top = viewArea.top + int(sy * float(selection.top));
        const int w = int(float(selection.width()) * sx);
        const int h = int(float(selection.height()) * sy);
        nested.right = nested.left + w - 1;
        nested.bottom = nested.top + h - 1;
        out.viewArea = (w < MinZoomSide || h < MinZoomSide) ? viewArea : nested;
    }
    const ZoomRect &a = out.viewArea;
    out.handed = {std::min(a.left, a.right), std::min(a.top, a.bottom), std::max(a.left, a.right),
                  std::max(a.top, a.bottom)};
    // Only the whole picture goes as bare cuts; a kept zoom is an area of
    // the surface like any other.
    if (a == ZoomRect()) {
        out.referenceWidth = 0;
        out.referenceHeight = 0;
    }
    return out;
}
