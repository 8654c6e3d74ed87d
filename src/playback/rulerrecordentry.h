#pragma once

#include "dodiv/dodiv.h"

#include <QList>
#include <QtGlobal>

// Where a record of a playback window's day stands in the download dialog.
// The value lives in the window's record list, so it outlives the dialog.
enum DownloadStatus : qint32 {
    DownloadNotChosen = 0,
    DownloadPending = 1,
    DownloadRunning = 2,
    DownloadDone = 3,
};

// One record of a playback window's day as the time ruler keeps it: the
// search item as the device sent it, its colour on the ruler and its
// download status.
struct RulerRecordEntry
{
    quint32 colour = 0; // ARGB
    qint32 downloadStatus = DownloadNotChosen;
    DODivRecordItem item{};
    quint32 reserved = 0;
};

using RulerRecordList = QList<RulerRecordEntry>;
