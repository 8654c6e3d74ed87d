#include "logreportfile.h"

#include <QDir>

namespace {
// Far more replies in one second than a person can ask for.
constexpr int MaxSameSecond = 1000;
} // namespace

QString LogReportFile::baseName(const QDateTime &when, bool prefixQx)
{
    return (prefixQx ? QStringLiteral("QXLOGREPORT") : QStringLiteral("LOGREPORT")) +
           when.toString(QStringLiteral("yyyyMMddhhmmss"));
}

bool LogReportFile::open(const QString &folder, const QDateTime &when, bool prefixQx)
{
    m_file.close();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString base = QDir(folder).filePath(baseName(when, prefixQx));
    for (int n = 1; n <= MaxSameSecond; ++n) {
        m_file.setFileName(n == 1 ? base + QStringLiteral(".txt")
                                  : base + QLatin1Char('_') + QString::number(n) +
                                        QStringLiteral(".txt"));
        // NewOnly: an earlier report of the same second is never replaced.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!m_file.exists())
            return false; // not a name clash: the folder refuses files
    }
    return false;
}

void LogReportFile::appendLine(int number, const QString &time, const QString &typeName)
{
    const QString line =
        QString::number(number) + QStringLiteral(" : ") + time + QStringLiteral("--") + typeName;
    m_file.write(line.toUtf8() + "\r\n");
}
