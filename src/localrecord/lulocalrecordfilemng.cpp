#include "lulocalrecordfilemng.h"

#include "core/freediskspace.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "filesearch.h"
#include "lulocalrecordfileinfosmng.h"
#include "lusavepathlist.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// The root of the list whose day folder holds the file, -1 when the file is
// not a scheduled record in a day folder of a root.
int rootOfRecord(const QString &path, const QList<SavePathInfo> &roots)
{
    const QFileInfo file(QDir::fromNativeSeparators(path));
    if (!file.isAbsolute())
        return -1;
    FileSearch::NameFields fields;
    if (!FileSearch::parseName(file.fileName(), &fields) || !fields.scheduled)
        return -1;
    const QString day = QFileInfo(file.absolutePath()).fileName();
    if (day.size() != 8 || !QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid())
        return -1;
    const QString parent = QDir::cleanPath(file.absolutePath() + QStringLiteral("/..")) + '/';
    for (int i = 0; i < roots.size(); ++i) {
        if (QDir::cleanPath(roots[i].path) + '/' == parent)
            return i;
    }
    return -1;
}

// A root deleted while in use is made again; one that became a file, or
// whose folder cannot be made, holds no records and counts as full.
bool rootCanHoldRecords(const QString &root)
{
    const QFileInfo info(root);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink() || !QDir().mkpath(root)) {
        qCDebug(lcRecord).noquote() << "the save root" << root << "is no folder";
        return false;
    }
    return true;
}

void removeSnapshots(const QString &recordPath)
{
    const QString picture = FileSearch::snapshotPathOfRecord(recordPath);
    if (picture.isEmpty())
        return;
    const QString stem = picture.left(picture.lastIndexOf(QLatin1Char('.')) + 1);
    for (const QString &suffix : FileSearch::pictureSuffixes())
        QFile::remove(stem + suffix);
}

} // namespace

LULocalRecordFileMng *LULocalRecordFileMng::instance()
{
    static auto *const s_instance = new LULocalRecordFileMng;
    return s_instance;
}

qint64 LULocalRecordFileMng::freeSpaceOfPath(const QString &path)
{
    return FreeDiskSpace::instance()->freeMegabytes(path);
}

bool LULocalRecordFileMng::overwriteAllowed() const
{
    if (!ConfigItem<bool>(QStringLiteral("localRecord/saveIsCover"), true).value())
        return false;
    if (ConfigItem<bool>(QStringLiteral("localRecord/autoCover"), true).value())
        return true;
    LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
    const LULocalRecordFileInfo *oldest = index ? index->oldestFileInfo() : nullptr;
    if (!oldest)
        return false;
    const int days = ConfigItem<int>(QStringLiteral("localRecord/durationDays"), 30).value();
    return oldest->SaveTime.date().addDays(days) <= LUClock::instance()->now().date();
}

void LULocalRecordFileMng::checkSavePaths(bool suspended, const QSet<qint64> &recording)
{
    LUSavePathList *list = LUSavePathList::instance();
    if (!suspended) {
        selectNextSavePath(recording);
        return;
    }
    // A root that became usable again (freed by hand, or included) lets a
    // suspended operator go on as well as loop recording does.
    if (list->anyUsable()) {
        emit DirFullSignal(true);
    } else if (overwriteAllowed()) {
        selectNextSavePath(recording);
        if (list->anyUsable())
            emit DirFullSignal(true);
    }
}

void LULocalRecordFileMng::moveTo(int next)
{
    LUSavePathList *list = LUSavePathList::instance();
    if (next == -1) {
        qCDebug(lcRecord) << "nextIndex is not valid" << -1;
        return;
    }
    if (next != list->currentSavePathIndex()) {
        qCDebug(lcRecord) << "nextIndex" << next;
        list->setCurrentIndex(next);
        emit switchLocalRecordFilepath();
    }
}

void LULocalRecordFileMng::selectNextSavePath(const QSet<qint64> &recording)
{
    LUSavePathList *list = LUSavePathList::instance();
    const int current = list->currentSavePathIndex();
    if (current == -1) {
        if (!list->anyUsable() && overwriteAllowed())
            moveTo(nextUsableSavePath(recording));
        return;
    }
    const QList<SavePathInfo> roots = list->savePathInfos();
    if (current >= roots.size() || roots[current].flag == SavePathInfo::Excluded)
        return;
    if (rootCanHoldRecords(roots[current].path) &&
        freeSpaceOfPath(roots[current].path) >= LUSavePathList::reserveMegabytes()) {
        list->setFlag(current, SavePathInfo::Usable);
        return;
    }
    list->setFlag(current, SavePathInfo::Full);
    if (!list->anyUsable() && !overwriteAllowed()) {
        emit DirFullSignal(false);
        return;
    }
    moveTo(nextUsableSavePath(recording));
}

int LULocalRecordFileMng::nextUsableSavePath(const QSet<qint64> &recording)
{
    LUSavePathList *list = LUSavePathList::instance();
    if (!list->anyUsable()) {
        deleteOldestDayFiles(recording);
        list->removeEmptyDayFolders();
    }
    const QList<SavePathInfo> roots = list->savePathInfos();
    for (int i = 0; i < roots.size(); ++i) {
        if (roots[i].flag == SavePathInfo::Usable)
            return i;
    }
    return -1;
}

int LULocalRecordFileMng::deleteOldestDayFiles(const QSet<qint64> &recording)
{
    LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
    if (!index)
        return 0;
    LUSavePathList *list = LUSavePathList::instance();
    const QList<SavePathInfo> roots = list->savePathInfos();

    struct Candidate
    {
        LULocalRecordFileInfo *entry;
        int root;
    };
    QList<Candidate> candidates;
    std::optional<QDate> day;
    for (LULocalRecordFileInfo *entry : index->fileInfos()) {
        if (!entry->closed || recording.contains(entry->ChannelId) || !entry->SaveTime.isValid())
            continue;
        const int root = rootOfRecord(entry->filePath, roots);
        if (root < 0)
            continue;
        candidates.append({entry, root});
        const QDate date = entry->SaveTime.date();
        if (!day || date < *day)
            day = date;
    }
    if (!day)
        return 0;

    int deleted = 0;
    QSet<int> freedRoots;
    for (const Candidate &c : std::as_const(candidates)) {
        if (c.entry->SaveTime.date() != *day)
            continue;
        const QString path = QFileInfo(QDir::fromNativeSeparators(c.entry->filePath)).absoluteFilePath();
        if (QFileInfo::exists(path)) {
            if (!QFile::remove(path)) {
                qCDebug(lcRecord).noquote() << "delete file failure" << path;
                continue;
            }
            freedRoots.insert(c.root);
        } else {
            qCDebug(lcRecord).noquote()
                << "record" << c.entry->ChannelId << path << "was gone; its entry leaves";
        }
        removeSnapshots(path);
        const LocalRecordFileEntry copy = c.entry->entry();
        if (index->removeFileInfo(c.entry)) {
            emit recordFileDeleted(copy);
            ++deleted;
        }
    }
    for (int root : std::as_const(freedRoots))
        list->setFlag(root, SavePathInfo::Usable);
    return deleted;
}

void LULocalRecordFileMng::resumeIfPossible()
{
    LUSavePathList *list = LUSavePathList::instance();
    if (list->anyUsable()) {
        emit DirFullSignal(true);
    } else if (overwriteAllowed()) {
        selectNextSavePath({});
        emit DirFullSignal(true);
    }
}

void LULocalRecordFileMng::dirFullNoRecordChanege(bool resume)
{
    if (resume && overwriteAllowed())
        emit doWorkReq();
}
