#pragma once

#include "playback/playbacktypes.h"

#include <QList>
#include <QtGlobal>

// Where a record of a playback window's day stands in the download dialog.
// The value lives in the window's record list (RulerRecordEntry), so it
// outlives the dialog.
enum DownloadStatus : qint32 {
    DownloadNotChosen = 0,
    DownloadPending = 1,
    DownloadRunning = 2,
    DownloadDone = 3,
};

using RulerRecordList = QList<RulerRecordEntry>;
