#pragma once

#include "core/freediskspace.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QString>

// Space and volumes as a test wants them: every path has freeMb free of
// totalMb unless a root of its own (the longest that holds it) says
// otherwise. Strict, a path under no root is not read from the machine
// either: it counts as unreadable and is kept in strays(), so that a test
// shows the code asked only about the roots it set up. The roots and the
// strays are read and changed across threads (the record operator's tick
// asks while the test fills a root).
class FakeDiskSpace : public FreeDiskSpace
{
public:
    // Installed, it answers for the whole process; else only for those
    // handed it.
    explicit FakeDiskSpace(bool installed = true) : m_installed(installed)
    {
        if (m_installed)
            setInstance(this);
    }
    ~FakeDiskSpace() override
    {
        if (m_installed)
            setInstance(nullptr);
    }
    FakeDiskSpace(const FakeDiskSpace &) = delete;
    FakeDiskSpace &operator=(const FakeDiskSpace &) = delete;

    bool spaceMegabytes(const QString &path, qint64 *total, qint64 *free) const override
    {
        QMutexLocker locker(&m_lock);
        qsizetype longest = -1;
        for (auto it = m_roots.cbegin(); it != m_roots.cend(); ++it) {
            if (path.startsWith(it.key()) && it.key().size() > longest) {
                longest = it.key().size();
                *total = it->total;
                *free = it->free;
            }
        }
        if (longest >= 0)
            return true;
        if (m_strict) {
            m_strays.append(path);
            return false;
        }
        *total = totalMb;
        *free = freeMb;
        return true;
    }
    QList<Volume> volumes() const override { return mounted; }
    bool readOnly(const QString &folder) const override
    {
        QMutexLocker locker(&m_lock);
        for (const QString &root : m_readOnly) {
            if (folder.startsWith(root))
                return true;
        }
        return FreeDiskSpace::readOnly(folder);
    }
    // Folders under root count as mounted read-only.
    void setReadOnly(const QString &root)
    {
        QMutexLocker locker(&m_lock);
        m_readOnly.append(root);
    }

    // The space of the volume holding root; a total of 0 keeps totalMb.
    void setRoot(const QString &root, qint64 free, qint64 total = 0)
    {
        QMutexLocker locker(&m_lock);
        m_roots.insert(root, {total > 0 ? total : totalMb, free});
    }
    void clearRoots()
    {
        QMutexLocker locker(&m_lock);
        m_roots.clear();
        m_readOnly.clear();
        m_strays.clear();
    }
    void setStrict(bool strict)
    {
        QMutexLocker locker(&m_lock);
        m_strict = strict;
    }
    QStringList strays() const
    {
        QMutexLocker locker(&m_lock);
        return m_strays;
    }

    // Set while no other thread asks.
    qint64 totalMb = 100000;
    qint64 freeMb = 50000;
    QList<Volume> mounted;

private:
    struct Space
    {
        qint64 total = 0;
        qint64 free = 0;
    };
    mutable QMutex m_lock;
    QHash<QString, Space> m_roots;
    QStringList m_readOnly;
    mutable QStringList m_strays;
    bool m_strict = false;
    const bool m_installed;
};

namespace RecordFixture {
// Writes a record file of seconds seconds of live video starting at
// startUs through the player library; the container follows the
// extension. False when the player refused.
bool writeRecord(const QString &path, qint64 startUs, int seconds);
// An empty file, with its folders; false when it cannot be made.
bool touch(const QString &path);
} // namespace RecordFixture
