#pragma once

// Seam for the moving test picture of each channel. The media work supplies
// an implementation that encodes a short H.264 loop once per resolution and
// replays it; until then devices have no source and refuse media requests.

#include <QByteArray>

class MediaSource
{
public:
    virtual ~MediaSource() = default;
    // One access unit (Annex B) of the channel's stream and its time stamp.
    virtual bool nextFrame(int channel, int stream, QByteArray *frame, qint64 *timeUs) = 0;
};
