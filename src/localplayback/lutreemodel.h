#pragma once

#include <QObject>

// The tree of local record files of the local playback page. So far only
// what the local settings use: whether the page is open, and the rebuild of
// the channel marks after the video folder changed.
class LUTreeModel : public QObject
{
    Q_OBJECT
public:
    // The one model, created on first use.
    static LUTreeModel *instance();

    // True while the local playback page exists.
    bool localPlaybackOpen = false;

public slots:
    // Rebuilds the list of channels that hold indexed record files. No record
    // file index exists yet, so there are no marks to rebuild.
    void recordVideoFilePathChange();

private:
    LUTreeModel() = default;
};
