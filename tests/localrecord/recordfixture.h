#pragma once

#include "core/freediskspace.h"

#include <QHash>
#include <QString>

// Space and volumes as a test wants them: every path has freeMb free of
// totalMb unless a root of its own says otherwise.
class FakeDiskSpace : public FreeDiskSpace
{
public:
    FakeDiskSpace() { setInstance(this); }
    ~FakeDiskSpace() override { setInstance(nullptr); }
    FakeDiskSpace(const FakeDiskSpace &) = delete;
    FakeDiskSpace &operator=(const FakeDiskSpace &) = delete;

    bool spaceMegabytes(const QString &path, qint64 *total, qint64 *free) const override
    {
        *total = totalMb;
        *free = freeMb;
        for (auto it = freeByRoot.cbegin(); it != freeByRoot.cend(); ++it) {
            if (path.startsWith(it.key()))
                *free = it.value();
        }
        return true;
    }
    QList<Volume> volumes() const override { return mounted; }

    qint64 totalMb = 100000;
    qint64 freeMb = 50000;
    QHash<QString, qint64> freeByRoot;
    QList<Volume> mounted;
};

namespace RecordFixture {
// Writes a record file of seconds seconds of live video starting at
// startUs through the player library; the container follows the
// extension. False when the player refused.
bool writeRecord(const QString &path, qint64 startUs, int seconds);
// An empty file, with its folders; false when it cannot be made.
bool touch(const QString &path);
} // namespace RecordFixture
