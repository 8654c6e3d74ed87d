/*
 * Carries a signal out of its handler into the Qt event loop. The handler sets a flag and writes
 * the signal number to a socket pair; a notifier on the other end reads it back and emits
 * terminationRequested. Flag and sockets are file-wide, so watchers in one process share them.
 */
#include "terminationwatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_pipe[2] = {-1, -1};
volatile sig_atomic_t s_requested = 0;

void onSignal(int signalNumber)
{
    s_requested = 1;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Only write() is allowed here; a full pipe means a request is pending.
    [[maybe_unused]] ssize_t n = ::write(s_pipe[1], &byte, 1);
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject *parent) : QObject(parent)
{
    // Without the socket pair no handler is installed, and both signals keep their previous
    // action.
    if (s_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatcher::readSignal);

    // Installed last, since onSignal needs s_pipe to be open.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationWatcher::~TerminationWatcher()
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

bool TerminationWatcher::requested() const
{
    return s_requested != 0;
}

void TerminationWatcher::readSignal()
{
    unsigned char byte = 0;
    if (::read(s_pipe[0], &byte, 1) == 1)
        emit terminationRequested(byte);
}

void closeAndEndEventLoops(QWidget *window)
{
    if (window)
        window->close();
    QCoreApplication::exit(0);
}
