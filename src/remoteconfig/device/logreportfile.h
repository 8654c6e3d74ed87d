#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

// One log query result on disk: "LOGREPORT" (or "QXLOGREPORT" in the
// edition with the folder button) with the date and time the reply was
// handled, one line per entry, CR LF, UTF-8 without a byte-order mark.
// A second reply within the same second gets its own file ("_2", "_3"...)
// instead of replacing the first.
class LogReportFile
{
public:
    // The folder and its parents are made first; false when the file cannot
    // be created, and then nothing is written.
    bool open(const QString &folder, const QDateTime &when, bool prefixQx);
    void appendLine(int number, const QString &time, const QString &typeName);
    void close() { m_file.close(); }
    QString path() const { return m_file.fileName(); }

    static QString baseName(const QDateTime &when, bool prefixQx);

private:
    QFile m_file;
};
