#include "freediskspace.h"

#include <QDir>
#include <QStorageInfo>

namespace {
FreeDiskSpace s_real;
FreeDiskSpace *s_source = nullptr;
} // namespace

qint64 FreeDiskSpace::freeMegabytes(const QString &path) const
{
    // A folder not created yet lies on the drive of its nearest parent.
    QDir dir(path);
    while (!dir.exists() && !dir.isRoot() && dir.cdUp()) {
    }
    const QStorageInfo storage(dir.absolutePath());
    if (!storage.isValid() || !storage.isReady())
        return 0;
    return storage.bytesAvailable() >> 20;
}

FreeDiskSpace *FreeDiskSpace::instance()
{
    return s_source ? s_source : &s_real;
}

void FreeDiskSpace::setInstance(FreeDiskSpace *source)
{
    s_source = source;
}
