#include "freediskspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {
FreeDiskSpace s_real;
FreeDiskSpace *s_source = nullptr;
} // namespace

qint64 FreeDiskSpace::freeMegabytes(const QString &path) const
{
    qint64 total = 0;
    qint64 free = 0;
    return spaceMegabytes(path, &total, &free) ? free : 0;
}

bool FreeDiskSpace::spaceMegabytes(const QString &path, qint64 *total, qint64 *free) const
{
    // A folder not created yet lies on the drive of its nearest parent.
    QDir dir(path);
    while (!dir.exists() && !dir.isRoot() && dir.cdUp()) {
    }
    const QStorageInfo storage(dir.absolutePath());
    if (!storage.isValid() || !storage.isReady())
        return false;
    *total = storage.bytesTotal() >> 20;
    *free = storage.bytesAvailable() >> 20;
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
    const QStorageInfo storage(folder);
    return (storage.isValid() && storage.isReadOnly()) || !QFileInfo(folder).isWritable();
}

FreeDiskSpace *FreeDiskSpace::instance()
{
    return s_source ? s_source : &s_real;
}

void FreeDiskSpace::setInstance(FreeDiskSpace *source)
{
    s_source = source;
}
