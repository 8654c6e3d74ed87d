// Crashes in the way named by its argument, under the dump handler.

#include "app/minidumper.h"

#include <QByteArray>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

void writeThroughNull()
{
    // volatile, so that the compiler cannot see the null and emit a trap.
    volatile int *volatile target = nullptr;
    *target = 1;
}

[[gnu::noinline]] int recurse(volatile char *previous, long depth)
{
    volatile char frame[1024];
    frame[0] = char(previous[0] + 1);
    if (depth == 0)
        return frame[0];
    return recurse(frame, depth - 1) + frame[0];
}

} // namespace

int main(int argc, char **argv)
{
    // The exit status is what the test reads; a core file would only litter.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    MiniDumper dumper(true);

    if (mode == "segv") {
        writeThroughNull();
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "second") {
        MiniDumper another(false);
    } else if (mode == "thread") {
        std::thread(writeThroughNull).join();
    } else if (mode == "overflow") {
        volatile char start = 0;
        return recurse(&start, LONG_MAX);
    } else if (mode == "nofolder") {
        // The executable's folder disappears, so the dump has to go to the
        // data folder.
        char exe[PATH_MAX] = {};
        if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0 || unlink(exe) != 0 ||
            rmdir(QFileInfo(QString::fromLocal8Bit(exe)).absolutePath().toLocal8Bit()) != 0)
            return 2;
        writeThroughNull();
    }
    return 3;
}
