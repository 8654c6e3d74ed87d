#pragma once

// Ports for devices that let the system choose (port 0 in the fleet).
//
// A device that reboots listens again on the port it had. A port the
// system hands out lies in its range for outgoing connections, and while
// the device is down any connection of this host may take it: the device
// then cannot come back. Ports are therefore taken below that range.
//
// Emulators of parallel tests pick from the same range, and one of them
// could take the port of another's device while that device is down. Each
// emulator therefore claims the ports of its devices for as long as it
// runs, and picks no port that another holds.

#include <QtGlobal>

#include <functional>

namespace devsim {

// The first port of the system's range for outgoing connections.
int outgoingPortsStart();

// Claims `port` among the emulators of this host until this process ends.
// True when this process holds the claim, now or from before; false when
// another process holds it.
bool claimPort(quint16 port);
// Gives up this process's claim on `port`, if it holds one.
void releasePort(quint16 port);

// Calls listen(port) with a free port below the system's range for
// outgoing connections when `configured` is 0, else with `configured`.
// Falls back to listen(0) when no port below the range is free. True when
// a listen succeeded.
bool listenOnStablePort(quint16 configured, const std::function<bool(quint16)> &listen);

} // namespace devsim
