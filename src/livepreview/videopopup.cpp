/*
 * Makes popup contents through a replaceable function pointer, so callers of create() need not
 * know which widget they get.
 */
#include "livepreview/videopopup.h"

#include "livepreview/lupreviewvideoforemap.h"

namespace VideoPopup {

namespace {
Maker s_maker = nullptr;
}

void install(Maker maker)
{
    s_maker = maker;
}

QWidget *create(LUGroupChannel *channel)
{
    if (!channel)
        return nullptr;
    if (s_maker)
        return s_maker(channel);
    return new LUPreviewVideoForEmap(channel);
}

} // namespace VideoPopup
