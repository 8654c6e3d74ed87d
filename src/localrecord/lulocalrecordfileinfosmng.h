#pragma once

#include "core/serviceslot.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>

#include <map>
#include <set>
#include <utility>

#include "lulocalrecordfileinfo.h"

class LUGroupChannel;

// The index of scheduled record files, in the database and in memory in
// creation order. The record operator creates and closes entries on its
// thread, the save-path rotation removes them on its own, the file tree
// reads them on the GUI thread: one lock guards the entries, and every
// entry leaves the index as a copy, so that no caller ever holds one that
// another thread changes or removes. Close, remove and the oldest entry are
// found through side indexes, as the list of a long loop recording holds
// tens of thousands of files.
class LULocalRecordFileInfosMng : public QObject
{
    Q_OBJECT
public:
    // Loads the index: vanished files leave it, files left open by an
    // earlier run are closed with the span read from the file.
    explicit LULocalRecordFileInfosMng(QObject *parent = nullptr);
    ~LULocalRecordFileInfosMng() override;

    // The entries in creation order.
    QList<LocalRecordFileEntry> fileInfos() const;
    int count() const;

    // A new open entry for the file just started; kept in memory (ID -1)
    // even when its row was refused, so saveAll can store it later. Key 0
    // without a channel.
    LocalRecordFileEntry createFileInfo(LUGroupChannel *channel, const QString &path);
    // Takes in a new entry (its key is given here); false when its row was
    // refused, the entry is kept all the same.
    bool addFileInfo(const LocalRecordFileEntry &entry);
    // Closes the channel's newest open entry with the stream span of its
    // file (microseconds of the device's wall clock); the closed entry, key
    // 0 and an empty path when the channel had none open.
    LocalRecordFileEntry closeFileInfo(LUGroupChannel *channel, quint64 startUs, quint64 endUs);
    // The channel's newest open entry; key 0 when none.
    LocalRecordFileEntry openFileInfo(const LUGroupChannel *channel) const;
    // Deletes the row and the entry of that key; false (nothing changed)
    // when the row stays or the index no longer holds the entry.
    bool removeFileInfo(const LocalRecordFileEntry &entry);
    // The entry started first; key 0 when there is none.
    LocalRecordFileEntry oldestFileInfo() const;
    // Rewrites the table from memory in one transaction: every entry whose
    // file is not known to be gone gets a new row. On failure the old rows
    // and IDs stay.
    bool saveAll();

    // The stream span of a record file, read by the player; false when the
    // file holds no frame it can read. A growing file gives what it holds.
    static bool spanOfFile(const QString &path, qint64 *startUs, qint64 *endUs);

public slots:
    void saveFileInfs() { saveAll(); }

private:
    void load();
    // Gives the entry its key and takes it in (under m_lock).
    quint64 append(LocalRecordFileEntry entry);
    void forget(quint64 key);
    static bool closeFromFile(LocalRecordFileEntry *entry);
    // An ".avi" left open by a run that ended while writing it is written
    // anew with its index and duration; what cannot be repaired is said on
    // stderr.
    static void repairTornRecord(const QString &path);
    static bool isGone(const LocalRecordFileEntry &entry);

    mutable QMutex m_lock;
    quint64 m_nextKey = 1;
    std::map<quint64, LocalRecordFileEntry> m_byKey;
    // Keys of the open entries per channel ID, oldest first.
    QHash<qint64, QList<quint64>> m_open;
    // (SaveTime, key) of the entries with a valid SaveTime.
    std::set<std::pair<QDateTime, quint64>> m_bySaveTime;
};

namespace Service {
inline LULocalRecordFileInfosMng *getLocalRecordFileInfosMng()
{
    return ServiceSlot<LULocalRecordFileInfosMng>::instance;
}
} // namespace Service
