/*
 * Runs work on a second thread while a local event loop keeps the GUI alive. The two sides meet
 * only in the atomics of ProgressShare: a timer polls the percentage, and Cancel sets a flag.
 */
#include "progressrun.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// A short piece of work shows no dialog at all.
constexpr int ProgressDelayMs = 400;
constexpr int ProgressTickMs = 50;

} // namespace

void runWithProgress(const QString &label, const QString &cancelText,
                     const std::function<void(ProgressShare &)> &work)
{
    ProgressShare share;
    std::unique_ptr<QThread> thread(QThread::create([&share, &work] { work(share); }));
    QProgressDialog progress(label, cancelText, 0, 100, QApplication::activeWindow());
    progress.setObjectName(QStringLiteral("workProgress"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(ProgressDelayMs);
    progress.setAutoReset(false);
    // Cancel doesn't stop the thread; the call returns only when the work sees the flag and ends.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                     [&share] { share.cancel = true; });
    QTimer tick;
    // Holds a reported 100 at 99, so the bar stays short of its maximum while the work runs.
    QObject::connect(&tick, &QTimer::timeout, &progress,
                     [&] { progress.setValue(std::min(share.percent.load(), 99)); });
    QEventLoop loop;
    // The quit is queued to this thread, so work that finishes before loop.exec() still ends the
    // loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    tick.start(ProgressTickMs);
    loop.exec();
    // The thread uses share and work by reference, so it must have ended before they go.
    thread->wait();
}
