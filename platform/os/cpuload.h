#pragma once

#include "os/cpusampler.h"

#include <optional>

// The machine's CPU load between two samples, in percent (0 to 100).
// Keeps the previous sample; a sample in which no time passed leaves it in
// place, so the next one is measured against it.
class CpuLoad
{
public:
    explicit CpuLoad(const CpuTimes &first = {}) : m_previous(first) {}

    // The load since the previous sample, which the new one then replaces;
    // nothing when no kernel or user time passed, or when a counter went
    // backwards (a CPU taken offline lowers the sums): then the new sample
    // becomes the base and no load is given for it.
    std::optional<int> update(const CpuTimes &current);

    const CpuTimes &previous() const { return m_previous; }

    // busy * 100 / total without overflow for any 64-bit counts; 100 when
    // busy exceeds total.
    static int percent(quint64 busy, quint64 total);

private:
    CpuTimes m_previous;
};
