/*
 * Ties the names UsersPage and NetworkPage to functions that build these pages on request, each
 * given the window from the PageCreation it is called with.
 */
#include "accountnetworkpages.h"

#include "networkpage.h"
#include "userspage.h"

#include "remoteconfig/framework/pagetable.h"

namespace AccountNetworkPages {

void registerAll()
{
    using RemoteConfig::PageClasses;
    using RemoteConfig::PageCreation;
    PageClasses::add(QStringLiteral("UsersPage"),
                     [](const PageCreation &c) { return new UsersPage(c.window); });
    PageClasses::add(QStringLiteral("NetworkPage"),
                     [](const PageCreation &c) { return new NetworkPage(c.window); });
}

} // namespace AccountNetworkPages
