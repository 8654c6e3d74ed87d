#pragma once

#include "core/devicetime.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

class LUGroupChannel;
class LUGroupDevice;

// Folders and names of every file the client writes for a channel
// (captures, clips, downloads, scheduled records) and the searches that
// find them again by those names. The names are the only index of most of
// these files, so their grammar is a file format shared by writers and
// readers:
//   general:   <device>_CH<n>_<kind>_<group device ID>_<channel ID>_<time>
//   scheduled: CH<n>-<kind>_<group device ID>_<channel ID>_<time>
//   player capture: <played file's prefix>_512_<IDs>_<time>
// with <time> "yyyyMMddhhmmss" and "_001" ... "_999" for further names in
// the same second, in day folders "yyyyMMdd". Static operations only; safe
// from any thread.
class FileSearch : public QObject
{
    Q_OBJECT
public:
    // Bit 0 of a kind is the medium (1 video, 0 picture); the others name
    // the writer.
    enum Kind {
        LiveCapture = 0x2,
        LiveRecord = 0x5,
        PlaybackCapture = 0x8,
        PlaybackClip = 0x11,
        AlarmRecord = 0x81,
        DownloadRecord = 0x101,
        PlayerCapture = 0x200,
        SwitchedRecord = 0x401,
        LocalPlaybackCapture = 0x2000,
        LocalPlaybackClip = 0x4001,
        ScheduledRecord = 0x20001,
        AlarmCapture = 0x40000,
    };
    // Longest path the player library takes (a 260-byte field with its
    // terminating zero) and longest file name of the file systems.
    static constexpr int MaxPathBytes = 259;
    static constexpr int MaxNameBytes = 255;

    // The time field of a name; see the counter in filesearch.cpp.
    static QString makeTimeFileName(const QDateTime &time);

    // Picture (medium 0) or video (medium 1) folder plus the day, created.
    static QString dayFolder(const QDateTime &time, int medium);
    // The current record save path plus the day, created.
    static QString recordDayFolder(const QDateTime &time);

    static QString fileBasePath(const QDateTime &time, LUGroupChannel *channel, int kind);
    static QString fileBasePathNow(LUGroupChannel *channel, int kind);
    static QString capturePath(const QDateTime &time, LUGroupChannel *channel, int kind);
    static QString capturePathNow(LUGroupChannel *channel, int kind);
    static QString recordFilePath(const QDateTime &time, LUGroupChannel *channel, int kind);
    static QString recordFilePathNow(LUGroupChannel *channel, int kind);
    static QString localRecordBasePath(const QDateTime &time, LUGroupChannel *channel, int kind);
    static QString localRecordFilePath(const QDateTime &time, LUGroupChannel *channel, int kind);
    static QString localRecordSnapshotPath(const QDateTime &time, LUGroupChannel *channel,
                                           int kind);
    // A capture taken while the file at playedFile plays.
    static QString capturePathForFile(const QString &playedFile);

    static QString snapshotPathOfRecord(const QString &recordPath);
    // The existing picture of a record file, made by the player when create
    // is true and none exists; empty when there is none.
    static QString findSnapshotOfRecord(const QString &recordPath, bool create);
    static QString createSnapshotOfRecord(const QString &recordPath);

    // 1 for a video file, 0 for a picture or a name off the grammar.
    static int isVideoFile(const QString &path);
    // The tooltip of a file: kind, time, folder and name.
    static QString describeFile(const QString &path);

    // Appends the files under roots/<day> from start to end (end null: now)
    // of the group device and channel (null: any) whose kind shares a bit
    // above bit 0 with kindMask (0: any kind).
    static void searchFilesByKind(QStringList &out, LUGroupDevice *groupDevice,
                                  LUGroupChannel *channel, int kindMask, const QStringList &roots,
                                  const QDateTime &start, const QDateTime &end,
                                  const QStringList &nameFilters);
    // Appends the files from start to end whose group device or channel is
    // no longer in the group tree.
    static void searchFiles(QStringList &out, const QStringList &roots, const QDateTime &start,
                            const QDateTime &end, const QStringList &nameFilters);
    static void searchDayFolderByKind(QStringList &out, const QString &dayFolder,
                                      LUGroupDevice *groupDevice, LUGroupChannel *channel,
                                      int kindMask, const QTime &from, const QTime &to,
                                      const QStringList &nameFilters);
    static void searchDayFolder(QStringList &out, const QString &dayFolder, const QDateTime &start,
                                const QDateTime &end, const QSet<qint64> &groupDeviceIds,
                                const QSet<qint64> &channelIds, const QStringList &nameFilters);

    // Suffixes without the dot, in the order the pages offer them.
    static QStringList pictureSuffixes();
    static QStringList videoSuffixes();
    static QStringList logSuffixes();

    // The fields of a name; false when it is off the grammar.
    struct NameFields
    {
        QString prefix; // "<device>_CH<n>", or "CH<n>" of a scheduled record
        bool scheduled = false;
        int kind = 0;
        qint64 groupDeviceId = 0;
        qint64 channelId = 0;
        QString time; // the 14 characters "yyyyMMddhhmmss"
    };
    static bool parseName(const QString &fileName, NameFields *fields);

private:
    FileSearch() = default;
};

// Zero-fills size bytes of buffer and copies at most size - 1 bytes of the
// UTF-8 text, never half a character. A null buffer or an empty text
// leaves the buffer as it is.
void copyStringToBuffer(char *buffer, const QString &text, int size);
