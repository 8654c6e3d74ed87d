#include "networkpages.h"

#include "cloudpage.h"
#include "ddnspage.h"
#include "emailpage.h"
#include "ftppage.h"
#include "gb28181.h"
#include "ieeepage.h"
#include "ipfilter.h"
#include "mobilepage.h"
#include "networkpage.h"
#include "platformpage.h"
#include "rtsppage.h"
#include "snmpbase.h"

#include "remoteconfig/framework/pagetable.h"

namespace NetworkPages {

void registerAll()
{
    using namespace RemoteConfig;
    addPage<NetworkPage>("NetworkPage");
    addPage<RTSPPage>("RTSPPage");
    addPage<MobilePage>("MobilePage");
    addPage<GB28181>("GB28181");
    addPage<SnmpBase>("SnmpBase");
    addPage<PlatformPage>("PlatformPage");
    addPage<IPFilter>("IPFilter");
    addPage<IEEEPage>("IEEEPage");
    // The service pages with a device test. The cloud page sits in the
    // device category but shares the e-mail page's test and presets.
    addPage<Email_And_EmailSchedulePage>("Email_And_EmailSchedulePage");
    addPage<DDNSPage>("DDNSPage");
    addPage<FTPPage>("FTPPage");
    addPage<CloudStorage_And_EmailPage>("CloudStorage_And_EmailPage");
}

} // namespace NetworkPages
