#pragma once

#include <QFile>
#include <QList>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// A sanitizer brings an allocator of its own: the system allocator's
// figures and arenas say nothing then.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define OCELLUS_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OCELLUS_OWN_ALLOCATOR 1
#endif

// This process's resident memory in megabytes (/proc/self/statm); -1 when
// it cannot be read.
inline double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the system allocator has handed out and not got back, all threads
// together; -1 where that allocator is not in use.
inline qint64 heapInUseBytes()
{
#if defined(__GLIBC__) && !defined(OCELLUS_OWN_ALLOCATOR)
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}
