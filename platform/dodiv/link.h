#pragma once

// One TCP connection to a device as a single thread uses it: dialling
// (connect, TLS with the pinned fingerprint, the plain protocol's first
// ping), whole messages in and out with time-outs, and the descriptor that
// wakes any wait when the owner stops. Logins and streams both use it.

#include "transport.h"
#include "wire.h"

#include <string>

namespace dodiv {

class Link
{
public:
    enum class Dialed { Ok, Failed, PinChanged };

    explicit Link(int wakeFd) : m_wakeFd(wakeFd) {}

    // Connects to host:port; with tls the certificate must match the one
    // pinned for pinKey (pinned now when none is). The device then tells
    // plain from TLS by the first byte, so the plain protocol starts with a
    // ping. error says why it failed.
    Dialed dial(const std::string &host, uint16_t port, bool tls, int timeoutMs,
                const std::string &pinKey, std::string *error);
    // The two steps of dial: the TCP connection, then what goes over it
    // before the device's greeting.
    bool connect(const std::string &host, uint16_t port, int timeoutMs, std::string *error);
    Dialed secure(bool tls, int timeoutMs, const std::string &pinKey, std::string *error);
    // False on time-out, wake, a closed connection or a malformed frame
    // (after a debug line naming the peer).
    bool readMessage(wire::Message *out, int timeoutMs, const char *peer);
    bool sendNow(const std::string &frame, int timeoutMs);
    void close();

    Transport &transport() { return m_transport; }
    const Transport &transport() const { return m_transport; }
    wire::FrameReader &reader() { return m_reader; }
    int wakeFd() const { return m_wakeFd; }

private:
    Transport m_transport;
    wire::FrameReader m_reader;
    int m_wakeFd;
};

} // namespace dodiv
