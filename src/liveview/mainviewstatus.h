#pragma once

#include <QList>
#include <QVariantMap>

// A live-view page's saved status: its layout and sequence switching, and
// what its grid writes and restores: which channel was in which window, the
// first window of the page shown and whether one window was enlarged.
struct StreamStatus
{
    qint64 groupChannelID = -1;
    int videoIndex = 0;
    bool isCurSelected = false;
    bool isSoundOn = false;
};

struct MainviewStatus
{
    static constexpr int LayoutCount = 18;
    static constexpr int SwitchIntervals = 5;

    int screenIndex = 1; // catalogue layout, 0 to LayoutCount - 1
    int autoSwitchInterval = 1; // 1 to SwitchIntervals
    bool autoSwitchIndependent = true;
    bool autoSwitchIsOn = false;
    int screenBeginIndex = 0;
    bool isScreenEnlarge = false;
    QList<StreamStatus> streams;

    QVariantMap toVariant() const;
    // Reads what a status file holds, keeping only what the grid can use:
    // window indexes within the grid's 128 windows, one channel per window
    // and one window per channel, values of the right type. A first window
    // outside the grid becomes 0, a layout outside the catalogue 1, an
    // interval outside 1 to 5 becomes 1; a bad entry is dropped with a debug
    // line.
    static MainviewStatus fromVariant(const QVariantMap &map);
};
