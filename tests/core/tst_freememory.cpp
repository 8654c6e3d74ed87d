// Memory given back after many threads have worked and ended: the free tops
// of their idle arenas, which trimming alone leaves resident.

#include "core/freememory.h"

#include "support/residentmemory.h"
#include "support/testhome.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Threads at work together, each in an arena of its own: many small blocks
// (a player's packets and picture fragments), written, freed and left to the
// arena as the thread ends. The freed blocks join the arena's top.
void workInThreads(int threads, size_t bytesEach)
{
    std::latch together(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&together, bytesEach] {
            together.arrive_and_wait();
            std::vector<void *> blocks;
            const size_t count = bytesEach / 96;
            blocks.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                void *block = std::malloc(96);
                std::memset(block, 1, 96);
                blocks.push_back(block);
            }
            for (void *block : blocks)
                std::free(block);
        });
    }
    for (std::thread &worker : workers)
        worker.join();
}

#ifdef __GLIBC__
// Arenas other than the main one whose memory from the system is at most
// `bytes`, by the allocator's own account.
int arenasOf(bool small, size_t bytes);

int smallArenas(size_t bytes)
{
    return arenasOf(true, bytes);
}

// Arenas other than the main one with more than `bytes` from the system.
int largeArenas(size_t bytes)
{
    return arenasOf(false, bytes);
}

int arenasOf(bool small, size_t bytes)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const QByteArray info(text, qsizetype(size));
    std::free(text);
    int count = 0;
    static const QByteArray Current = "<system type=\"current\" size=\"";
    // The first heap is the main arena's.
    qsizetype at = info.indexOf("<heap nr=\"1\">");
    while (at >= 0 && (at = info.indexOf(Current, at)) >= 0) {
        at += Current.size();
        const qsizetype end = info.indexOf('"', at);
        if ((info.mid(at, end - at).toULongLong() <= bytes) == small)
            ++count;
        at = info.indexOf("<heap nr=", end);
    }
    return count;
}
#endif

} // namespace

class TstFreeMemory : public QObject
{
    Q_OBJECT

private slots:
    void idleArenaTopsGoBack()
    {
#if !defined(__GLIBC__) || defined(OCELLUS_OWN_ALLOCATOR)
        QSKIP("the system allocator's arenas are not in use");
#else
        constexpr int Threads = 6;
        constexpr size_t MegabytesEach = 8;
        workInThreads(Threads, MegabytesEach * 1024 * 1024);
        // Trimming gives back free pages between blocks, not these tops.
        malloc_trim(0);
        const double trimmed = residentMegabytes();
        const int swept = giveBackFreeMemory();
        const double after = residentMegabytes();
        QVERIFY2(swept >= Threads, qPrintable(QString::number(swept)));
        // Nearly all that the threads left at their arenas' tops.
        QVERIFY2(trimmed - after >= Threads * MegabytesEach * 3 / 4.0,
                 qPrintable(QStringLiteral("%1 MB before, %2 MB after").arg(trimmed).arg(after)));
        // A second pass finds as many idle arenas: the first made none.
        QCOMPARE(giveBackFreeMemory(), swept);
#endif
    }

    void smallIdleArenaTopsGoBack()
    {
#if !defined(__GLIBC__) || defined(OCELLUS_OWN_ALLOCATOR)
        QSKIP("the system allocator's arenas are not in use");
#else
        // A thread's last few dozen kilobytes: with a sweeper's block
        // freed on top still under the allocator's trim threshold.
        constexpr int Threads = 6;
        workInThreads(Threads, 24 * 1024);
        // A live thread that has not allocated yet holds no arena, so the
        // sweep may leave one of them to a later pass.
        const int swept = giveBackFreeMemory();
        QVERIFY2(swept >= Threads - 1, qPrintable(QString::number(swept)));
        // Each arena swept keeps no more than its first pages.
        const int small = smallArenas(16 * 1024);
        QVERIFY2(small >= swept, qPrintable(QStringLiteral("%1 of %2").arg(small).arg(swept)));
#endif
    }

    void blocksFreedHereGoBackToTheirArenas()
    {
#if !defined(__GLIBC__) || defined(OCELLUS_OWN_ALLOCATOR)
        QSKIP("the system allocator's arenas are not in use");
#else
        // A thread that ends hands blocks of every small size to this one
        // (as a stream's thread hands its reports), made at the top of its
        // arena above a megabyte it freed itself. Freed here, they would
        // stay in this thread's cache of freed blocks and hold the arena's
        // top.
        // The process's own threads may take the ended thread's idle arena
        // before the sweep and leave a block at its top (the C library's
        // per-thread data of a thread started meanwhile), and then no
        // sweep can shrink it, whatever was done with the blocks. So a lost
        // try is made again, each by a fresh thread whose cache of freed
        // blocks starts empty: kept in that cache, the blocks hold the top
        // in every try.
        constexpr int Tries = 3;
        int largeBefore = 0;
        bool shrunk = false;
        for (int t = 0; t < Tries && !shrunk; ++t) {
            std::thread([&largeBefore, &shrunk] {
                std::vector<void *> handed;
                handed.reserve(64 * 7); // this thread's
                std::thread([&handed] {
                    std::vector<void *> below;
                    for (int i = 0; i < 1024 * 1024 / 96; ++i) {
                        below.push_back(std::malloc(96));
                        std::memset(below.back(), 1, 96);
                    }
                    for (size_t size = 16; size <= 1024; size += 16) {
                        for (int i = 0; i < 7; ++i) {
                            handed.push_back(std::malloc(size));
                            std::memset(handed.back(), 1, size);
                        }
                    }
                    for (void *block : below)
                        std::free(block);
                }).join();
                for (void *block : handed)
                    std::free(block);
                // The ended thread's arena holds over a megabyte, free
                // below the handed blocks.
                largeBefore = largeArenas(512 * 1024);
                // Two passes: a live thread that has not allocated yet
                // holds no arena, and one pass may leave an arena to the
                // next.
                giveBackFreeMemory();
                giveBackFreeMemory();
                // The ended thread's arena gave its free megabyte back.
                shrunk = largeArenas(512 * 1024) < largeBefore;
            }).join();
        }
        QVERIFY2(shrunk, qPrintable(QString::number(largeBefore)));
#endif
    }
};

OCELLUS_TEST_MAIN_CORE(TstFreeMemory)
#include "tst_freememory.moc"
