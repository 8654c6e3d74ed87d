#pragma once

#include <QString>

// Free space of the drive that holds a path. Tests install a fake.
class FreeDiskSpace
{
public:
    virtual ~FreeDiskSpace() = default;

    // Free megabytes for the user; 0 when the drive cannot be read.
    virtual qint64 freeMegabytes(const QString &path) const;

    static FreeDiskSpace *instance();
    // Installs a source (not owned); null restores the real one.
    static void setInstance(FreeDiskSpace *source);
};
