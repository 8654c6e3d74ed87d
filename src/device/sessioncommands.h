#pragma once

class QLUFactory;

// Commands whose answer nobody reads, such as the status subscriptions made
// as a device comes online: queued on the session without waiting for the
// device, so that the GUI thread does not wait once per device.
void DevSimpleCmdNoWait(QLUFactory *session, int a, int b, int c, int d);

// The head block of a parameter's current value, asked for without waiting:
// the answer comes to the login's receiver as a QParamReplyEvent. False when
// the question was not sent.
bool DevQueryParamHeadNoWait(QLUFactory *session, int paramId, int headSize);
