#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// Times the whole machine has spent since boot, summed over all CPUs, in
// the kernel's clock ticks. Kernel time includes the idle time, so that
// kernel + user is the whole elapsed time.
struct CpuTimes
{
    quint64 idle = 0;
    quint64 kernel = 0;
    quint64 user = 0;
};

// The aggregate "cpu" line of a /proc/stat text; nothing when the text has
// no such line or the line has fewer than the four oldest fields.
std::optional<CpuTimes> parseProcStat(const QByteArray &text);

// Where CPU times come from. Tests install a fake; the real one reads
// /proc/stat.
class CpuSampler
{
public:
    virtual ~CpuSampler() = default;

    // Nothing when the times cannot be read.
    virtual std::optional<CpuTimes> sample() = 0;

    static CpuSampler *instance();
    // Installs a sampler (not owned); null restores the real one.
    static void setInstance(CpuSampler *sampler);
};

class ProcStatSampler : public CpuSampler
{
public:
    explicit ProcStatSampler(const QString &path = QStringLiteral("/proc/stat"));

    std::optional<CpuTimes> sample() override;

private:
    QString m_path;
};
