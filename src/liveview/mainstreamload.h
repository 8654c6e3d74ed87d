#pragma once

#include "os/cpuload.h"

// Whether the machine can take one more main stream: the processor load
// since the previous sample, at most MaxLoad per cent. A command samples
// once and applies that one verdict to every channel it switches; two
// samples within one tick of the system counters would measure nothing,
// so such a sample keeps the last load. The first sample is taken at
// construction, so the first command measures the time since then.
class MainStreamLoad
{
public:
    static constexpr int MaxLoad = 90;

    MainStreamLoad();

    // Takes one sample and tells whether a main stream may start. A sampler
    // that cannot read the times keeps the last load as well.
    bool allows();
    int lastLoad() const { return m_lastLoad; }

private:
    CpuLoad m_load;
    int m_lastLoad = 0;
};

// The verdict of one command, sampled when the command first needs it
// (a command that switches no shown pane takes no sample).
class MainStreamVerdict
{
public:
    explicit MainStreamVerdict(MainStreamLoad &load) : m_load(load) {}

    bool allows()
    {
        if (m_state == Unknown)
            m_state = m_load.allows() ? Allowed : Refused;
        return m_state == Allowed;
    }
    bool refused() const { return m_state == Refused; }

private:
    enum State { Unknown, Allowed, Refused };
    MainStreamLoad &m_load;
    State m_state = Unknown;
};
