/*
 * Keeps the folders that scheduled records are written to, with their sizes, a flag for each and
 * the index of the current one. The first refreshSavePaths(), run by the constructor, builds the
 * list from the settings, or from the data folder and the volumes when nothing is stored; later
 * calls renew sizes and mark full roots. Stored roots that cannot be used now are held apart and
 * written back by saveSavePaths(). Members that touch the list take m_lock, which is not
 * recursive, so none may call another while holding it; build() and the private helpers do not
 * lock and can run under it.
 */
#include "lusavepathlist.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "core/userprompt.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>

#include <algorithm>
#include <cstdio>

namespace {

const QString Group = QStringLiteral("LocalRecordSaveMng");
const QString PathKey = QStringLiteral("Filepath");
const QString FlagKey = QStringLiteral("flag");
const QString CurrentKey = QStringLiteral("LocalRecordSaveMng/curSavePathInfoIndex");
const QString FolderName = QStringLiteral("localRecordFile/");

// The slash keeps prefix tests to whole folder names: /home/ does not match /home2/.
QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Volumes whose files vanish at shutdown, live in memory, are images of
// something else or sit on another machine are no place for records.
bool isRecordVolume(const FreeDiskSpace::Volume &volume)
{
    // Some of these types do sit on a /dev/ device, such as squashfs on a loop device or iso9660
    // on an optical drive, so the device test below does not catch them.
    static const QList<QByteArray> refused = {
        "tmpfs",      "ramfs", "devtmpfs", "overlay", "squashfs",  "iso9660",
        "udf",        "nfs",   "nfs4",     "cifs",    "smb3",      "smbfs",
        "fuse.sshfs", "9p",    "afs",      "ceph",    "glusterfs", "davfs"};
    return !volume.readOnly && volume.device.startsWith("/dev/") &&
           !refused.contains(volume.fileSystemType.toLower());
}

// The volume holding path: the one with the longest root that contains it.
QString rootOfPath(const QString &path, const QList<FreeDiskSpace::Volume> &volumes)
{
    // With volumes at / and /home the path /home/u/data gives /home/, as the longer root wins. No
    // containing volume gives an empty string, which equals no root, since each root ends in a
    // slash.
    QString best;
    const QString inside = withSlash(QDir::cleanPath(path));
    for (const FreeDiskSpace::Volume &volume : volumes) {
        const QString root = withSlash(volume.rootPath);
        if (inside.startsWith(root) && root.size() > best.size())
            best = root;
    }
    return best;
}

void tellFolderRefused(const QString &folder)
{
    std::fprintf(stderr, "ocellus: the record folder %s cannot be made or is not a folder\n",
                 qPrintable(folder));
    std::fflush(stderr);
    UserPrompt::tell(languageText(535) + folder + languageText(536));
}

} // namespace

LUSavePathList *LUSavePathList::instance()
{
    static auto *const s_instance = new LUSavePathList;
    return s_instance;
}

LUSavePathList::LUSavePathList(QObject *parent) : QObject(parent)
{
    refreshSavePaths();
}

// A negative setting counts as 0, so usable space can never come out larger than the free space.
qint64 LUSavePathList::reserveMegabytes()
{
    const ConfigItem<int> reserve(QStringLiteral("localRecord/reserveMB"), 3000);
    return std::max(0, reserve.value());
}

// The data folder's root comes first, and build() relies on that. The volume holding the data
// folder is passed over, so that it does not get a second root.
QStringList LUSavePathList::defaultRoots(const QString &dataFolder,
                                         const QList<FreeDiskSpace::Volume> &volumes)
{
    QStringList roots{withSlash(QDir::cleanPath(dataFolder)) + FolderName};
    const QString dataRoot = rootOfPath(dataFolder, volumes);
    for (const FreeDiskSpace::Volume &volume : volumes) {
        const QString root = withSlash(volume.rootPath);
        if (root == dataRoot || !isRecordVolume(volume))
            continue;
        const QString folder = root + FolderName;
        if (!roots.contains(folder))
            roots.append(folder);
    }
    return roots;
}

void LUSavePathList::refreshSavePaths()
{
    QMutexLocker locker(&m_lock);
    if (!m_built) {
        build();
        m_built = true;
        return;
    }
    // A volume that gives no answer keeps its last sizes and flag. With a reserve of 3000, 5000 MB
    // free gives 2000 usable; 3000 free gives 0 and the flag Full, unless the root is excluded.
    // Regained space raises usable but does not turn Full back into Usable; setFlag() or
    // setSavePathChecked() can do that.
    const qint64 reserve = reserveMegabytes();
    for (SavePathInfo &info : m_infos) {
        qint64 total = 0;
        qint64 free = 0;
        if (!FreeDiskSpace::instance()->spaceMegabytes(info.path, &total, &free))
            continue;
        info.total = total;
        if (free > reserve) {
            info.usable = free - reserve;
        } else {
            info.usable = 0;
            if (info.flag != SavePathInfo::Excluded)
                info.flag = SavePathInfo::Full;
        }
    }
}

QList<LUSavePathList::StoredRoot> LUSavePathList::readStoredRoots() const
{
    // The elements are read by what the file holds, not by its size key: a
    // damaged size must neither hide stored roots nor make us count to 2^31.
    QSettings *settings = appSettings();
    settings->beginGroup(Group);
    const QVariant sizeValue = settings->value(QStringLiteral("size"));
    QList<int> numbers;
    for (const QString &child : settings->childGroups()) {
        bool ok = false;
        const int n = child.toInt(&ok);
        // QSettings numbers array elements from 1, so 0 and names that are no number are not
        // elements.
        if (ok && n > 0)
            numbers.append(n);
        else
            qCDebug(lcRecord).noquote() << "save path list: skipped the element" << child;
    }
    // The names come as text, where 10 sorts before 2. The order by number gives the positions
    // that the saved current index counts in: elements 1, 2 and 10 are positions 0, 1 and 2.
    std::sort(numbers.begin(), numbers.end());
    QList<StoredRoot> stored;
    for (int n : std::as_const(numbers)) {
        settings->beginGroup(QString::number(n));
        stored.append({settings->value(PathKey).toString(), settings->value(FlagKey)});
        settings->endGroup();
    }
    settings->endGroup();
    if (sizeValue.isValid() && sizeValue.toLongLong() != stored.size())
        qCDebug(lcRecord).noquote() << "save path list: size" << sizeValue.toString() << "but"
                                    << stored.size() << "elements";
    return stored;
}

// True when the folder is there afterwards, whether it was present or is made now with its
// parents. A plain file at that path is refused. With quiet set the failure goes to the debug log
// alone.
bool LUSavePathList::makeRoot(const QString &path, bool quiet) const
{
    const QFileInfo info(path);
    if ((info.exists() && !info.isDir()) || !QDir().mkpath(path)) {
        qCDebug(lcRecord).noquote() << "save path list: cannot make" << path;
        if (!quiet)
            tellFolderRefused(path);
        return false;
    }
    return true;
}

// Leaves the flag alone, so a new default root stays Usable even with no room above the reserve.
// Without an answer from the volume the sizes stay as they were, 0 for a fresh entry.
void LUSavePathList::updateSizes(SavePathInfo &info) const
{
    qint64 total = 0;
    qint64 free = 0;
    if (!FreeDiskSpace::instance()->spaceMegabytes(info.path, &total, &free))
        return;
    const qint64 reserve = reserveMegabytes();
    info.total = total;
    info.usable = free > reserve ? free - reserve : 0;
}

// Runs under the lock that refreshSavePaths() holds. Every stored root ends in either m_infos or
// m_keptAside, so a later save loses none of them.
void LUSavePathList::build()
{
    m_infos.clear();
    m_keptAside.clear();
    m_current = -1;

    const QList<StoredRoot> stored = readStoredRoots();
    QList<int> listPosition; // per stored element, its entry or -1
    for (const StoredRoot &root : stored) {
        // Replaced further down once the root is in the list. Three stored roots with the second
        // unusable give {0, -1, 1}: a saved current index of 2 then means entry 1, and a saved 1
        // means no current root.
        listPosition.append(-1);
        bool flagOk = false;
        const int flag = root.flag.toInt(&flagOk);
        if (root.path.isEmpty() || QDir::isRelativePath(root.path)) {
            qCDebug(lcRecord).noquote() << "save path list: skipped the relative path" << root.path;
            m_keptAside.append(root);
            continue;
        }
        // A root whose parent is gone too lies on a disk not mounted today:
        // making it would write onto the disk below the mount point.
        const QFileInfo folder(QDir::cleanPath(root.path));
        // cleanPath() has dropped a trailing slash, with which absolutePath() would give the
        // folder itself and not its parent.
        if (!folder.exists() && !QFileInfo(folder.absolutePath()).isDir()) {
            qCDebug(lcRecord).noquote() << "save path list: the parent of" << root.path << "is gone";
            tellFolderRefused(root.path);
            m_keptAside.append(root);
            continue;
        }
        if (!makeRoot(root.path, false)) {
            m_keptAside.append(root);
            continue;
        }
        SavePathInfo info;
        info.path = withSlash(QDir::cleanPath(root.path));
        // A number outside the three flags, or text that is no number, leaves the default Usable.
        if (flagOk && flag >= SavePathInfo::Full && flag <= SavePathInfo::Excluded)
            info.flag = flag;
        else
            qCDebug(lcRecord).noquote() << "save path list: flag" << root.flag.toString() << "of"
                                        << root.path << "read as usable";
        updateSizes(info);
        // Taken before the append, while the size still is the index the new entry will get.
        listPosition.last() = int(m_infos.size());
        m_infos.append(info);
    }

    // Roots the person configured, even when none of them can be used
    // today, are the only places to record to: recording into a default
    // folder nobody chose would fill a disk behind his back.
    if (!stored.isEmpty()) {
        if (m_infos.isEmpty()) {
            std::fprintf(stderr, "ocellus: none of the %d configured record folders can be used; "
                                 "scheduled recording waits for one\n",
                         int(stored.size()));
            std::fflush(stderr);
            // m_infos stays empty, so currentSavePathIndex() gives -1 and allSavePathsFull() gives
            // true.
            return;
        }
        bool ok = false;
        // -1 stands both for a missing key and for a saved "no current root", so it is not logged
        // as an error.
        const int index = appSettings()->value(CurrentKey, -1).toInt(&ok);
        if (ok && index >= 0 && index < listPosition.size())
            m_current = listPosition[index];
        else if (index != -1)
            qCDebug(lcRecord).noquote()
                << "save path list: current index" << appSettings()->value(CurrentKey).toString()
                << "is off the list";
        return;
    }

    // Nothing is stored: the default roots, all usable at first
    // whatever their space, as the person has not chosen yet.
    const QStringList roots =
        defaultRoots(Service::getSettings()->dataFolder(), FreeDiskSpace::instance()->volumes());
    for (const QString &folder : roots) {
        // Folders on other volumes are made by the first record there, so
        // that merely starting leaves nothing on a disk never recorded to.
        const QFileInfo volumeRoot(folder.left(folder.size() - FolderName.size()));
        // The data folder's root is made at once, with no prompt on failure. For the others the
        // volume's own root is tested, such as /media/d/ for /media/d/localRecordFile/.
        const bool usable = folder == roots.first() ? makeRoot(folder, true)
                                                    : volumeRoot.isDir() && volumeRoot.isWritable();
        if (!usable)
            continue;
        SavePathInfo info;
        info.path = folder;
        updateSizes(info);
        m_infos.append(info);
    }
}

void LUSavePathList::saveSavePaths()
{
    QMutexLocker locker(&m_lock);
    QSettings *settings = appSettings();
    // Without this a shorter list would leave old elements behind, and readStoredRoots() would
    // find them, as it does not go by the size key. CurrentKey lies in the same group, so it has
    // to be written afterwards.
    settings->remove(Group);
    settings->beginWriteArray(Group, int(m_infos.size() + m_keptAside.size()));
    int i = 0;
    // The entries in use go first, so that stored position and index in m_infos agree and
    // m_current can be saved as it is. The roots kept aside follow with path and flag unchanged.
    for (const SavePathInfo &info : std::as_const(m_infos)) {
        settings->setArrayIndex(i++);
        settings->setValue(PathKey, info.path);
        settings->setValue(FlagKey, info.flag);
    }
    for (const StoredRoot &root : std::as_const(m_keptAside)) {
        settings->setArrayIndex(i++);
        settings->setValue(PathKey, root.path);
        settings->setValue(FlagKey, root.flag);
    }
    settings->endArray();
    settings->setValue(CurrentKey, m_current);
    settings->sync();
}

// An index that is on the list is kept whatever its flag, so a root marked Full stays current
// until m_current is changed elsewhere. With no current root and the flags Full, Excluded, Usable
// the answer is 2, and it is remembered.
int LUSavePathList::currentSavePathIndex()
{
    QMutexLocker locker(&m_lock);
    if (m_current < 0 || m_current >= m_infos.size()) {
        m_current = -1;
        for (int i = 0; i < m_infos.size(); ++i) {
            if (m_infos[i].flag == SavePathInfo::Usable) {
                m_current = i;
                break;
            }
        }
    }
    return m_current;
}

QString LUSavePathList::currentSavePath()
{
    // Asked before locking, as the call takes the same lock; the index is then checked again under
    // this one.
    const int index = currentSavePathIndex();
    QMutexLocker locker(&m_lock);
    return index >= 0 && index < m_infos.size() ? m_infos[index].path : QString();
}

// Excluded roots do not count as room, and an empty list gives true.
bool LUSavePathList::allSavePathsFull() const
{
    QMutexLocker locker(&m_lock);
    return std::none_of(m_infos.cbegin(), m_infos.cend(),
                        [](const SavePathInfo &info) { return info.flag == SavePathInfo::Usable; });
}

bool LUSavePathList::replaceRoot(int index, const QString &folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    {
        // This early test spares making a folder in vain. The lock is let go while the disk and
        // the person are dealt with, so the test is made once more before the entry changes.
        QMutexLocker locker(&m_lock);
        if (index < 0 || index >= m_infos.size() || index == m_current)
            return false;
    }
    if (!makeRoot(path, false))
        return false;
    if (!QFileInfo(path).isWritable()) {
        qCDebug(lcRecord).noquote() << "save path list: cannot write" << path;
        tellFolderRefused(path);
        return false;
    }
    {
        QMutexLocker locker(&m_lock);
        // The current root may have moved while the folder was made.
        if (index >= m_infos.size() || index == m_current)
            return false;
        // The flag is kept: an excluded or full root stays so with its new folder until it is
        // ticked or flagged again.
        m_infos[index].path = path;
        updateSizes(m_infos[index]);
    }
    // Takes the lock itself, so the block above must have ended.
    saveSavePaths();
    return true;
}

void LUSavePathList::setSavePathChecked(int index, int checkState)
{
    // Emissions are counted here and made once the lock is gone: a directly connected slot asking
    // for the current path would otherwise wait on m_lock for ever.
    int signals_ = 0;
    {
        QMutexLocker locker(&m_lock);
        if (index < 0 || index >= m_infos.size())
            return;
        SavePathInfo &info = m_infos[index];
        if (checkState != Qt::Checked) {
            info.flag = SavePathInfo::Excluded;
            if (index == m_current) {
                m_current = -1;
                signals_ = 1;
            }
        } else {
            // Ticking sets the flag by the space free right now; exactly the reserve counts as
            // full.
            if (FreeDiskSpace::instance()->freeMegabytes(info.path) > reserveMegabytes()) {
                info.flag = SavePathInfo::Usable;
            } else {
                info.flag = SavePathInfo::Full;
                if (index == m_current) {
                    m_current = -1;
                    ++signals_;
                }
            }
            if (m_current == -1)
                ++signals_;
        }
    }
    for (int i = 0; i < signals_; ++i)
        emit curSavePathChangeReq();
}

// Neither saves nor signals. Only setSavePathChecked() lifts an exclusion.
void LUSavePathList::setFlag(int index, int flag)
{
    QMutexLocker locker(&m_lock);
    if (index < 0 || index >= m_infos.size())
        return;
    SavePathInfo &info = m_infos[index];
    if (info.flag != SavePathInfo::Excluded || flag == SavePathInfo::Excluded)
        info.flag = flag;
}

// An index off the list becomes -1, so that the next currentSavePathIndex() picks the first usable
// entry.
void LUSavePathList::setCurrentIndex(int index)
{
    QMutexLocker locker(&m_lock);
    m_current = index >= 0 && index < m_infos.size() ? index : -1;
}

QList<SavePathInfo> LUSavePathList::savePathInfos() const
{
    QMutexLocker locker(&m_lock);
    return m_infos;
}

void LUSavePathList::removeEmptyDayFolders() const
{
    // Walks a copy of the list, so the lock is not held during the work on the disk.
    for (const SavePathInfo &info : savePathInfos()) {
        QDir root(info.path);
        const QStringList days = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &day : days) {
            // Both tests spare folders that are no day: 99999999 has eight digits but is no date.
            // rmdir() removes only an empty folder, so one that gets a record just after the
            // isEmpty() test stays.
            if (day.size() == 8 && QDate::fromString(day, QStringLiteral("yyyyMMdd")).isValid() &&
                QDir(root.filePath(day)).isEmpty())
                root.rmdir(day);
        }
    }
}
