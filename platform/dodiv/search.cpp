// LAN search and the network change of a found device, over UDP to the
// configured target (loopback unless the caller sets another address).

#include "auth.h"
#include "dodiv.h"
#include "library.h"
#include "log.h"
#include "replies.h"
#include "transport.h"
#include "wire.h"

#include <chrono>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace dodiv;
using Clock = std::chrono::steady_clock;

namespace {

// One UDP socket together with the resolved address it sends to. It owns both, and the destructor
// frees whatever an open() that failed halfway had already obtained. Call open() once, and send()
// only after it succeeded.
class UdpSocket
{
public:
    ~UdpSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_target)
            ::freeaddrinfo(m_target);
    }

    bool open(const std::string &host, int port)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &m_target) != 0 || !m_target)
            return false;
        // Only the first resolved address is used, and the socket takes its family so that
        // sendto() can accept that address.
        m_fd = ::socket(m_target->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        // Needed only when the configured target is a broadcast address.
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        // Every device answers the one probe at once; the default buffer
        // holds about a hundred answers and drops the rest of a larger LAN.
        const int buffer = 1 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        return true;
    }

    bool send(const std::string &datagram)
    {
        // The socket is never connected, so answers can arrive from addresses other than the
        // target, as they do after a broadcast. In return receive() takes datagrams from any
        // sender, and callers have to match the nonce or MAC themselves.
        return ::sendto(m_fd, datagram.data(), datagram.size(), 0, m_target->ai_addr,
                        m_target->ai_addrlen) == ssize_t(datagram.size());
    }

    // Waits up to timeoutMs for one datagram; false on time-out.
    bool receive(wire::Message *out, int timeoutMs)
    {
        pollfd fd{m_fd, POLLIN, 0};
        // With a time-out of 0 this still picks up a datagram that is already waiting. A poll
        // error or an interrupting signal also ends up as false.
        if (::poll(&fd, 1, timeoutMs) <= 0)
            return false;
        char buffer[2048];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        // A malformed datagram still counts as received. Returning false would look like a
        // time-out, and the network change would give up although time is left.
        if (!wire::decodeDatagram(buffer, size_t(n), out)) {
            debugLine("malformed datagram (%zd bytes) dropped", n);
            out->kind = 0;
        }
        return true;
    }

private:
    int m_fd = -1;
    addrinfo *m_target = nullptr;
};

// Clamped at 0 because poll() takes a negative time-out as waiting without end. Fractions are cut
// off, so 0.9 ms left already counts as 0.
int msLeft(Clock::time_point deadline)
{
    const auto d =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return d < 0 ? 0 : int(d);
}

// Calls back once for each matching answer, then once with nullptr as the end mark, also when the
// target cannot be used or the library is being released. The record lives on this stack, so a
// callback must copy what it wants to keep. Repeated answers are not merged.
void runSearch(Options options, DODivSearchCallback callback, void *user)
{
    UdpSocket socket;
    const std::string nonce = auth::randomBytes(16);
    if (socket.open(options.searchAddress, options.searchPort)) {
        wire::Writer probe(wire::SearchProbe, 0);
        probe.bytes(wire::TNonce, nonce);
        if (!socket.send(probe.finish()))
            debugLine("LAN search probe could not be sent");
        const auto deadline = Clock::now() + std::chrono::milliseconds(options.searchMs);
        while (!Library::instance().releasing()) {
            const int left = msLeft(deadline);
            if (left == 0)
                break;
            wire::Message reply;
            DODivSearchRecord record;
            // Waits in slices of 100 ms at most, so that a release of the library is noticed soon
            // even when the search runs for seconds.
            if (socket.receive(&reply, std::min(left, 100)) &&
                parseSearchReply(reply, nonce, &record))
                callback(&record, user);
        }
    } else {
        debugLine("LAN search target cannot be used");
    }
    callback(nullptr, user);
}

} // namespace

// Returns 1 as soon as the worker is started; the callback then runs on that worker's thread. The
// parameter block may go away after the call, since its fields are captured by value, but whatever
// user points to must last until the nullptr call.
extern "C" int DODivSearchDev(const DODivSearchParam *param)
{
    if (!param || !param->callback || !Library::instance().initialized())
        return 0;
    const Options options = Library::instance().options();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([options, callback = param->callback, user = param->user, done] {
        blockSigpipe();
        runSearch(options, callback, user);
        *done = true;
    });
    Library::instance().addWorker(std::move(worker), done);
    return 1;
}

// Blocks the caller while it fetches a nonce from the device and then sends the change with a
// proof built on it. Both waits share one deadline. The result is 1 only when the device confirmed
// the change; 0 after the change was sent does not prove that the device kept its old settings,
// since the answer may have been lost.
extern "C" int DODivSetNewDevInfo(const DODivNewDevInfo *info)
{
    if (!info || !Library::instance().initialized())
        return 0;
    const Options options = Library::instance().options();
    DODivNewDevInfo request;
    // Works on a copy, because the password is blanked below and the caller's record must stay as
    // it was.
    std::memcpy(&request, info, sizeof request);
    // strnlen() stops at the field's width, so a password that fills it without a final zero is
    // still read correctly.
    const std::string password(request.password,
                               strnlen(request.password, sizeof request.password));
    const std::string mac(request.mac, strnlen(request.mac, sizeof request.mac));
    // The password proves itself through the device's challenge instead of
    // travelling in the datagram.
    std::memset(request.password, 0, sizeof request.password);

    UdpSocket socket;
    if (!socket.open(options.searchAddress, options.searchPort))
        return 0;
    wire::Writer challenge(wire::NetChallenge, 0);
    challenge.text(wire::TMac, mac);
    if (!socket.send(challenge.finish()))
        return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.requestTimeoutMs);
    std::string nonce;
    while (nonce.empty()) {
        wire::Message reply;
        if (!socket.receive(&reply, msLeft(deadline)))
            return 0;
        // Other devices may answer too, so the MAC has to come back byte for byte as it was sent.
        // Anything else is skipped and the wait goes on until the deadline.
        if (reply.kind == wire::NetChallengeReply && reply.bytes(wire::TMac) == mac &&
            reply.bytes(wire::TNonce).size() == auth::NonceSize)
            nonce.assign(reply.bytes(wire::TNonce));
    }
    // The proof covers exactly the bytes that are sent, with the password already blanked. request
    // must not change from here on, or proof and record no longer match.
    const std::string_view block(reinterpret_cast<const char *>(&request), sizeof request);
    wire::Writer change(wire::NetChange, 0);
    change.bytes(wire::TRecord, block)
        .bytes(wire::TNonce, nonce)
        .bytes(wire::TProof, auth::netChangeProof(password, nonce, block));
    if (!socket.send(change.finish()))
        return 0;
    for (;;) {
        wire::Message reply;
        if (!socket.receive(&reply, msLeft(deadline)))
            return 0;
        // A reply without a status counts as failed.
        if (reply.kind == wire::NetChangeReply && reply.bytes(wire::TMac) == mac)
            return reply.u32Or(wire::TStatus, wire::Failed) == wire::Ok ? 1 : 0;
    }
}
