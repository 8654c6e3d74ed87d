#pragma once

// One TCP connection, optionally under TLS, used by a single thread in
// non-blocking mode. Waits honour a wake descriptor so that a stop request
// interrupts a connect or a handshake at once. The connect and the TLS
// handshake also go in steps, for an event loop that serves many logins.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace dodiv {

class Transport
{
public:
    enum class Io { Ok, WouldBlock, Closed };
    // A step of a connect or handshake: done, waiting for stepEvents(), or
    // failed (error says why).
    enum class Step { Done, Pending, Failed };

    Transport() = default;
    ~Transport();
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    // Resolves and connects within timeoutMs; false on failure, time-out or
    // when the wake descriptor became readable.
    bool connectTo(const std::string &host, uint16_t port, int timeoutMs, int wakeFd,
                   std::string *error);
    // TLS client handshake; on success the SHA-256 fingerprint (hex) of the
    // device certificate.
    bool startTls(SSL_CTX *ctx, int timeoutMs, int wakeFd, std::string *fingerprint,
                  std::string *error);

    // The connect in steps: resolves and starts connecting to the first
    // address; connectStep() looks whether it stands, moving on to the next
    // address when one refused.
    Step connectStart(const std::string &host, uint16_t port, std::string *error);
    Step connectStep(std::string *error);
    // The TLS handshake in steps; done gives the fingerprint as startTls.
    Step tlsStep(SSL_CTX *ctx, std::string *fingerprint, std::string *error);
    // What the step in progress waits for.
    short stepEvents() const { return m_stepEvents; }
    // Changes whenever a socket opens or closes, so that a watcher knows its
    // registration went with the old one even when the number is the same.
    uint64_t generation() const { return m_generation; }

    Io read(char *buffer, size_t capacity, size_t *got);
    Io write(const char *data, size_t length, size_t *written);
    // Events to poll for, given whether output is waiting.
    short pollEvents(bool wantWrite) const;
    // Bytes already inside the TLS layer, which poll cannot see.
    bool hasBuffered() const;
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    bool isTls() const { return m_ssl != nullptr; }
    // Ends both directions for the peer while the descriptor stays valid
    // for the thread that polls it (any thread).
    void shutdownBoth();
    void close();

private:
    struct Address
    {
        sockaddr_storage address;
        socklen_t length;
    };
    Step connectNext(std::string *error);
    void closeSocket();

    int m_fd = -1;
    uint64_t m_generation = 0;
    short m_stepEvents = 0;
    std::vector<Address> m_addresses; // not yet tried
    bool m_connected = false;
    SSL *m_ssl = nullptr;
    bool m_readWantsWrite = false;
    bool m_writeWantsRead = false;
    bool m_mayHoldRecords = false; // the last read gave data, so more may wait
};

// Waits until fd has one of events or the wake descriptor is readable.
// Returns 1 ready, 0 time-out, -1 woken or error.
int waitFor(int fd, short events, int timeoutMs, int wakeFd);

// Milliseconds to wait for t, rounded up, at most an hour.
int msUntil(std::chrono::steady_clock::time_point t, std::chrono::steady_clock::time_point now);

// The SSL context of every session: TLS 1.2 or later, no chain
// verification (devices are self-signed; the fingerprint is pinned).
SSL_CTX *newClientContext();

// Blocks SIGPIPE in the calling thread; a write to a closed socket then
// returns EPIPE instead of ending the process.
void blockSigpipe();

} // namespace dodiv
