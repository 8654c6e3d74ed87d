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
    addPage<NewIPCAlarmPage>("NewIPCAlarmPage");
    addPage<AlarmBlock>("AlarmBlock");
    // Motion detection with its zone editor.
    addPage<MotionPage>("MotionPage");
    addPage<AlarmPage>("AlarmPage");
    addPage<AlarmKit>("AlarmKit");
    addPage<LensShade>("LensShade");
}

} // namespace AlarmPages
