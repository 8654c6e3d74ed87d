#pragma once

// The pictures of a test channel's loop, decoded once, for the benchmarks
// that measure what happens to a picture after the decoder.

#include "testmedia/testmedia.h"

#include <vector>

struct AVFrame;

namespace benchpictures {

// Every picture of channel 1's loop at that resolution; the caller frees
// them with freeAll(). Empty when no decoder is there.
std::vector<AVFrame *> decodeLoop(testmedia::Resolution resolution);
void freeAll(std::vector<AVFrame *> &pictures);

} // namespace benchpictures
