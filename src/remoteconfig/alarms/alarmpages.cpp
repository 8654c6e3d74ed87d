#include "alarmpages.h"

#include "alarmblock.h"
#include "newipcalarmpage.h"

#include "remoteconfig/framework/pagetable.h"

namespace AlarmPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("NewIPCAlarmPage"),
                     [](const PageCreation &c) { return new NewIPCAlarmPage(c.window); });
    PageClasses::add(QStringLiteral("AlarmBlock"),
                     [](const PageCreation &c) { return new AlarmBlock(c.window); });
}

} // namespace AlarmPages
