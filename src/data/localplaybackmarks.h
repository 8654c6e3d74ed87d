#pragma once

#include <QtGlobal>

// What the local playback tree tells the groups model about a channel for
// its mark: 2 chosen for local playback, 1 has indexed record files, 0
// neither. The tree installs itself, so the data layer never names it.
class LocalPlaybackMarks
{
public:
    virtual ~LocalPlaybackMarks() = default;
    virtual int localPlaybackMark(qint64 channelId) const = 0;

    // Not owned; null removes it.
    static void install(LocalPlaybackMarks *marks);
    static LocalPlaybackMarks *installed();
};
