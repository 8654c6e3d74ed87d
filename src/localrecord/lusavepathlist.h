#pragma once

#include "core/freediskspace.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// One root under which scheduled records are written.
struct SavePathInfo
{
    enum Flag { Full = 0, Usable = 1, Excluded = 2 };

    QString path; // absolute, ending in '/'
    int flag = Usable;
    qint64 total = 0;  // MB of the volume
    qint64 usable = 0; // free MB above the reserve, 0 when at or below it
};

// The roots of scheduled local records, their flags (usable, full, excluded
// by the user) and the current one, stored in the user's settings file
// under "LocalRecordSaveMng". The GUI thread and the record operator's
// thread both read and change it, so every member runs under one lock;
// the signal is emitted after the lock is released.
class LUSavePathList : public QObject
{
    Q_OBJECT
public:
    // The process-wide list; made in the GUI thread after login.
    static LUSavePathList *instance();

    // Builds the list from the settings file and the volumes at once.
    explicit LUSavePathList(QObject *parent = nullptr);

    // Builds the list on first use, else refreshes sizes and full flags.
    void refreshSavePaths();
    // Writes the list and the current index to the settings file.
    void saveSavePaths();

    // The current index; when none is chosen the first usable entry
    // becomes current. -1 when there is none.
    int currentSavePathIndex();
    // The current root, empty when there is none.
    QString currentSavePath();
    bool allSavePathsFull() const;
    // The person includes (check state 2) or excludes a root.
    void setSavePathChecked(int index, int checkState);

    QList<SavePathInfo> savePathInfos() const;
    // Puts a new folder in place of a root that is not the current one. The
    // folder is made when missing and must be writable, else the person is
    // told and nothing changes. Stored as an absolute path.
    bool replaceRoot(int index, const QString &folder);
    // The rotation's changes: a root's flag (an excluded root keeps its
    // exclusion unless flag is Excluded) and the current root.
    void setFlag(int index, int flag);
    void setCurrentIndex(int index);
    bool anyUsable() const { return !allSavePathsFull(); }
    // Removes the empty day folders ("yyyyMMdd") under every root; other
    // folders are not the list's to touch.
    void removeEmptyDayFolders() const;

    // Megabytes every volume keeps free ("localRecord/reserveMB").
    static qint64 reserveMegabytes();
    // The roots used when none is stored: the data folder's, then one on
    // each other writable volume that a block device backs.
    static QStringList defaultRoots(const QString &dataFolder,
                                    const QList<FreeDiskSpace::Volume> &volumes);

signals:
    // The current root was dropped or must be chosen again.
    void curSavePathChangeReq();

private:
    struct StoredRoot
    {
        QString path;
        QVariant flag;
    };

    void build();
    QList<StoredRoot> readStoredRoots() const;
    bool makeRoot(const QString &path, bool quiet) const;
    void updateSizes(SavePathInfo &info) const;

    mutable QMutex m_lock;
    bool m_built = false;
    QList<SavePathInfo> m_infos;
    int m_current = -1;
    // Stored roots that could not be used in this run; written back so that
    // a volume that is missing today keeps its place.
    QList<StoredRoot> m_keptAside;
};
