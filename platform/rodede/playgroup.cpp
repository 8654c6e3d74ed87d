/*
 * Lets several players share one clock by collecting in m_waiting the time of each member's next
 * frame. Once the map is as large as m_members, the earliest entry decides where the clock is
 * anchored or whether it jumps a gap, and a map full of INT64_MAX means that playing has ended. A
 * member enters itself through proposeAnchor, wait or ended, and ready takes it out again. Start,
 * stop and mode changes pause or run the clock to match.
 */
#include "rodede/playgroup.h"

#include "rodede/instance.h"
#include "rodede/saturating.h"

namespace rodede {

namespace {

constexpr int64_t kGapUs = 1000000; // a gap in every member's data longer than this is skipped
constexpr int64_t kAnchorWaitUs = 500000; // how long a group waits for all first frames

} // namespace

void rateOfMode(int mode, int *num, int *den)
{
    *num = 1;
    *den = 1;
    // The modes of a range follow each other, each doubling the factor: RODEDE_MODE_SLOW2 shifts
    // by 1 for 1/2, the mode after it by 2 for 1/4.
    if (mode >= RODEDE_MODE_SLOW2 && mode <= RODEDE_MODE_SLOW16)
        *den = 1 << (mode - RODEDE_MODE_SLOW2 + 1);
    else if (mode >= RODEDE_MODE_FAST2 && mode <= RODEDE_MODE_FAST32)
        *num = 1 << (mode - RODEDE_MODE_FAST2 + 1);
}

bool validMode(int mode)
{
    return mode == RODEDE_MODE_PLAY || mode == RODEDE_MODE_PAUSE || mode == RODEDE_MODE_SINGLE ||
           (mode >= RODEDE_MODE_SLOW2 && mode <= RODEDE_MODE_SLOW16) ||
           (mode >= RODEDE_MODE_FAST2 && mode <= RODEDE_MODE_FAST32);
}

PlayGroup::PlayGroup(Instance *single)
{
    m_members.insert(single);
}

void PlayGroup::setMaster(const std::weak_ptr<Instance> &master, Instance *masterItself)
{
    std::lock_guard lock(m_mutex);
    m_master = master;
    // The master enters no frame times, so counted as a member it would keep m_waiting from ever
    // becoming full.
    m_members.erase(masterItself);
}

void PlayGroup::join(Instance *member)
{
    std::lock_guard lock(m_mutex);
    m_members.insert(member);
    m_endReported = false;
}

void PlayGroup::leave(Instance *member)
{
    std::lock_guard lock(m_mutex);
    m_waiting.erase(member);
    m_members.erase(member);
}

void PlayGroup::start()
{
    std::lock_guard lock(m_mutex);
    m_running = true;
    clock.setPaused(m_mode == RODEDE_MODE_PAUSE || m_mode == RODEDE_MODE_SINGLE);
}

void PlayGroup::stop()
{
    std::lock_guard lock(m_mutex);
    m_running = false;
    clock.setPaused(true);
}

void PlayGroup::setMode(int mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    int num, den;
    rateOfMode(mode, &num, &den);
    clock.setRate(num, den);
    clock.setPaused(!m_running || mode == RODEDE_MODE_PAUSE || mode == RODEDE_MODE_SINGLE);
    // Counts each request, also when the mode was RODEDE_MODE_SINGLE already, so that repeated
    // steps can be told apart.
    if (mode == RODEDE_MODE_SINGLE)
        ++m_stepGeneration;
}

int PlayGroup::reportedMode()
{
    std::lock_guard lock(m_mutex);
    return m_running ? m_mode : RODEDE_MODE_STOP;
}

bool PlayGroup::normalSpeed()
{
    std::lock_guard lock(m_mutex);
    int num, den;
    rateOfMode(m_mode, &num, &den);
    return num == 1 && den == 1;
}

void PlayGroup::runState(bool *running, uint64_t *stepGeneration)
{
    std::lock_guard lock(m_mutex);
    *running = m_running;
    *stepGeneration = m_stepGeneration;
}

void PlayGroup::restart()
{
    clock.reset();
    std::lock_guard lock(m_mutex);
    m_endReported = false;
    m_waiting.clear();
    m_firstProposalReal = 0;
}

void PlayGroup::moveTo(int64_t mediaUs)
{
    clock.seek(mediaUs);
    std::lock_guard lock(m_mutex);
    m_endReported = false;
    m_waiting.clear();
}

bool PlayGroup::wait(Instance *member, int64_t nextUs)
{
    std::lock_guard lock(m_mutex);
    m_waiting[member] = nextUs;
    // A member missing from the map may still have data inside the gap, so nothing is skipped yet.
    if (m_waiting.size() < m_members.size())
        return false;
    int64_t earliest = INT64_MAX;
    for (const auto &[m, t] : m_waiting)
        earliest = std::min(earliest, t);
    const int64_t now = clock.now();
    // Ended members stand at INT64_MAX and do not hold back a jump. With the clock at 3500000 and
    // the earliest frame at 5000000 the gap is 1500000, more than kGapUs, so the clock moves to
    // 5000000.
    if (earliest == INT64_MAX || now == INT64_MIN || satSub(earliest, now) <= kGapUs)
        return false;
    clock.seek(earliest);
    return true;
}

bool PlayGroup::proposeAnchor(Instance *member, int64_t firstUs)
{
    std::lock_guard lock(m_mutex);
    if (clock.anchored())
        return true;
    m_waiting[member] = firstUs;
    const int64_t now = monotonicUs();
    if (m_firstProposalReal == 0)
        m_firstProposalReal = now;
    // The wait is measured from the first proposal in real time, as the media clock does not run
    // yet; one slow member thus delays the others by a bounded time.
    if (m_waiting.size() < m_members.size() && now - m_firstProposalReal < kAnchorWaitUs)
        return false;
    int64_t earliest = INT64_MAX;
    for (const auto &[m, t] : m_waiting)
        earliest = std::min(earliest, t);
    clock.anchor(earliest == INT64_MAX ? firstUs : earliest);
    m_firstProposalReal = 0;
    return true;
}

void PlayGroup::ready(Instance *member)
{
    std::lock_guard lock(m_mutex);
    m_waiting.erase(member);
}

void PlayGroup::ended(Instance *member)
{
    std::shared_ptr<Instance> master;
    {
        std::lock_guard lock(m_mutex);
        m_waiting[member] = INT64_MAX;
        if (m_endReported || m_waiting.size() < m_members.size())
            return;
        for (const auto &[i, t] : m_waiting)
            if (t != INT64_MAX)
                return;
        // Set under the lock so that one end is posted once; join, restart and moveTo clear it.
        m_endReported = true;
        master = m_master.lock();
    }
    if (master)
        master->postMessage(RODEDE_MSG_END);
}

} // namespace rodede
