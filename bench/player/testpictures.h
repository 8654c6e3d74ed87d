#pragma once

// The pictures of a test channel's loop for the benchmarks: decoded once,
// for those that measure what happens to a picture after the decoder, and
// decoded bare at a camera's pace, the side the client is measured against.

#include "testmedia/testmedia.h"

#include <vector>

struct AVFrame;

namespace benchpictures {

// Every picture of channel 1's loop at that resolution; the caller frees
// them with freeAll(). Empty when no decoder is there.
std::vector<AVFrame *> decodeLoop(testmedia::Resolution resolution);
void freeAll(std::vector<AVFrame *> &pictures);

// Decodes the loop's pictures on the calling thread as a camera delivers
// them, 25 a second for `seconds`, with libavcodec alone (one thread, low
// delay); the number of pictures decoded. With `warmSeconds`, it decodes
// that long first, as a player that has been playing a while, and counts
// only the pictures after it, and the thread's CPU seconds spent on them
// go to `measuredCpu`.
long decodePaced(const testmedia::VideoLoop &loop, double seconds, double warmSeconds = 0,
                 double *measuredCpu = nullptr);

} // namespace benchpictures
