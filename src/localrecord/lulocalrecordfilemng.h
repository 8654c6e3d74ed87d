#pragma once

#include "lulocalrecordfileinfo.h"

#include <QObject>
#include <QSet>
#include <QString>

// The save-root rotation of scheduled records: at every tick of the record
// operator the current root is tested against the reserve; a full root
// hands over to the next usable one, and with loop recording the oldest
// recorded day makes room when none is left. The operator is told to
// switch roots, to stop, or to resume through the signals.
//
// Loop recording deletes only what is surely ours and surely finished:
// closed index entries of channels that are not recording, whose files sit
// in a day folder directly under a save root and carry the scheduled-record
// name. Anything planted in a root, and index rows elsewhere, are left.
class LULocalRecordFileMng : public QObject
{
    Q_OBJECT
public:
    static LULocalRecordFileMng *instance();

    // The tick's check; recording holds the IDs of the channels recording.
    void checkSavePaths(bool suspended, const QSet<qint64> &recording);
    // Whether loop recording may delete now (settings and the oldest entry).
    bool overwriteAllowed() const;
    // The first usable root after making room when none is; -1 when none.
    int nextUsableSavePath(const QSet<qint64> &recording);
    // Deletes the deletable files of the oldest day that has any; returns
    // how many files left.
    int deleteOldestDayFiles(const QSet<qint64> &recording);
    // Free megabytes of the volume holding path.
    static qint64 freeSpaceOfPath(const QString &path);
    // The running-info table's resume.
    void resumeIfPossible();

signals:
    void switchLocalRecordFilepath();
    void DirFullSignal(bool resume);
    void doWorkReq();
    // A record file and its entry are gone; the tree drops it in its thread.
    void recordFileDeleted(const LocalRecordFileEntry &entry);

public slots:
    void dirFullNoRecordChanege(bool resume);

private:
    LULocalRecordFileMng() = default;
    void selectNextSavePath(const QSet<qint64> &recording);
    void moveTo(int next);
};
