#pragma once

#include "support/hangguard.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A copy of the running test program as a child process, told by one
// environment variable what to do. The child says READY on its output once
// it is where the parent wants it (sayReady), and waits there to be
// killed: what a crash leaves behind is then the parent's to check.
class ReadyChild
{
public:
    // Starts the child with variable=value and waits until it says READY.
    // False when it did not start or ended first; error() tells why, with
    // the end of what the child wrote to its error output.
    bool start(const QString &variable, const QString &value, int timeoutMs = ChildHangMs);
    // SIGKILL, then waits until it is gone.
    bool kill();
    QString error() const { return m_error; }

    QProcess process;

private:
    QString m_error;
    // The child's temporary folder: what a killed child leaves there (its
    // home, its emulator's files) goes with this object.
    QTemporaryDir m_tmp;
};

// The child's side: READY on the standard output, flushed at once.
void sayReady();
