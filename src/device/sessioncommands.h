#pragma once

class QLUFactory;

// Commands whose answer nobody reads, such as the status subscriptions made
// as a device comes online: queued on the session without waiting for the
// device, so that the GUI thread does not wait once per device.
void DevSimpleCmdNoWait(QLUFactory *session, int a, int b, int c, int d);
