#include "systempages.h"

#include "hddpage.h"

#include "remoteconfig/framework/pagetable.h"

namespace SystemPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("HDDPage"),
                     [](const PageCreation &c) { return new HDDPage(c.window); });
}

} // namespace SystemPages
