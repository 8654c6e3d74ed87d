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
    addPages<NetworkPage, RTSPPage, MobilePage, GB28181, SnmpBase, PlatformPage, IPFilter, IEEEPage,
             // The service pages with a device test. The cloud page sits in
             // the device category but shares the e-mail page's test and
             // presets.
             Email_And_EmailSchedulePage, DDNSPage, FTPPage, CloudStorage_And_EmailPage>();
}

} // namespace NetworkPages
