/*
 * Adds two factories to the page table, each building its page from the creation data's window and
 * device info.
 */
#include "capturepages.h"

#include "captureplan.h"
#include "captureset.h"

#include "remoteconfig/framework/pagetable.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

namespace CapturePages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("CaptureSet"), [](const PageCreation &c) {
        return new CaptureSet(c.window, c.deviceInfo ? c.deviceInfo->analogChannels() : 0);
    });
    PageClasses::add(QStringLiteral("CapturePlan"), [](const PageCreation &c) {
        // Without device info both counts are 0: the plan then gets the narrower mask and labels
        // its channels as IP ones.
        const RemoteDeviceInfo *info = c.deviceInfo;
        return new CapturePlan(c.window, info ? info->byteAt(DevInfo::AlarmPageCount) : 0,
                               info ? info->analogChannels() : 0);
    });
}

} // namespace CapturePages
