#pragma once

#include "rodede/callbackguard.h"
#include "rodede/rodede.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace rodede {

// The conversion of a record file into the container of the target's
// extension, on a thread of its own. The progress callback gets rising
// percentages and then 100 exactly once when the target is complete, or -1
// once when it failed (the partial target is removed); none is made after
// stop() has returned, except the one that called it.
// Thread-safe: one lock guards whether a conversion runs and is held while
// one starts; the thread itself only reads the stop flag.
class Converter
{
public:
    int start(const char *source, const char *target, void *receiver,
              RODedeConvertProgressFun progress);
    // `owner` is kept until the thread ends when the stop comes from its own
    // progress callback.
    int stop(std::shared_ptr<void> owner);

private:
    std::mutex m_mutex;
    bool m_converting = false; // from start() until stop(), also after the end
    std::atomic<bool> m_stop{false};
    CallbackThread m_thread;
};

// Writes a record file cut off by a crash anew in its own container, so
// that its index and duration are complete; every frame is kept. The copy
// is made beside it under a hidden name and put in its place in one
// rename, so a crash during the repair leaves the torn file as it was.
// RODEDE_OK when repaired, RODEDE_FAIL when nothing could be read from it
// or the copy could not be written (the file is left as it is).
int repairRecordFile(const std::string &path);

} // namespace rodede
