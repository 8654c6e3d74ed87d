#include "recordpages.h"

#include "mainstreampage.h"
#include "mobilestreampage.h"
#include "newnvrstreampage.h"
#include "recparapage.h"
#include "schedulepage.h"
#include "substreampage.h"
#include "videostreamset.h"

#include "remoteconfig/framework/pagetable.h"
#include "remoteconfig/framework/newnvrschedulepage.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

namespace RecordPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("NewNVRSchedulePage"), [](const PageCreation &c) {
        const int alarmInputs = c.deviceInfo ? c.deviceInfo->byteAt(DevInfo::AlarmPageCount) : 0;
        return new NewNVRSchedulePage(c.window, 0, alarmInputs, c.deviceInfo, 0);
    });
    addPages<RecParaPage, SchedulePage,
             // The record stream of older recorders.
             MainStreamPage>();
    // The stream pages of newer recorders: one class, three profiles.
    PageClasses::add(QStringLiteral("NewNVRMainStreamPage"), [](const PageCreation &c) {
        return new NewNvrStreamPage(StreamProfile::main(), c.window);
    });
    PageClasses::add(QStringLiteral("NewNVRSubStreamPage"), [](const PageCreation &c) {
        return new NewNvrStreamPage(StreamProfile::sub(), c.window);
    });
    PageClasses::add(QStringLiteral("NewNVRMobileStreamPage"), [](const PageCreation &c) {
        return new NewNvrStreamPage(StreamProfile::mobile(), c.window);
    });
    // The older recorders' sub stream, and the stream container with the
    // mobile stream it alone shows.
    addPages<SubStreamPage, VideoStreamSet, MobileStreamPage>();
}

} // namespace RecordPages
