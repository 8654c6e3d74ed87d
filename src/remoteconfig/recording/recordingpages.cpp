/*
 * Ties five page names to functions that build the recording, schedule and privacy zone pages. The
 * functions capture nothing and take the window and device information from the PageCreation they
 * are called with, so registering needs no device.
 */
#include "recordingpages.h"

#include "newdvrschedulepage.h"
#include "newnvrschedulepage.h"
#include "privacyzonepage.h"
#include "recparapage.h"
#include "schedulepage.h"

#include "remoteconfig/framework/pagetable.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

namespace RecordingPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("NewNVRSchedulePage"), [](const PageCreation &c) {
        // Read when the page is built, not when it is registered; without device information the
        // page is built with 0 alarm inputs.
        const int alarmInputs = c.deviceInfo ? c.deviceInfo->byteAt(DevInfo::AlarmPageCount) : 0;
        return new NewNVRSchedulePage(c.window, 0, alarmInputs, c.deviceInfo, 0);
    });
    PageClasses::add(QStringLiteral("RecParaPage"),
                     [](const PageCreation &c) { return new RecParaPage(c.window); });
    PageClasses::add(QStringLiteral("SchedulePage"),
                     [](const PageCreation &c) { return new SchedulePage(c.window); });
    PageClasses::add(QStringLiteral("NewDVRSchedulePage"),
                     [](const PageCreation &c) { return new NewDVRSchedulePage(c.window); });
    // The privacy zones over a channel's live picture.
    PageClasses::add(QStringLiteral("PrivacyZonePage"),
                     [](const PageCreation &c) { return new PrivacyZonePage(c.window); });
}

} // namespace RecordingPages
