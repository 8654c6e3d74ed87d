#include "listenports.h"

#include <QFile>
#include <QRandomGenerator>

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

bool listenOnStablePort(quint16 configured, const std::function<bool(quint16)> &listen)
{
    if (configured != 0)
        return listen(configured);
    // Well above the usual services, and wide enough that the emulators of
    // parallel tests seldom try the same port.
    constexpr int Lowest = 20000;
    const int end = outgoingPortsStart();
    if (end - Lowest >= 1000) {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const auto port = quint16(QRandomGenerator::global()->bounded(Lowest, end));
            if (listen(port))
                return true;
        }
    }
    return listen(0);
}

} // namespace devsim
