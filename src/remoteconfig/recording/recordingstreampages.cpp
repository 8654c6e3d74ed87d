/*
 * Registers SubStreamPage under the very name VideoStreamSet passes to the window for its second
 * inner page.
 */
#include "recordingstreampages.h"

#include "substreampage.h"

#include "remoteconfig/framework/pagetable.h"

namespace RecordingStreamPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("SubStreamPage"),
                     [](const PageCreation &c) { return new SubStreamPage(c.window); });
}

} // namespace RecordingStreamPages
