/*
 * Registers the six analysis page classes through one addPages call, so a further page needs its
 * type in this list.
 */
#include "analysispages.h"

#include "analyticspages.h"
#include "avdpage.h"
#include "newdvrschedulepage.h"
#include "oscpage.h"
#include "peapage.h"

#include "remoteconfig/framework/pagetable.h"

namespace AnalysisPages {

void registerAll()
{
    using namespace RemoteConfig;
    addPages<NewDVRSchedulePage, PerimeterIntrusion, StationaryObject, LineCrossing, PEAPage,
             OSCPage, AVDPage>();
}

} // namespace AnalysisPages
