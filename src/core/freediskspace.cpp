#include "freediskspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/statvfs.h>

namespace {
FreeDiskSpace s_real;
FreeDiskSpace *s_source = nullptr;

// The file system's figures for a path that exists. The record operator
// asks on every tick: QStorageInfo would read the whole mount table each
// time to name the volume, which these checks never need.
bool fileSystemOf(const QString &path, struct statvfs *info)
{
    return !path.isEmpty() && ::statvfs(QFile::encodeName(path).constData(), info) == 0;
}
} // namespace

qint64 FreeDiskSpace::freeMegabytes(const QString &path) const
{
    qint64 total = 0;
    qint64 free = 0;
    return spaceMegabytes(path, &total, &free) ? free : 0;
}

bool FreeDiskSpace::spaceMegabytes(const QString &path, qint64 *total, qint64 *free) const
{
    // A folder not created yet lies on the drive of its nearest existing
    // parent, however many levels up that is.
    QString at = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(at)) {
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    struct statvfs info = {};
    if (!fileSystemOf(at, &info))
        return false;
    const auto unit = quint64(info.f_frsize ? info.f_frsize : info.f_bsize);
    *total = qint64((quint64(info.f_blocks) * unit) >> 20);
    *free = qint64((quint64(info.f_bavail) * unit) >> 20);
    return true;
}

QList<FreeDiskSpace::Volume> FreeDiskSpace::volumes() const
{
    QList<Volume> found;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (storage.isValid() && storage.isReady())
            found.append({storage.rootPath(), storage.fileSystemType(), storage.device(),
                          storage.isReadOnly()});
    }
    return found;
}

bool FreeDiskSpace::readOnly(const QString &folder) const
{
    struct statvfs info = {};
    const bool mountedReadOnly = fileSystemOf(folder, &info) && (info.f_flag & ST_RDONLY) != 0;
    return mountedReadOnly || !QFileInfo(folder).isWritable();
}

FreeDiskSpace *FreeDiskSpace::instance()
{
    return s_source ? s_source : &s_real;
}

void FreeDiskSpace::setInstance(FreeDiskSpace *source)
{
    s_source = source;
}
