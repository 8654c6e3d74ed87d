#include "systempages.h"

#include "channelstatuspages.h"
#include "generalpage.h"
#include "infopage.h"
#include "netinfo3g.h"
#include "systemid.h"
#include "userspage.h"

#include "remoteconfig/framework/pagetable.h"

namespace SystemPages {

void registerAll()
{
    using namespace RemoteConfig;
    // A class registered before (a test's stand-in) keeps its name.
    addPagesOnce<InFoPage, GeneralPage>();
    addPages<UsersPage, SystemID, NetInfo3G, RecordInfo, ChannelInfo>();
}

} // namespace SystemPages
