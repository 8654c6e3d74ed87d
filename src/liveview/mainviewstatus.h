#pragma once

#include <QList>
#include <QVariantMap>

// The part of a live-view page's saved status that its grid writes and
// restores: which channel was in which window, the first window of the page
// shown and whether one window was enlarged.
struct StreamStatus
{
    qint64 groupChannelID = -1;
    int videoIndex = 0;
    bool isCurSelected = false;
    bool isSoundOn = false;
};

struct MainviewStatus
{
    int screenBeginIndex = 0;
    bool isScreenEnlarge = false;
    QList<StreamStatus> streams;

    QVariantMap toVariant() const;
    // Reads what a status file holds, keeping only what the grid can use:
    // window indexes within the grid's 128 windows, one channel per window
    // and one window per channel, values of the right type. A first window
    // outside the grid becomes 0; a bad entry is dropped with a debug line.
    static MainviewStatus fromVariant(const QVariantMap &map);
};
