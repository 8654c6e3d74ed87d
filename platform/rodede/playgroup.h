#pragma once

#include "rodede/playclock.h"
#include "rodede/rodede.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace rodede {

class Instance;

// Speed of a play mode as a fraction (1/1 for normal speed).
void rateOfMode(int mode, int *num, int *den);
bool validMode(int mode);

// The players that run on one clock: a single player on its own, or the
// members of a synchronous group with their master. It holds the clock, the
// play state (running, mode, single steps) and what each member waits for,
// so that the clock can start at the earliest first frame, skip a gap that
// no member has data in, and report the end once every member has ended.
// Thread-safe: one lock guards the state; the clock has its own lock and is
// taken under it, never the other way round. Members are only compared by
// address here; the master's end message is posted outside the lock.
class PlayGroup
{
public:
    PlayClock clock;

    explicit PlayGroup(Instance *single);

    // The master of a synchronous group, which plays no frames itself.
    void setMaster(const std::weak_ptr<Instance> &master, Instance *masterItself);
    void join(Instance *member);
    void leave(Instance *member);

    void start();
    void stop();
    // Mode and speed; a single step moves the step generation on.
    void setMode(int mode);
    int reportedMode(); // RODEDE_MODE_STOP while not running
    bool normalSpeed();
    void runState(bool *running, uint64_t *stepGeneration);
    // After the network side repositioned its stream: the clock starts
    // again at the next frame.
    void restart();
    // Every member was sent to this time.
    void moveTo(int64_t mediaUs);

    // Returns true when the clock jumped over a gap that no member has data in.
    bool wait(Instance *member, int64_t nextUs);
    // Anchors the clock at the earliest first frame of the members, once all
    // of them have one at hand or a short while has passed; true when anchored.
    bool proposeAnchor(Instance *member, int64_t firstUs);
    void ready(Instance *member);
    void ended(Instance *member);

private:
    std::mutex m_mutex;
    bool m_running = false;
    int m_mode = RODEDE_MODE_PLAY;
    uint64_t m_stepGeneration = 0;
    // Members waiting for the clock, with the time of their next frame
    // (INT64_MAX when ended); a member without a frame at hand is absent.
    std::map<Instance *, int64_t> m_waiting;
    std::set<Instance *> m_members;
    std::weak_ptr<Instance> m_master;
    bool m_endReported = false;
    int64_t m_firstProposalReal = 0;
};

} // namespace rodede
