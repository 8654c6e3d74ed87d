#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// Turns SIGTERM and SIGINT into an orderly end of the event loop, so that a
// session logout or a service manager stopping the client runs the same
// shutdown as closing the window.
class TerminationWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

    // A request came, whether or not an event loop has delivered it yet:
    // the start-up asks between its steps, which run no event loop.
    bool requested() const;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

// Closes the window (its close handler saves and logs out), then ends every
// event loop of the GUI thread: a lock dialog, a modal question or a
// download's progress runs a loop of its own that the close does not end,
// and one that would start afterwards returns at once. The main loop's exec
// returns 0.
void closeAndEndEventLoops(QWidget *window);
