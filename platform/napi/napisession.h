#pragma once

// One login of the command library: a TLS connection to a device that logs
// in with a proof instead of the password, reconnects after a loss, answers
// the callers' commands and feeds the streams of the login (live, playback,
// download, talk) that the device multiplexes on it. It runs as rounds on
// one of the logins' IO loops that the first family's logins use as well
// (dodiv/ioloop.h), never waiting: a connect, a handshake, a greeting or a
// reconnection pause is a state the next round takes up, and a player or a
// download that is full keeps its frames and has the device hold the
// stream, so thousands of logins cost a few threads.

#include "napi.h"
#include "napiwire.h"

#include "dodiv/ioloop.h"
#include "dodiv/pacing.h"
#include "dodiv/transport.h"

#include <json/value.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dodiv {
class PieceWriter;
} // namespace dodiv

namespace napi {

struct SessionOptions
{
    int connectTimeoutMs = 3000;
    int replyTimeoutMs = 5000;
    int reconnectMs = dodiv::Pacing::LongestMs; // the longest pause between attempts
    int heldMs = dodiv::Pacing::HeldMs;         // up this long, a loss goes back at once
};

// A stream of the login: the player instances it feeds by window, or the
// file a download writes.
struct Stream
{
    enum class Kind { Live, Playback, Download, Talk };
    Kind kind = Kind::Live;
    uint32_t deviceStream = 0; // the device's id on the connection
    NAPI_Callback callback = nullptr;
    void *user = nullptr;
    std::vector<int32_t> ports;     // by window index
    std::vector<uint32_t> channels; // the channel each window shows
    // Frames the player refused while full, by window (a download's in
    // the first); fed again later.
    std::vector<std::deque<std::string>> pending;
    // Downloads.
    std::unique_ptr<dodiv::PieceWriter> writer;
    // The device sent the end: the file is finished once the frames still
    // waiting are written (by ending, or it failed).
    bool ending = false;
    bool endSent = false;
    int64_t endDueMs = 0;
    std::atomic<bool> cancel{false};
    std::atomic<int> state{1}; // 1 running, 2 failed, 3 done
    std::atomic<uint64_t> total{0};
    std::atomic<uint64_t> got{0};
    // Playbacks (under the session's stream lock): the device holds its
    // data while a player is full, and data from before a seek is dropped.
    bool held = false;
    bool seeking = false;
    int64_t reportedSecond = -1;

    Stream();
    ~Stream();
    // The player library's messages of a playback's first window.
    static void onPlayerMessage(int32_t code, void *user);
    int32_t portOfChannel(uint32_t channel) const;
};

class Session : public dodiv::Served, public std::enable_shared_from_this<Session>
{
public:
    Session(std::string host, uint16_t port, std::string user, std::string password,
            NAPI_Callback callback, void *userData, SessionOptions options);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Hands the login to an IO loop; with none to be had, the first
    // outcome is -1 and nothing runs.
    void start();
    // Waits for the first login's outcome: 0 logged in, a refusal code, or -1
    // when the device was not reached in time (the login goes on trying).
    int waitFirstOutcome(int timeoutMs);
    // No callback of the login or its streams runs after this returned
    // (unless it is called from one of them, which then ends the series).
    void stop();

    // Sends {"KEY", "PARAM"} and waits for its reply; false when the device
    // is not connected, refused it or did not answer in time. Refused in the
    // library's callbacks, which run on the login loops.
    bool request(const std::string &key, const Json::Value &param, Json::Value *reply);

    // Streams are entered once the device gave their id; removal waits for
    // a callback of the stream that is running.
    void addStream(uint32_t id, std::shared_ptr<Stream> stream);
    std::shared_ptr<Stream> removeStream(uint32_t id);
    // Sends a media frame on a stream (talk audio).
    void sendMedia(uint32_t stream, const std::string &frame);
    // From a seek until the device confirms it, the stream's data is from
    // before the seek and dropped; a refused seek ends it with false.
    void setSeeking(uint32_t stream, bool on);
    // Attempts since the reconnection pauses last started again (at the
    // start or after a session that held), as of the last loss.
    int pacedAttempts() const { return m_pacedAttempts; }

private:
    using Clock = dodiv::Served::Clock;
    // Where an attempt stands; each but Online and Paused until m_due.
    enum class Phase { Paused, Connecting, Securing, Greeting, LoggingIn, Online };
    enum class Outcome { LoggedIn, Unreachable, Refused, Lost };

    Round round(bool readable) override;
    Clock::time_point nextRound(Clock::time_point now) const override;
    int ioFd() const override { return m_transport.fd(); }
    uint64_t ioGeneration() const override { return m_transport.generation(); }
    short ioEvents() const override;
    void endRounds(Round how) override;
    const std::string &servedName() const override { return m_name; }

    // Takes the attempt or the session as far as it goes now; an outcome
    // once it ended.
    std::optional<Outcome> advance(bool readable, Clock::time_point now);
    std::optional<Outcome> startConnect(Clock::time_point now);
    std::optional<Outcome> connecting(Clock::time_point now);
    std::optional<Outcome> secure(Clock::time_point now);
    std::optional<Outcome> greeted(Clock::time_point now);
    std::optional<Outcome> loggingIn(Clock::time_point now);
    std::optional<Outcome> unreachable(const char *what);
    // Reads what the socket holds into the reader; false once closed.
    bool readAvailable();
    // Writes what it can of m_sending; false once closed.
    bool flush();
    std::optional<Outcome> serveRound(bool readable);
    // After the session of a login ended: its waiters fail, its output goes.
    void endSession();
    void settle(int outcome);
    void dispatch(const wire::Frame &frame);
    void onNotice(const std::string &payload);
    void onMedia(const std::string &payload);
    void feedPending();
    void feedDownload(uint32_t id, Stream &stream);
    void hold(uint32_t id, Stream &stream, bool on);
    void reportPositions();
    void failPending();
    void callLogin(int type, int index = 0);
    void failDownload(Stream &stream);

    const std::string m_host;
    const uint16_t m_port;
    const std::string m_user;
    const std::string m_password; // kept for reconnections; never logged
    const NAPI_Callback m_callback;
    void *const m_userData;
    const SessionOptions m_options;

    const std::string m_name; // host:port, for the loop's lines

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_pacedAttempts{0};

    // The loop's rounds only (and stop() under the round mutex).
    dodiv::Transport m_transport;
    wire::FrameReader m_reader;
    bool m_begun = false;
    bool m_first = true; // no outcome settled yet
    Phase m_phase = Phase::Paused;
    Clock::time_point m_due{};
    dodiv::Pacing m_pacing;
    std::string m_sending;
    // Rounds are due soon while frames wait for a full player or a
    // download ends, and for the playback positions' reports.
    bool m_waiting = false;
    bool m_reporting = false;

    std::mutex m_outMutex;
    std::string m_out; // bytes for the device, sent by the rounds

    struct Pending
    {
        bool done = false;
        bool ok = false;
        Json::Value reply;
    };
    std::mutex m_pendingMutex;
    std::condition_variable m_pendingCv;
    std::map<uint32_t, std::shared_ptr<Pending>> m_pending;
    uint32_t m_nextSeq = 1;
    bool m_connected = false; // under m_pendingMutex

    // Held while a stream callback runs, so a removal waits for it.
    std::mutex m_streamMutex;
    std::map<uint32_t, std::shared_ptr<Stream>> m_streams;
    int64_t m_lastReportMs = 0;

    std::mutex m_outcomeMutex;
    std::condition_variable m_outcomeCv;
    int m_outcome = -2; // -2 none yet
    int m_lastRefusal = 0;
};

// The session of a login handle; null for none.
std::shared_ptr<Session> sessionOfLogin(uint32_t handle);

} // namespace napi
