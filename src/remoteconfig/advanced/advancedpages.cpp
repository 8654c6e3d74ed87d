#include "advancedpages.h"

#include "autoupgradepage.h"
#include "eventspage.h"
#include "firmwarepage.h"
#include "loaddefaultpage.h"
#include "maintainpage.h"

#include "remoteconfig/framework/pagetable.h"

namespace AdvancedPages {

void registerAll()
{
    using namespace RemoteConfig;
    // A class registered before (a test's stand-in) keeps its name.
    addPagesOnce<FirmwareUpdatePage, AutoUpgrade>();
    addPages<MaintainPage, LoadDefaultPage, EventsPage>();
}

} // namespace AdvancedPages
