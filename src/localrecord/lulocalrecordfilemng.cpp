/*
 * Picks the save root that scheduled records go to and makes room by deleting old ones.
 * checkSavePaths() leads into selectNextSavePath(), which tests the current root and, if that
 * fails, moves to the first root flagged usable; when none is left and overwriting is allowed, the
 * oldest day of records is deleted first. The flags in LUSavePathList carry the state from one
 * check to the next, and DirFullSignal tells whether recording can go on (true) or must stop
 * (false). The caller passes the channels that are recording, whose files are left alone.
 */
#include "lulocalrecordfilemng.h"

#include "core/freediskspace.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/luclock.h"
#include "filesearch.h"
#include "lulocalrecordfileinfosmng.h"
#include "lusavepathlist.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

// Full is the one reason that deleting records may cure; with no other usable root, the rest end
// recording at once.
enum class RootProblem { None, NotAFolder, Gone, ReadOnly, Full };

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
    // The length is tested on top of the date, so the name must be exactly eight characters and a
    // real day: 20240229 passes, 20240230 does not.
    if (day.size() != 8 || !QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid())
        return -1;
    const QString parent = QDir::cleanPath(file.absolutePath() + QStringLiteral("/..")) + '/';
    for (int i = 0; i < roots.size(); ++i) {
        if (QDir::cleanPath(roots[i].path) + '/' == parent)
            return i;
    }
    return -1;
}

// Why the root cannot hold records now; Usable when it can. A root deleted
// while in use is made again when its parent folder is still there; one
// whose parent went too (an unmounted disk, a removed tree) is not made
// again, so that nothing is written to the disk below it.
RootProblem rootProblem(const QString &root)
{
    // Without its trailing '/': "file/" does not exist where "file" does.
    const QFileInfo info(QDir::cleanPath(root));
    if (info.exists() && !info.isDir())
        return RootProblem::NotAFolder;
    if (!info.exists()) {
        const QString parent = info.absolutePath();
        if (!QFileInfo(parent).isDir())
            return RootProblem::Gone;
        // exists() follows links, so a link to a missing target lands here; no folder is made in
        // its place. For it and for a failed mkpath() the parent decides the reason: read-only, or
        // else gone.
        if (info.isSymLink() || !QDir().mkpath(root))
            return FreeDiskSpace::instance()->readOnly(parent) ? RootProblem::ReadOnly
                                                               : RootProblem::Gone;
    }
    if (FreeDiskSpace::instance()->readOnly(root))
        return RootProblem::ReadOnly;
    // Free space equal to the reserve still passes. A volume whose free space is reported as 0
    // counts as full for any reserve above 0.
    if (LULocalRecordFileMng::freeSpaceOfPath(root) < LUSavePathList::reserveMegabytes())
        return RootProblem::Full;
    return RootProblem::None;
}

const char *problemText(RootProblem problem)
{
    switch (problem) {
    case RootProblem::NotAFolder:
        return "it is a file, not a folder";
    case RootProblem::Gone:
        return "it is gone";
    case RootProblem::ReadOnly:
        return "it cannot be written";
    case RootProblem::Full:
        return "its disk is full";
    case RootProblem::None:
        break;
    }
    return "";
}

int problemTextId(RootProblem problem)
{
    switch (problem) {
    case RootProblem::NotAFolder:
        return 93812;
    case RootProblem::Gone:
        return 93813;
    case RootProblem::ReadOnly:
        return 93814;
    default:
        return 93815;
    }
}

// One line on stderr and one toast per root that stops being usable: the
// toast alone went unseen by whoever reads the client's output.
void tellRootUnusable(const QString &root, RootProblem problem, const QString &next)
{
    if (next.isEmpty())
        std::fprintf(stderr, "ocellus: the record folder %s cannot be used (%s); no record folder "
                             "is left, scheduled recording stops\n",
                     qPrintable(root), problemText(problem));
    else
        std::fprintf(stderr, "ocellus: the record folder %s cannot be used (%s); recording goes "
                             "on in %s\n",
                     qPrintable(root), problemText(problem), qPrintable(next));
    std::fflush(stderr);
    const QString text = next.isEmpty()
                             ? languageText(93811).arg(root, languageText(problemTextId(problem)))
                             : languageText(93810).arg(root, languageText(problemTextId(problem)),
                                                       next);
    // The check runs in the record operator's thread; toasts are shown by
    // the GUI thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [text] { UserPrompt::tell(text); }, Qt::QueuedConnection);
}

void removeSnapshots(const QString &recordPath)
{
    const QString picture = FileSearch::snapshotPathOfRecord(recordPath);
    if (picture.isEmpty())
        return;
    // Cut after the last dot, so that a.jpg becomes "a." and takes each suffix in turn; a picture
    // that is not there makes remove() fail, which is ignored.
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
    const LocalRecordFileEntry oldest = index ? index->oldestFileInfo() : LocalRecordFileEntry{};
    if (oldest.key == 0)
        return false;
    const int days = ConfigItem<int>(QStringLiteral("localRecord/durationDays"), 30).value();
    // Whole days count, not hours: with 30 days, a record saved on 1 March at any hour may be
    // overwritten from 31 March on.
    return oldest.SaveTime.date().addDays(days) <= LUClock::instance()->now().date();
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
        // Asked again because the deletion may have freed nothing; recording resumes here only
        // when a root became usable.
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
    // Deleting may have freed the current root itself; then next equals it and nobody needs to
    // switch. Otherwise the index is set before the signal, so that a slot called directly already
    // reads the new root.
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
    const QString root = roots[current].path;
    const RootProblem problem = rootProblem(root);
    if (problem == RootProblem::None) {
        list->setFlag(current, SavePathInfo::Usable);
        return;
    }
    if (problem != RootProblem::Full)
        qCDebug(lcRecord).noquote() << "the save root" << root << "is unusable:"
                                    << problemText(problem);
    // Told once, when it stops being usable; a full root that loop
    // recording frees again is the rotation's daily work, not news.
    const bool wasUsable = roots[current].flag == SavePathInfo::Usable;
    // Every problem is stored as Full, since the flag only has to keep the root from being chosen;
    // the reason lives on in problem. roots was fetched before this, so wasUsable holds the
    // earlier state.
    list->setFlag(current, SavePathInfo::Full);
    // Deleting does not bring back a root that is gone or read-only, and is not permitted without
    // overwriteAllowed(). Past this point either a root is usable or overwriting is allowed;
    // nextUsableSavePath() relies on that, as it does not ask itself.
    if (!list->anyUsable() && (problem != RootProblem::Full || !overwriteAllowed())) {
        if (wasUsable)
            tellRootUnusable(root, problem, QString());
        emit DirFullSignal(false);
        return;
    }
    const int next = nextUsableSavePath(recording);
    if (wasUsable && next != current)
        tellRootUnusable(root, problem, next >= 0 ? list->savePathInfos().value(next).path
                                                  : QString());
    moveTo(next);
    // Nothing left to record to, even after making room: the records stop
    // with "no usable save root" rather than going on where they cannot.
    if (next == -1 && !list->anyUsable())
        emit DirFullSignal(false);
}

int LULocalRecordFileMng::nextUsableSavePath(const QSet<qint64> &recording)
{
    LUSavePathList *list = LUSavePathList::instance();
    if (!list->anyUsable()) {
        deleteOldestDayFiles(recording);
        list->removeEmptyDayFolders();
    }
    // Fetched after the deletion, which may have set flags back to Usable. The first usable root
    // in list order wins.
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
        LocalRecordFileEntry entry;
        int root;
    };
    QList<Candidate> candidates;
    std::optional<QDate> day;
    // Skips entries still open and every file of a channel in recording, closed ones included.
    // What is left fixes the oldest day over all roots: with records of 3 and 5 March, only those
    // of 3 March go in this call.
    for (const LocalRecordFileEntry &entry : index->fileInfos()) {
        if (!entry.closed || recording.contains(entry.ChannelId) || !entry.SaveTime.isValid())
            continue;
        const int root = rootOfRecord(entry.filePath, roots);
        if (root < 0)
            continue;
        candidates.append({entry, root});
        const QDate date = entry.SaveTime.date();
        if (!day || date < *day)
            day = date;
    }
    if (!day)
        return 0;

    int deleted = 0;
    QSet<int> freedRoots;
    for (const Candidate &c : std::as_const(candidates)) {
        if (c.entry.SaveTime.date() != *day)
            continue;
        const QString path = QFileInfo(QDir::fromNativeSeparators(c.entry.filePath)).absoluteFilePath();
        if (QFileInfo::exists(path)) {
            // A file that cannot be deleted keeps its entry, so a later call can try again.
            if (!QFile::remove(path)) {
                qCDebug(lcRecord).noquote() << "delete file failure" << path;
                continue;
            }
            freedRoots.insert(c.root);
        } else {
            qCDebug(lcRecord).noquote()
                << "record" << c.entry.ChannelId << path << "was gone; its entry leaves";
        }
        removeSnapshots(path);
        // The entry goes after the file: if its row cannot be removed, the entry stays, and a
        // later call finds the file missing and tries the index again. The signal goes out only
        // when this call took the entry out, so not twice when two threads compete.
        if (index->removeFileInfo(c.entry)) {
            emit recordFileDeleted(c.entry);
            ++deleted;
        }
    }
    // Set without measuring the space; once such a root is current, the next selectNextSavePath()
    // runs rootProblem() on it and marks it Full again if too little was freed.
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
        // The empty set spares no channel, so closed records of any channel may be deleted; open
        // entries still stay.
        selectNextSavePath({});
        emit DirFullSignal(true);
    }
}

// A false argument does nothing; a true one asks for work only if overwriting is allowed at this
// moment, read anew from the settings and, where age matters, the index.
void LULocalRecordFileMng::dirFullNoRecordChanege(bool resume)
{
    if (resume && overwriteAllowed())
        emit doWorkReq();
}
