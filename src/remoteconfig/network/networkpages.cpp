#include "networkpages.h"

#include "cloudpage.h"
#include "ddnspage.h"
#include "emailpage.h"
#include "ftppage.h"
#include "gb28181.h"
#include "ieeepage.h"
#include "ipfilter.h"
#include "mobilepage.h"
#include "mvrpage.h"
#include "netinfo3g.h"
#include "platformpage.h"
#include "rtsppage.h"
#include "snmpbase.h"
#include "systemid.h"

#include "remoteconfig/framework/pagetable.h"

namespace NetworkPages {

template <typename Page> void add(const char *name)
{
    RemoteConfig::PageClasses::add(QLatin1String(name), [](const RemoteConfig::PageCreation &c) {
        return new Page(c.window);
    });
}

void registerAll()
{
    add<RTSPPage>("RTSPPage");
    add<MobilePage>("MobilePage");
    add<SystemID>("SystemID");
    add<GB28181>("GB28181");
    add<SnmpBase>("SnmpBase");
    add<PlatformPage>("PlatformPage");
    add<MvrPage>("MvrPage");
    add<NetInfo3G>("NetInfo3G");
    add<IPFilter>("IPFilter");
    add<IEEEPage>("IEEEPage");
    // The service pages with a device test.
    add<Email_And_EmailSchedulePage>("Email_And_EmailSchedulePage");
    add<DDNSPage>("DDNSPage");
    add<FTPPage>("FTPPage");
    add<CloudStorage_And_EmailPage>("CloudStorage_And_EmailPage");
}

} // namespace NetworkPages
