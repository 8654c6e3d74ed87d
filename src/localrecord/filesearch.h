#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class LUGroupChannel;

// Folders and names of the files the client writes for a channel. The names
// are the only index of most of these files, so their grammar is a file
// format shared by writers and readers:
//   general: <device>_CH<n>_<kind>_<group device ID>_<channel ID>_<time>
// with <time> "yyyyMMddhhmmss" and "_001" ... "_999" for further names in
// the same second, in day folders "yyyyMMdd". Static operations only; safe
// from any thread.
//
// Only the naming the live view needs is here so far; the searches and the
// scheduled-record names come with the file management.
class FileSearch : public QObject
{
    Q_OBJECT
public:
    // Bit 0 of a kind is the medium (1 video, 0 picture); the others name
    // the writer.
    enum Kind {
        LiveCapture = 0x2,
        LiveRecord = 0x5,
    };
    // Longest path the player library takes (a 260-byte field with its
    // terminating zero).
    static constexpr int MaxPathBytes = 259;

    // The time field of a name; see the counter in filesearch.cpp.
    static QString makeTimeFileName(const QDateTime &time);

    // Picture (medium 0) or video (medium 1) folder plus the day, created.
    static QString dayFolder(const QDateTime &time, int medium);

    static QString fileBasePath(const QDateTime &time, LUGroupChannel *channel, int kind);
    static QString fileBasePathNow(LUGroupChannel *channel, int kind);
    static QString capturePath(const QDateTime &time, LUGroupChannel *channel, int kind);
    static QString capturePathNow(LUGroupChannel *channel, int kind);
    static QString recordFilePath(const QDateTime &time, LUGroupChannel *channel, int kind);
    static QString recordFilePathNow(LUGroupChannel *channel, int kind);

    static QString snapshotPathOfRecord(const QString &recordPath);

private:
    FileSearch() = default;
};

// Microseconds since 1970 of a device's wall clock, rounded to the second,
// as a UTC date-time; and back.
QDateTime dateTimeFromMicroseconds(quint64 us);
quint64 dateTimeToMicroseconds(const QDateTime &time);

// Zero-fills size bytes of buffer and copies at most size - 1 bytes of the
// UTF-8 text, never half a character. A null buffer or an empty text
// leaves the buffer as it is.
void copyStringToBuffer(char *buffer, const QString &text, int size);
