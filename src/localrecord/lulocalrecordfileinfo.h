#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One scheduled record file: whose channel, where, when it started and the
// span of stream time it holds once closed. The index hands out copies
// only: the record operator, the save-root rotation and the GUI each work
// on their own, and none holds what another thread may change or delete.
struct LocalRecordFileEntry
{
    // The row's ID; -1 while the file has no row.
    qint64 ID = -1;
    qint64 GroupDevId = 0;
    qint64 ChannelId = 0;
    QString filePath;
    QDateTime SaveTime;
    QDateTime StartTime;
    QDateTime EndTime;
    // True once the span is known.
    bool closed = false;
    // The index's name for the entry while it holds it (never reused); 0
    // for an entry it does not hold, or "none" where one is asked for.
    quint64 key = 0;

    friend bool operator==(const LocalRecordFileEntry &a, const LocalRecordFileEntry &b)
    {
        return a.ID == b.ID && a.GroupDevId == b.GroupDevId && a.ChannelId == b.ChannelId &&
               a.filePath == b.filePath && a.SaveTime == b.SaveTime &&
               a.StartTime == b.StartTime && a.EndTime == b.EndTime && a.closed == b.closed &&
               a.key == b.key;
    }
    friend bool operator!=(const LocalRecordFileEntry &a, const LocalRecordFileEntry &b)
    {
        return !(a == b);
    }
};
Q_DECLARE_METATYPE(LocalRecordFileEntry)
