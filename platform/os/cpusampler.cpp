#include "cpusampler.h"

#include <QFile>
#include <QList>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOs, "ocellus.os", QtInfoMsg)

namespace {

CpuSampler *&installed()
{
    static CpuSampler *sampler = nullptr;
    return sampler;
}

// The aggregate line is the first; a machine with many CPUs has one line
// per CPU after it, so the read stops well before the end of the file.
constexpr qint64 kMaxFirstLine = 4096;

} // namespace

std::optional<CpuTimes> parseProcStat(const QByteArray &text)
{
    const qsizetype end = text.indexOf('\n');
    const QByteArray line = end < 0 ? text : text.left(end);
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.isEmpty() || fields.first() != "cpu")
        return std::nullopt;
    // user nice system idle iowait irq softirq steal; kernels before 2.6
    // give only the first four, and the later ones count as zero.
    quint64 value[8] = {};
    const qsizetype given = qMin<qsizetype>(fields.size() - 1, 8);
    if (given < 4)
        return std::nullopt;
    for (qsizetype i = 0; i < given; ++i) {
        bool ok = false;
        value[i] = fields.at(i + 1).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = value;
    CpuTimes times;
    times.idle = idle + iowait;
    times.kernel = system + irq + softirq + steal + times.idle;
    times.user = user + nice;
    return times;
}

CpuSampler *CpuSampler::instance()
{
    static ProcStatSampler real;
    return installed() ? installed() : &real;
}

void CpuSampler::setInstance(CpuSampler *sampler)
{
    installed() = sampler;
}

ProcStatSampler::ProcStatSampler(const QString &path) : m_path(path) {}

std::optional<CpuTimes> ProcStatSampler::sample()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcOs) << "cpu sampler: cannot read" << m_path;
        return std::nullopt;
    }
    // /proc files report no size: read a bounded first chunk.
    const std::optional<CpuTimes> times = parseProcStat(file.read(kMaxFirstLine));
    if (!times)
        qCDebug(lcOs) << "cpu sampler: no aggregate cpu line in" << m_path;
    return times;
}
