#include "systempages.h"

#include "autoupgradepage.h"
#include "cameralogpage.h"
#include "devlogpage.h"
#include "firmwarepage.h"
#include "generalpage.h"
#include "hddpage.h"
#include "infopage.h"

#include "remoteconfig/framework/pagetable.h"

namespace SystemPages {

namespace {

template <typename Page> void addOnce(const char *className)
{
    using namespace RemoteConfig;
    // A class registered before (a test's stand-in) keeps its name.
    const QString name = QLatin1String(className);
    if (!PageClasses::has(name))
        PageClasses::add(name, [](const PageCreation &c) { return new Page(c.window); });
}

} // namespace

void registerAll()
{
    addOnce<HDDPage>("HDDPage");
    addOnce<InFoPage>("InFoPage");
    addOnce<GeneralPage>("GeneralPage");
    addOnce<DevLog>("DevLog");
    addOnce<NewIPCDevLog>("NewIPCDevLog");
    addOnce<FirmwareUpdatePage>("FirmwareUpdatePage");
    addOnce<AutoUpgrade>("AutoUpgrade");
}

} // namespace SystemPages
