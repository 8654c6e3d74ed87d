#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

// The threads of this process that bear `name` (as pthread_setname_np gives
// it, /proc/self/task/<tid>/comm); a thread that ends meanwhile is left out.
inline int threadsNamed(const QByteArray &name)
{
    int found = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++found;
    }
    return found;
}
