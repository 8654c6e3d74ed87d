#include "core/freememory.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifdef __GLIBC__
// The allocator's own padding at an arena's top and the play library's
// fixed trim threshold (the allocator's default too), restored after the
// sweep.
constexpr int DefaultTopPad = 128 * 1024;
constexpr int DefaultTrimThreshold = 128 * 1024;
// Freed, a block of at least 64 KB makes its arena give back its free top;
// under 128 KB it comes from the arena, not a mapping of its own.
constexpr size_t TrimmingBlock = 96 * 1024;

// Arenas of the process, the main one included: one <heap> each.
int arenaCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return 0;
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char *at = text; at && (at = std::strstr(at, "<heap nr=")); ++at)
        ++count;
    std::free(text);
    return count;
}

// The allocator keeps a few freed blocks of each small size per thread for
// its next allocations, whichever arena they came from. The GUI thread
// frees blocks that the threads of streams and players made (their
// reports, their frames' descriptions), and those it keeps pin pages of
// arenas no thread uses any more. Taken out and freed again past a full
// cache, they go back to their arenas, and blocks of this thread's own
// arena take their place.
constexpr int CachedPerSize = 7;       // the allocator's default per size
constexpr size_t CachedSizeStep = 16;  // its block sizes' step
constexpr size_t LargestCached = 1032; // the largest size it keeps

void flushThreadCache()
{
    for (size_t size = CachedSizeStep; size <= LargestCached; size += CachedSizeStep) {
        void *cached[CachedPerSize];
        void *own[CachedPerSize];
        // Written to, as the sweep's block is below.
        for (void *&block : cached)
            if ((block = std::malloc(size)))
                static_cast<volatile char *>(block)[0] = 0;
        for (void *&block : own)
            if ((block = std::malloc(size)))
                static_cast<volatile char *>(block)[0] = 0;
        // The fresh ones fill the cache; the ones it held find it full.
        for (void *block : own)
            std::free(block);
        for (void *block : cached)
            std::free(block);
    }
}

// The allocator's thresholds are the process's: one give-back at a time
// lowers and restores them.
std::mutex &thresholdsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// With the trim threshold and the top padding at 0, an arena gives back its
// whole free top when a large block is freed in it; restored on leaving.
struct ThresholdsAtZero
{
    ThresholdsAtZero()
    {
        mallopt(M_TOP_PAD, 0);
        mallopt(M_TRIM_THRESHOLD, 0);
    }
    ~ThresholdsAtZero()
    {
        mallopt(M_TRIM_THRESHOLD, DefaultTrimThreshold);
        mallopt(M_TOP_PAD, DefaultTopPad);
    }
    ThresholdsAtZero(const ThresholdsAtZero &) = delete;
    ThresholdsAtZero &operator=(const ThresholdsAtZero &) = delete;
};

// A block large enough that its free makes its arena trim, written to so
// that no compiler leaves out the block and its free as a pair with no
// effect.
void *trimmingBlock()
{
    void *block = std::malloc(TrimmingBlock);
    if (block)
        static_cast<volatile char *>(block)[0] = 0;
    return block;
}

int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A file of /proc has no size: read to its end.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}
#endif

} // namespace

// malloc_trim gives back the free pages inside every arena and the main
// arena's top, but not the top of another arena: the allocator shrinks that
// only when a large block is freed in it. A storm's players end, their
// threads' last frees are small, and each of dozens of idle arenas kept up
// to a few megabytes resident at its top. A thread takes an idle arena at
// its first allocation, so as many threads as there are idle arenas, each
// holding its arena until all have one, each free a large block there: the
// arena gives its top back. Live threads hold their arenas, so counting
// them out, no sweeper has to make a new one. An arena gives back its top
// only when the top is over the trim threshold: with the threshold at 0 for
// the sweep, a small top (a thread's last few dozen kilobytes, and the
// sweeper's block with it) goes back too.
int giveBackFreeMemory()
{
#ifdef __GLIBC__
    const std::lock_guard thresholds(thresholdsMutex());
    flushThreadCache();
    malloc_trim(0);
    const int threads = threadCount();
    const int idle = threads > 0 ? arenaCount() - threads : 0;
    if (idle <= 0)
        return 0;
    int swept = 0;
    {
        const ThresholdsAtZero lowered;
        std::latch attached(idle);
        std::vector<std::thread> sweepers;
        sweepers.reserve(size_t(idle));
        try {
            for (int i = 0; i < idle; ++i) {
                sweepers.emplace_back([&attached] {
                    void *block = trimmingBlock();
                    attached.arrive_and_wait();
                    std::free(block);
                });
            }
        } catch (const std::exception &) {
            // No more threads now: those started still have to meet.
            attached.count_down(idle - int(sweepers.size()));
        }
        swept = int(sweepers.size());
        for (std::thread &sweeper : sweepers)
            sweeper.join();
    }
    // A sweeper's own first block (its thread cache) may have come from an
    // arena's top and left the free space below it in a bin: trimmed now.
    malloc_trim(0);
    return swept;
#else
    return 0;
#endif
}

// A thread that stays keeps its arena, whose free top malloc_trim leaves
// alone and which shrinks on its own only past the trim threshold: what a
// burst grew it by stayed resident. Its cache of freed blocks is left as
// it is: emptied, it fills again with as many fresh blocks, a few hundred
// kilobytes.
void giveBackThreadMemory()
{
#ifdef __GLIBC__
    const std::lock_guard thresholds(thresholdsMutex());
    malloc_trim(0);
    const ThresholdsAtZero lowered;
    std::free(trimmingBlock());
#endif
}
