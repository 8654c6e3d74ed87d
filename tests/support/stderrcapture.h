#pragma once

// What the code under test writes to standard error while a capture lives,
// and, when asked for, the Qt warnings it emits (which the test runner
// would otherwise take into its own log): the lines an operator would find
// on the terminal. One capture at a time.

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

class StderrCapture
{
public:
    enum Warnings { StderrOnly, WithWarnings };

    explicit StderrCapture(Warnings warnings = StderrOnly)
    {
        std::fflush(stderr);
        m_file.open();
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
        if (warnings == WithWarnings) {
            s_current = this;
            m_previous = qInstallMessageHandler(&StderrCapture::collect);
        }
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // The standard error lines, then the warnings.
    QStringList lines()
    {
        std::fflush(stderr);
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        QStringList lines =
            QString::fromUtf8(read.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QMutexLocker lock(&m_mutex);
        return lines + m_warnings;
    }
    void restore()
    {
        if (s_current == this) {
            qInstallMessageHandler(m_previous);
            s_current = nullptr;
        }
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        StderrCapture *capture = s_current;
        if (capture && type != QtDebugMsg && type != QtInfoMsg) {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_warnings.append(text);
        }
        if (capture && capture->m_previous)
            capture->m_previous(type, context, text);
    }

    static inline StderrCapture *s_current = nullptr;
    QTemporaryFile m_file;
    int m_saved = -1;
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_warnings;
};
