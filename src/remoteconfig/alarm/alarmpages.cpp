/*
 * Names the six page classes of the alarm group as template arguments in one call, so a page
 * missing from that list is not registered here.
 */
#include "alarmpages.h"

#include "alarmblock.h"
#include "alarminputpage.h"
#include "alarmkit.h"
#include "lensshade.h"
#include "motionpage.h"
#include "newipcalarmpage.h"

#include "remoteconfig/framework/pagetable.h"

namespace AlarmPages {

void registerAll()
{
    using namespace RemoteConfig;
    addPages<NewIPCAlarmPage, AlarmBlock,
             // Motion detection with its zone editor.
             MotionPage, AlarmPage, AlarmKit, LensShade>();
}

} // namespace AlarmPages
