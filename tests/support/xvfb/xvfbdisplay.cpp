#include "xvfbdisplay.h"

#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Generous: a loaded machine starts the server slowly, and a server that
// never answers must not hang the test run.
constexpr int kStartTimeoutMs = 30000;

// The display number the server writes to the pipe, ended by a newline.
QByteArray readDisplayNumber(int fd)
{
    QByteArray text;
    char buffer[32];
    while (!text.contains('\n') && text.size() < 16) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, kStartTimeoutMs) <= 0)
            return QByteArray();
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return QByteArray();
        text.append(buffer, got);
    }
    return text.trimmed();
}

} // namespace

XvfbDisplay::~XvfbDisplay()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

bool XvfbDisplay::start(const QSize &screen)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe");
        return false;
    }
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls.
    const QByteArray fdText = QByteArray::number(fds[1]);
    const QByteArray screenText =
        QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    const char *argv[] = {"Xvfb",         "-displayfd", fdText.constData(), "-screen", "0",
                          screenText.constData(), "-nolisten", "tcp", nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        m_error = QStringLiteral("cannot fork");
        return false;
    }
    if (pid == 0) {
        // A test program that crashes takes its server along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        fcntl(fds[1], F_SETFD, 0);
        // The server's notices about its socket folder are no test output.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp("Xvfb", const_cast<char *const *>(argv));
        _exit(127);
    }
    m_pid = pid;
    close(fds[1]);
    const QByteArray number = readDisplayNumber(fds[0]);
    close(fds[0]);
    bool ok = false;
    number.toUInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("the server did not start (is Xvfb installed?)");
        return false;
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

void XvfbDisplay::useForQt() const
{
    setenv("DISPLAY", m_name.toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("XAUTHORITY");
}

void dragAndDrop(QWidget *source, QPoint from, QWidget *target, QPoint to)
{
    QPointer<QWidget> guard = target;
    QTimer::singleShot(0, target, [guard, to] {
        if (!guard)
            return;
        QTest::mouseMove(guard, to);
        QTimer::singleShot(0, guard, [guard, to] {
            if (guard)
                QTest::mouseRelease(guard, Qt::LeftButton, {}, to);
        });
    });
    QTest::mousePress(source, Qt::LeftButton, {}, from);
    QTest::mouseMove(source, from + QPoint(0, 3 * QApplication::startDragDistance()));
    QTest::mouseRelease(source, Qt::LeftButton, {}, from);
}
