/*
 * Runs the test program again as a child process that a test can kill abruptly. start() launches
 * the same executable with one extra environment variable and polls its output for the word
 * sayReady() prints; on failure m_error keeps the reason and the end of stderr.
 */
#include "support/readychild.h"

#include "support/testhome.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <cstdio>

bool ReadyChild::start(const QString &variable, const QString &value, int timeoutMs)
{
    m_error.clear();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    if (m_tmp.isValid())
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), testSelection());
    if (!process.waitForStarted(ChildHangMs)) {
        m_error = QStringLiteral("did not start: ") + process.errorString();
        return false;
    }
    QByteArray out;
    const bool ended = QTest::qWaitFor(
        [&] {
            // Gathered across reads, since the word may arrive in pieces.
            out += process.readAllStandardOutput();
            return out.contains("READY") || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    // A child that printed READY but has already exited counts as failed.
    if (ended && out.contains("READY") && process.state() == QProcess::Running)
        return true;
    const QString how = process.state() == QProcess::Running
                            ? QStringLiteral("no READY in %1 ms").arg(timeoutMs)
                            : QStringLiteral("exit %1").arg(process.exitCode());
    m_error = how + QStringLiteral(": ") +
              QString::fromLocal8Bit(process.readAllStandardError().right(2000));
    return false;
}

bool ReadyChild::kill()
{
    if (process.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(process.processId()), SIGKILL);
    return process.waitForFinished();
}

void sayReady()
{
    std::printf("READY\n");
    // Stdout into a pipe is block buffered; unflushed, the word would stay in the child and
    // start() would time out.
    std::fflush(stdout);
}
