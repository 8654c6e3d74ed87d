#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Sizes of the drive that holds a path, and the mounted volumes. Tests
// install a fake so that space and volumes are whatever they need.
class FreeDiskSpace
{
public:
    struct Volume
    {
        QString rootPath;
        QByteArray fileSystemType;
        QByteArray device;
        bool readOnly = false;
    };

    virtual ~FreeDiskSpace() = default;

    // Free megabytes for the user; 0 when the drive cannot be read.
    virtual qint64 freeMegabytes(const QString &path) const;
    // Size and free megabytes for the user of the drive holding path (or
    // its nearest existing parent); false when the drive cannot be read.
    virtual bool spaceMegabytes(const QString &path, qint64 *total, qint64 *free) const;
    // Every mounted volume that is ready.
    virtual QList<Volume> volumes() const;
    // True when nothing can be written in the folder: its volume is
    // mounted read-only or the folder refuses this user.
    virtual bool readOnly(const QString &folder) const;

    static FreeDiskSpace *instance();
    // Installs a source (not owned); null restores the real one.
    static void setInstance(FreeDiskSpace *source);
};
