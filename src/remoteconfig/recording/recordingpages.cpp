#include "recordingpages.h"

#include "ipcamerapage.h"

#include "remoteconfig/framework/pagetable.h"

namespace RecordingPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("IPCamera"),
                     [](const PageCreation &c) { return new IPCamera(c.window); });
}

} // namespace RecordingPages
