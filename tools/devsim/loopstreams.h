#pragma once

// The streams of the test media source: live streams that replay a channel's
// picture loop on a timeline that runs from the source's start, and reads of
// recordings that replay the same loop with the recorded times.

#include "mediasource.h"
#include "testmedia/testmedia.h"

#include <functional>
#include <memory>

// What streams share with their source; they keep it alive.
struct MediaContext
{
    std::shared_ptr<const DeviceClock> clock;
    std::shared_ptr<MediaFaults> faults;
    std::function<qint64()> monotonicUs;
};

namespace loopmedia {

inline constexpr int Fps = 25;
inline constexpr qint64 FrameUs = 1000000 / Fps;
inline constexpr int Gop = 25;

// Bytes of frames [0, count) of the loop replayed from its first frame.
qint64 replayBytes(const testmedia::VideoLoop &loop, qint64 count);

// Live: the channel's camera has been running since epochUs (monotonic);
// the stream starts at the latest key frame.
std::unique_ptr<MediaStream> openLive(std::shared_ptr<const MediaContext> context,
                                      std::shared_ptr<const testmedia::VideoLoop> loop,
                                      int channel, qint64 epochUs);

// A stretch of one record: frames [first, end) of a record that starts at
// startUs (frame k at startUs + k * FrameUs). first is a key frame.
struct Piece
{
    qint64 startUs = 0;
    qint64 first = 0;
    qint64 end = 0;
};

// Recorded frames of the pieces, in order, gaps skipped.
std::unique_ptr<RecordStream> openRecorded(std::shared_ptr<const MediaContext> context,
                                           std::shared_ptr<const testmedia::VideoLoop> loop,
                                           int channel, QList<Piece> pieces, RecordPace pace);

// The first frame to play for a time inside a record of the given frame
// count: the key frame at or before it.
qint64 keyFrameAtOrBefore(qint64 recordStartUs, qint64 timeUs);

} // namespace loopmedia
