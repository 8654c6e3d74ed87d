#pragma once

// Seconds of video in a recorded file, read the way a user's player would:
// ffprobe counts the frames of ".mp4" and ".avi" (25 per second, H.264 only),
// the player library reads the time range of its own ".rf". -1 when the file
// cannot be read.

#include <QString>

namespace testsupport {

double videoSeconds(const QString &path);

} // namespace testsupport
