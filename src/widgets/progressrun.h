#pragma once

#include <QString>

#include <atomic>
#include <functional>

// What a piece of work on a thread of its own and the GUI thread share:
// the share done so far and the user's Cancel.
struct ProgressShare
{
    std::atomic<int> percent{0};
    std::atomic<bool> cancel{false};

    // The work's progress function: records the share, false once the user
    // cancelled.
    bool report(int done)
    {
        percent = done;
        return !cancel.load();
    }
};

// Runs the work on a thread of its own and waits for it in an event loop
// of its own, so that the windows paint and the progress dialog's Cancel is
// heard. The dialog (label, Cancel, application modal) appears only when
// the work lasts; a short one shows nothing. GUI thread only.
void runWithProgress(const QString &label, const QString &cancelText,
                     const std::function<void(ProgressShare &)> &work);
