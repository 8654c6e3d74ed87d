/*
 * Keeps the registered OpenViews in one plain pointer, null until install sets it.
 */
#include "openviews.h"

namespace {
OpenViews *s_views = nullptr;
}

void OpenViews::install(OpenViews *views)
{
    s_views = views;
}

OpenViews *OpenViews::installed()
{
    return s_views;
}
