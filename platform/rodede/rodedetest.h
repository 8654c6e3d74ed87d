#pragma once

// Hooks for tests and benchmarks of the player library.

#include "rodede/rodede.h"

#include <cstdint>

namespace rodede {

struct InstanceStats
{
    uint64_t framesIn = 0;        // frames accepted by RODedeInputNetFrame
    uint64_t framesDropped = 0;   // frames refused because the buffer was full
    uint64_t framesOverBudget = 0; // live frames left out over the byte budget
    uint64_t framesDecoded = 0;   // pictures out of the decoder
    uint64_t framesPresented = 0; // pictures handed to the window
    uint64_t framesHandled = 0;   // frames a live instance has taken from its buffer
};

bool instanceStats(RODedePort port, InstanceStats *stats);

// Whether RODedeHoldLivePictures holds the live pictures now.
bool livePicturesHeld();

// Replaces the monotonic clock (microseconds) that playback runs on; null
// restores the real one.
void setMonotonicSource(int64_t (*source)());
int64_t monotonicUs();

} // namespace rodede
