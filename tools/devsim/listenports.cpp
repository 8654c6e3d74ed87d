#include "listenports.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace devsim {

// Linux's default when the file cannot be read.
int outgoingPortsStart()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int first = range.readAll().simplified().split(' ').value(0).toInt(&ok);
        if (ok && first > 1024)
            return first;
    }
    return 32768;
}

namespace {
// The claims this process holds: port and the socket that holds it.
QHash<quint16, int> &heldClaims()
{
    static QHash<quint16, int> held;
    return held;
}
} // namespace

// A claim is a socket bound to a name of the abstract local namespace: the
// name is free again the moment its holder exits, however it exits, and
// leaves no file behind.
bool claimPort(quint16 port)
{
    QHash<quint16, int> &held = heldClaims();
    if (held.contains(port))
        return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // no claims here: every port looks free, as before
    const QByteArray name = "ocellus-devsim-port-" + QByteArray::number(port);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(fd);
        return false;
    }
    held.insert(port, fd);
    return true;
}

void releasePort(quint16 port)
{
    const int fd = heldClaims().take(port);
    if (fd > 0)
        ::close(fd);
}

bool listenOnStablePort(quint16 configured, const std::function<bool(quint16)> &listen)
{
    if (configured != 0) {
        claimPort(configured);
        return listen(configured);
    }
    // Well above the usual services, and wide enough that the emulators of
    // parallel tests seldom try the same port.
    constexpr int Lowest = 20000;
    const int end = outgoingPortsStart();
    if (end - Lowest >= 1000) {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const auto port = quint16(QRandomGenerator::global()->bounded(Lowest, end));
            if (claimPort(port) && listen(port))
                return true;
        }
    }
    return listen(0);
}

} // namespace devsim
