/*
 * Takes processor time samples, turns successive ones into a load and answers against the limit;
 * until a first load has been measured the answer rests on 0 and is yes.
 */
#include "liveview/mainstreamload.h"

#include "livepreview/liveviewlog.h"

#include "os/cpusampler.h"

MainStreamLoad::MainStreamLoad()
{
    if (const std::optional<CpuTimes> first = CpuSampler::instance()->sample())
        m_load = CpuLoad(*first);
}

bool MainStreamLoad::allows()
{
    if (const std::optional<CpuTimes> now = CpuSampler::instance()->sample()) {
        if (const std::optional<int> load = m_load.update(*now)) {
            m_lastLoad = *load;
            qCDebug(lcLiveView) << "main stream: processor load" << m_lastLoad;
        }
    }
    return m_lastLoad <= MaxLoad;
}
