#pragma once

// Seconds of video in a recorded file, read the way a user's player would:
// ffprobe counts the frames of ".mp4" and ".avi" (25 per second, H.264 only),
// the player library reads the time range of its own ".rf". -1 when the file
// cannot be read.

#include <QList>
#include <QString>

namespace testsupport {

double videoSeconds(const QString &path);

// One video frame of a recorded file: its own time stamp (microseconds of
// the recording device's clock) and whether a player can start at it.
struct VideoFrame
{
    qint64 us = 0;
    bool key = false;
};

// The video frames of a recorded file of any container the player reads, in
// file order; empty when it cannot be read.
QList<VideoFrame> videoFrames(const QString &path);

} // namespace testsupport
