#include "devicepages.h"

#include "cameralogpage.h"
#include "devlogpage.h"
#include "hddpage.h"
#include "mvrpage.h"
#include "serialptzpage.h"
#include "voicecontrol.h"
#include "zerochannelpage.h"

#include "remoteconfig/framework/pagetable.h"

namespace DevicePages {

void registerAll()
{
    using namespace RemoteConfig;
    // A class registered before (a test's stand-in) keeps its name.
    addPagesOnce<HDDPage, DevLog, NewIPCDevLog>();
    addPages<PIZPage, VoiceControl, ZeroChannelPage, MvrPage>();
}

} // namespace DevicePages
