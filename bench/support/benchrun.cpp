#include "benchrun.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>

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
        const double ns = fields.value(0).toDouble(&ok);
        if (ok)
            threads[tid.toInt()] = {name.toStdString(), ns / 1e9};
    }
    return threads;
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
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        runFor(100);
    }
    return true;
}

Heartbeat::Heartbeat()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(IntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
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
    return std::max(0.0, double(m_longest) / 1e6 - IntervalMs);
}

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

} // namespace BenchRun
