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
    addPage<NewDVRSchedulePage>("NewDVRSchedulePage");
    addPage<PerimeterIntrusion>("PerimeterIntrusion");
    addPage<StationaryObject>("StationaryObject");
    addPage<LineCrossing>("LineCrossing");
    addPage<PEAPage>("PEAPage");
    addPage<OSCPage>("OSCPage");
    addPage<AVDPage>("AVDPage");
}

} // namespace AnalysisPages
