#pragma once

// One login of the command library: a TLS connection to a device run by its
// own thread, which logs in with a proof instead of the password, reconnects
// after a loss, answers the callers' commands and feeds the streams of the
// login (live, playback, download, talk) that the device multiplexes on it.

#include "napi.h"
#include "napiwire.h"

#include "dodiv/pacing.h"

#include <json/value.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dodiv {
class PieceWriter;
class Transport;
} // namespace dodiv

namespace napi {

struct SessionOptions
{
    int connectTimeoutMs = 3000;
    int replyTimeoutMs = 5000;
    int reconnectMs = dodiv::Pacing::LongestMs; // the longest pause between attempts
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
    // Frames the player refused while full, by window; fed again later.
    std::vector<std::deque<std::string>> pending;
    // Downloads.
    std::unique_ptr<dodiv::PieceWriter> writer;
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

class Session
{
public:
    Session(std::string host, uint16_t port, std::string user, std::string password,
            NAPI_Callback callback, void *userData, SessionOptions options);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void start();
    // Waits for the first login's outcome: 0 logged in, a refusal code, or -1
    // when the device was not reached in time (the thread goes on trying).
    int waitFirstOutcome(int timeoutMs);
    // Stops the thread; no callback of the login or its streams runs after.
    void stop();

    // Sends {"KEY", "PARAM"} and waits for its reply; false when the device
    // is not connected, refused it or did not answer in time.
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

private:
    enum class Outcome { LoggedIn, Unreachable, Refused };

    void run();
    Outcome connectAndLogin();
    bool readFrameBlocking(wire::Frame *frame, int timeoutMs);
    bool writeAllBlocking(const std::string &bytes, int timeoutMs);
    void serve();
    void dispatch(const wire::Frame &frame);
    void onNotice(const std::string &payload);
    void onMedia(const std::string &payload);
    void feedPending();
    void hold(uint32_t id, Stream &stream, bool on);
    void reportPositions();
    void failPending();
    void wake();
    void callLogin(int type, int index = 0);
    void finishDownload(Stream &stream, bool ok);

    const std::string m_host;
    const uint16_t m_port;
    const std::string m_user;
    const std::string m_password; // kept for reconnections; never logged
    const NAPI_Callback m_callback;
    void *const m_userData;
    const SessionOptions m_options;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_wake[2] = {-1, -1};
    std::unique_ptr<dodiv::Transport> m_transport;
    wire::FrameReader m_reader;

    std::mutex m_outMutex;
    std::string m_out; // bytes for the device, written by the thread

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

} // namespace napi
