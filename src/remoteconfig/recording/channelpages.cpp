/*
 * Ties the names IPCamera and AnalogCh to functions that build these channel pages when called,
 * passing on the window of the request.
 */
#include "channelpages.h"

#include "analogchpage.h"
#include "ipcamerapage.h"

#include "remoteconfig/framework/pagetable.h"

namespace ChannelPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("IPCamera"),
                     [](const PageCreation &c) { return new IPCamera(c.window); });
    PageClasses::add(QStringLiteral("AnalogCh"),
                     [](const PageCreation &c) { return new AnalogCh(c.window); });
}

} // namespace ChannelPages
