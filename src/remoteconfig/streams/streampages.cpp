#include "streampages.h"

#include "lensshade.h"
#include "mainstreampage.h"
#include "voicecontrol.h"

#include "remoteconfig/framework/pagetable.h"

namespace StreamPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("LensShade"),
                     [](const PageCreation &c) { return new LensShade(c.window); });
    PageClasses::add(QStringLiteral("VoiceControl"),
                     [](const PageCreation &c) { return new VoiceControl(c.window); });
    // The record stream of older recorders.
    PageClasses::add(QStringLiteral("MainStreamPage"),
                     [](const PageCreation &c) { return new MainStreamPage(c.window); });
}

} // namespace StreamPages
