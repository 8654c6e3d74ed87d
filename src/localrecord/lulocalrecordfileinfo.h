#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

// A copy of one index entry, for signals that cross threads: the receiver
// never holds the index's own object, which the other thread may delete.
struct LocalRecordFileEntry
{
    qint64 ID = -1;
    qint64 GroupDevId = 0;
    qint64 ChannelId = 0;
    QString filePath;
    QDateTime SaveTime;
    QDateTime StartTime;
    QDateTime EndTime;
    bool closed = false;
};
Q_DECLARE_METATYPE(LocalRecordFileEntry)

// One scheduled record file: whose channel, where, when it started and
// the span of stream time it holds once closed.
class LULocalRecordFileInfo : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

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

    LocalRecordFileEntry entry() const
    {
        return {ID, GroupDevId, ChannelId, filePath, SaveTime, StartTime, EndTime, closed};
    }
};
