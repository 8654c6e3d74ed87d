/*
 * Makes the two maintenance pages available by class name; each entry holds a function that builds
 * a new page for the window asking for it.
 */
#include "maintenancepages.h"

#include "loaddefaultpage.h"
#include "maintainpage.h"

#include "remoteconfig/framework/pagetable.h"

namespace MaintenancePages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("MaintainPage"),
                     [](const PageCreation &c) { return new MaintainPage(c.window); });
    PageClasses::add(QStringLiteral("LoadDefaultPage"),
                     [](const PageCreation &c) { return new LoadDefaultPage(c.window); });
}

} // namespace MaintenancePages
