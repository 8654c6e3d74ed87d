/*
 * Measures CPU time, event loop stalls and machine load for benchmark programs and passes figures
 * between processes. CPU readings come from the system clocks and from /proc, and CpuMeasure takes
 * them at both ends of a measure and subtracts. A program can start itself again through
 * runAgain(); the child prints its figures with printFigures(), the parent parses that line back
 * into a map, and printSpreads() sums up the maps of several runs.
 */
#include "benchrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace BenchRun {

double Args::number(int index, double fallback) const
{
    return index < m_argc ? std::atof(m_argv[index]) : fallback;
}

int Args::integer(int index, int fallback) const
{
    return index < m_argc ? std::atoi(m_argv[index]) : fallback;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds(long long pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.readAll();
    // The command name may hold blanks: the fields count from its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Counted from the state letter as 0, user and system time are entries 11 and 12, so 13
    // entries are the least that will do. At 100 ticks a second, 250 and 50 ticks make 3 s.
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

std::map<int, ThreadCpu> threadCpu()
{
    std::map<int, ThreadCpu> threads;
    const QString task = QStringLiteral("/proc/self/task/");
    for (const QString &tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task + tid + QStringLiteral("/comm"));
        QFile schedstat(task + tid + QStringLiteral("/schedstat"));
        // A thread that ended between the listing and the reading is left out.
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        const QList<QByteArray> fields = schedstat.readAll().split(' ');
        bool ok = false;
        // The first number is the time spent running, in nanoseconds. An empty file leaves ok
        // false and the thread out.
        const double ns = fields.value(0).toDouble(&ok);
        if (ok)
            threads[tid.toInt()] = {name.toStdString(), ns / 1e9};
    }
    return threads;
}

double processCpuClock()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

void CpuMeasure::start()
{
    // The threads are listed before the process clock is read, and stop() reads the two in the
    // opposite order, so the listing's own work stays out of the process figure.
    m_start = threadCpu();
    m_processStart = processCpuClock();
}

void CpuMeasure::stop()
{
    m_process = processCpuClock() - m_processStart;
    m_threads = threadCpu();
    m_ended.clear();
    for (const auto &[tid, thread] : m_start)
        if (!m_threads.count(tid))
            m_ended.push_back(tid);
    // A thread that went from 2.0 s to 2.5 s is left with 0.5 s; one missing from m_start keeps
    // its full count.
    for (auto &[tid, thread] : m_threads) {
        const auto was = m_start.find(tid);
        if (was != m_start.end())
            thread.seconds -= was->second.seconds;
    }
}

bool CpuMeasure::spanned(int tid) const
{
    return m_start.count(tid) && m_threads.count(tid);
}

unsigned long long Verdict::grown(const char *counter, unsigned long long before,
                                  unsigned long long after)
{
    if (after >= before)
        return after - before;
    // From 100 to 40, for instance, gives 0 here, since the unsigned difference would wrap to a
    // huge number.
    refuseIf(true, std::string(counter) + " went back from " + std::to_string(before) + " to " +
                       std::to_string(after));
    return 0;
}

void useMediaCache()
{
    if (!qEnvironmentVariableIsEmpty("OCELLUS_MEDIA_CACHE"))
        return;
    // The programs are in the build's bin folder.
    const QDir bin = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(
        QLatin1Char('/'), 0, -2);
    // A program at /b/bin/x gets /b/media-cache: section() drops the file name and cleanPath()
    // below resolves the "..".
    const QString folder = bin.absoluteFilePath(QStringLiteral("../media-cache"));
    QDir().mkpath(folder);
    qputenv("OCELLUS_MEDIA_CACHE", QDir::cleanPath(folder).toLocal8Bit());
}

void fail(const std::string &why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: no figure: %s\n", program_invocation_short_name, why.c_str());
    std::exit(3);
}

void runFor(int ms)
{
    QEventLoop loop;
    // Precise: a coarse timer may end a wait of 10 s half a second early or
    // late, and a measure over it would count 5 % more or less work.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so one already true needs no wait and one met in
    // the last 100 ms step still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        runFor(100);
    }
    return true;
}

StallWatch::StallWatch() : m_timer(new QTimer)
{
    m_timer->setInterval(1);
    // restart() returns the time since the last call and starts anew, so a stall shows only once
    // the timer fires again after it.
    QObject::connect(m_timer, &QTimer::timeout,
                     [this] { m_longestMs = std::max(m_longestMs, m_sinceLast.restart()); });
    m_sinceLast.start();
    m_timer->start();
}

StallWatch::~StallWatch()
{
    delete m_timer;
}

void StallWatch::restart()
{
    m_longestMs = 0;
    m_sinceLast.restart();
}

Heartbeat::Heartbeat()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(IntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Times are nanoseconds since start(), which also sets m_last to zero: the first gap runs
        // from the start to the first beat.
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    });
}

void Heartbeat::start()
{
    m_last = 0;
    m_longest = 0;
    m_clock.start();
    m_timer.start();
}

double Heartbeat::longestStallMs() const
{
    // A longest gap of 35 ms is a stall of 25 ms; with no beat yet the difference is -10 and 0 is
    // returned.
    return std::max(0.0, double(m_longest) / 1e6 - IntervalMs);
}

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // The values 1, 2, 3, 10 have the median 2.5; with 10 left out it is 2.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double load = file.readLine().split(' ').value(0).toDouble(&ok);
    return ok ? load : -1;
}

void printFigures(const Figures &figures)
{
    std::printf("result");
    // Keys must hold neither a blank nor '=', as runAgain() splits on both. Six significant digits
    // survive the trip: 1234567 arrives as 1234570.
    for (const auto &[key, value] : figures)
        std::printf(" %s=%.6g", key.c_str(), value);
    std::printf("\n");
    std::fflush(stdout);
}

Figures runAgain(const std::vector<std::string> &arguments, int timeoutMs)
{
    QStringList args;
    for (const std::string &a : arguments)
        args << QString::fromStdString(a);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    Figures figures;
    if (!child.waitForStarted())
        return figures;
    QByteArray output;
    // Read as it comes: a run prints for minutes and a full pipe would
    // hold it.
    QElapsedTimer elapsed;
    elapsed.start();
    while (child.state() != QProcess::NotRunning && elapsed.elapsed() < timeoutMs) {
        // Waits at most a second at a time, so the time limit is looked at even while the child is
        // silent.
        child.waitForReadyRead(1000);
        const QByteArray chunk = child.readAllStandardOutput();
        std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout);
        std::fflush(stdout);
        output += chunk;
    }
    if (child.state() != QProcess::NotRunning) {
        std::printf("run over its %d s: ended\n", timeoutMs / 1000);
        child.kill();
        child.waitForFinished();
        return figures;
    }
    output += child.readAllStandardOutput();
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith("result "))
            continue;
        for (const QByteArray &pair : line.mid(7).split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                figures[pair.left(eq).toStdString()] = pair.mid(eq + 1).toDouble();
        }
    }
    // The way the run ended becomes a figure too, so a run that ended by itself never returns an
    // empty map.
    if (child.exitStatus() != QProcess::NormalExit)
        figures["crashed"] = 1;
    else
        figures["exitCode"] = child.exitCode();
    return figures;
}

void printSpreads(const std::vector<Figures> &runs, double loadBefore, double loadAfter)
{
    std::map<std::string, std::vector<double>> values;
    for (const Figures &run : runs) {
        for (const auto &[key, value] : run)
            values[key].push_back(value);
    }
    std::printf("%zu runs, load average %.1f before, %.1f after\n", runs.size(), loadBefore,
                loadAfter);
    for (const auto &[key, list] : values) {
        // A figure that some runs lack is summed up over those that have it, hence the count on
        // each line.
        const Spread s = spreadOf(list);
        std::printf("  %-24s median %12.6g  min %12.6g  max %12.6g  (%zu runs)\n", key.c_str(),
                    s.median, s.min, s.max, list.size());
    }
    std::fflush(stdout);
}

} // namespace BenchRun
