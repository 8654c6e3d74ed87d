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
void workInThreads(int threads, size_t megabytesEach)
{
    std::latch together(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&together, megabytesEach] {
            together.arrive_and_wait();
            std::vector<void *> blocks;
            const size_t count = megabytesEach * 1024 * 1024 / 96;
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
        workInThreads(Threads, MegabytesEach);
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
};

OCELLUS_TEST_MAIN_CORE(TstFreeMemory)
#include "tst_freememory.moc"
