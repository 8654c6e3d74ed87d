// The command entry point: parses the caller's JSON command, keeps the
// library's handles (logins, streams, downloads, talks) and forwards to the
// device what only the device can answer. The caller-side members of a
// command ("CALLBACK", "USERDATA", "HWND", the password) never leave the
// process.
#include "napi.h"

#include "napijson.h"
#include "napilog.h"
#include "napipins.h"
#include "napisession.h"

#include "avapi/avapi.h"
#include "dodiv/piecewriter.h"
#include "rodede/rodede.h"

#include <cstring>
#include <optional>
#include <map>
#include <memory>
#include <mutex>

namespace {

using napi::Session;
using napi::Stream;
using napi::uintOf;

// Where a talk's microphone frames go; the capture callback's user record.
struct TalkLink
{
    // Shared ownership, so the session still exists while the capture callback holds a bare
    // pointer to this record.
    std::shared_ptr<Session> session;
    uint32_t stream = 0;
};

// One running stream of any kind. Plays are copied out of the maps by value, but the copies share
// session, talk and state, so setting cancel through one copy is seen through all. Live and
// playback streams fill the ports and the decoder, a download fills the state's writer, a talk has
// one port and its link.
struct Play
{
    std::shared_ptr<Session> session;
    std::shared_ptr<TalkLink> talk; // talks only; outlives the capture
    uint32_t stream = 0;
    std::shared_ptr<Stream> state;
    // 0 until the device has accepted a live or playback stream; downloads and talks keep 0, and
    // destroyPlayers then releases no decoder.
    uint32_t decoder = 0;
    uint32_t login = 0;
};

// Guards the maps, both counters and g_initialised. It is not recursive and is held only for short
// lookups and changes, never across a call into a session or the player library, which may block
// or run callbacks.
std::mutex g_mutex;
bool g_initialised = false;
napi::SessionOptions g_options;
std::map<uint32_t, std::shared_ptr<Session>> g_logins;
std::map<uint32_t, Play> g_plays;    // live and playback streams, by play handle
std::map<uint32_t, Play> g_commands; // downloads, by command handle
std::map<uint32_t, Play> g_talks;    // by login handle
// Logins, plays and downloads draw from this one counter, so a handle passed to a command of the
// wrong kind normally finds nothing. UNINIT does not reset it, so handles from before are not
// handed out again straight away.
uint32_t g_nextHandle = 2;
uint32_t g_nextStream = 1;

// Handles are never 0 or 1: the client marks a group that has not started
// with 1.
uint32_t newHandle()
{
    // The caller holds g_mutex. After 0xffffffff the counter wraps to 0 and is lifted to 2, so the
    // next handle is 2.
    uint32_t h = g_nextHandle++;
    if (g_nextHandle < 2)
        g_nextHandle = 2;
    return h;
}

uint32_t newStreamId()
{
    // The caller holds g_mutex. The wrap skips 0, the value a Play has before it gets a stream id.
    uint32_t id = g_nextStream++;
    if (g_nextStream == 0)
        g_nextStream = 1;
    return id;
}

void *pointerOf(const Json::Value &v)
{
    // Pointers travel through the JSON as unsigned integers. A missing member, a negative number
    // or a string gives null.
    return v.isUInt64() ? reinterpret_cast<void *>(static_cast<uintptr_t>(v.asUInt64())) : nullptr;
}

std::string textOf(const Json::Value &v)
{
    return v.isString() ? v.asString() : std::string();
}

bool writeReply(const std::string &text, char *reply, int32_t size)
{
    // The terminator counts too: a text of 10 characters needs a size of 11. A text that does not
    // fit is refused rather than cut, as half a JSON object would be useless to the caller.
    if (!reply || size <= 0 || text.size() + 1 > size_t(size))
        return false;
    std::memcpy(reply, text.c_str(), text.size() + 1);
    return true;
}

std::shared_ptr<Session> loginOf(const Json::Value &param)
{
    // Takes g_mutex inside sessionOfLogin, so it must not be called with the lock held.
    return napi::sessionOfLogin(uintOf(param["HDEV"]));
}

// The decoder is released before the ports it was registered with are destroyed. The ports stay
// listed in the state, so this may run only once for a play; takeFrom and endAllOf ensure that by
// erasing the entry first.
void destroyPlayers(const Play &play)
{
    if (play.decoder)
        avapi::releaseDecoder(play.decoder);
    if (play.state) {
        for (int32_t port : play.state->ports)
            RODedeDestroyPlayInstance(port);
    }
}

// Ends a stream: no callback of it runs once this returned.
void endPlay(const Play &play, const char *stopKey)
{
    if (play.session) {
        // The stream is detached from the session before the players go, so that no late frame is
        // meant for a destroyed port.
        play.session->removeStream(play.stream);
        Json::Value param(Json::objectValue);
        param["STREAM"] = play.stream;
        // A null key leaves the device untold, which suits a logout where the whole session stops
        // next. The result of the request is ignored, because the local side has to be cleaned up
        // even when the device is gone.
        if (stopKey)
            play.session->request(stopKey, param, nullptr);
    }
    destroyPlayers(play);
}

// Finding and erasing under one lock means that of two threads stopping the same handle only one
// gets the play; the other gets nothing and its command fails.
std::optional<Play> takeFrom(std::map<uint32_t, Play> &map, uint32_t handle)
{
    std::lock_guard lock(g_mutex);
    auto it = map.find(handle);
    if (it == map.end())
        return std::nullopt;
    Play p = it->second;
    map.erase(it);
    return p;
}

// Returns a copy, whose shared pointers keep the session and the state alive after the lock is
// released, even if another thread ends the play meanwhile.
std::optional<Play> findIn(std::map<uint32_t, Play> &map, uint32_t handle)
{
    std::lock_guard lock(g_mutex);
    auto it = map.find(handle);
    return it == map.end() ? std::nullopt : std::optional<Play>(it->second);
}

int32_t login(const Json::Value &param, uint32_t *handle, int32_t *error)
{
    const std::string host = textOf(param["DEVIP"]);
    const uint32_t port = uintOf(param["DEVPORT"]);
    // Checked before the cast to 16 bits, which would turn port 65537 into port 1.
    if (!handle || host.empty() || port == 0 || port > 65535)
        return NAPI_FAIL;
    auto session = std::make_shared<Session>(
        host, uint16_t(port), textOf(param["USERNAME"]), textOf(param["PASSWORD"]),
        reinterpret_cast<NAPI_Callback>(pointerOf(param["CALLBACK"])),
        pointerOf(param["USERDATA"]), g_options);
    session->start();
    // Blocks the caller without holding g_mutex, so other commands go on. With a connect timeout
    // of 5000 ms and a reply timeout of 3000 ms it waits up to 13000 ms.
    const int outcome =
        session->waitFirstOutcome(g_options.connectTimeoutMs * 2 + g_options.replyTimeoutMs);
    // A positive outcome is a refusal code. The command still returns NAPI_OK, but without a
    // handle, so the caller has to look at the error word. Any other outcome keeps the session and
    // hands out a handle, even if the device has not been reached yet.
    if (outcome > 0) {
        session->stop();
        if (error)
            *error = outcome;
        return NAPI_OK;
    }
    std::lock_guard lock(g_mutex);
    const uint32_t h = newHandle();
    g_logins[h] = std::move(session);
    *handle = h;
    return NAPI_OK;
}

void endAllOf(const std::shared_ptr<Session> &session, uint32_t loginHandle)
{
    // Entries are gathered and erased under the lock but ended after it is released, since endPlay
    // calls into the session and the player library.
    std::vector<std::pair<Play, const char *>> ending;
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_plays.begin(); it != g_plays.end();) {
            if (it->second.session == session) {
                ending.push_back({it->second, nullptr});
                it = g_plays.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = g_commands.begin(); it != g_commands.end();) {
            if (it->second.session == session) {
                // Set here as in stopDownload, before the stream is taken from the session.
                it->second.state->cancel = true;
                ending.push_back({it->second, nullptr});
                it = g_commands.erase(it);
            } else {
                ++it;
            }
        }
        // A login has at most one talk, stored under the login handle itself, so a lookup replaces
        // the scan.
        auto talk = g_talks.find(loginHandle);
        if (talk != g_talks.end()) {
            ending.push_back({talk->second, nullptr});
            g_talks.erase(talk);
        }
    }
    for (auto &[play, key] : ending)
        endPlay(play, key);
}

int32_t logout(const Json::Value &param)
{
    const uint32_t h = uintOf(param["HDEV"]);
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_logins.find(h);
        if (it == g_logins.end())
            return NAPI_FAIL;
        session = it->second;
        // Erased first, so that no later command finds the session by its handle. Its streams end
        // next, while the session is still running, and the session stops last.
        g_logins.erase(it);
    }
    endAllOf(session, h);
    session->stop();
    return NAPI_OK;
}

// Commands the device answers with a "RESPONSE" object copied to the reply.
int32_t forward(const std::string &key, const Json::Value &param, char *reply, int32_t size)
{
    auto session = loginOf(param);
    if (!session)
        return NAPI_FAIL;
    Json::Value sent = param;
    // The handle means something only inside this process.
    sent.removeMember("HDEV");
    Json::Value answer;
    if (!session->request(key, sent, &answer))
        return NAPI_FAIL;
    // A caller that wants no answer, as with a control command, may pass no buffer; the device has
    // carried out the request by then.
    if (!reply)
        return NAPI_OK;
    // The one forwarded command whose reply is plain text instead of a JSON object.
    if (key == "GETDEVTIME")
        return writeReply(textOf(answer["TEXT"]), reply, size) ? NAPI_OK : NAPI_FAIL;
    Json::Value out(Json::objectValue);
    // Only this member is passed on; whatever else the answer holds is dropped.
    out["RESPONSE"] = answer["RESPONSE"];
    return writeReply(napi::compact(out), reply, size) ? NAPI_OK : NAPI_FAIL;
}

int32_t startStream(const std::string &key, const Json::Value &param, uint32_t *handle)
{
    auto session = loginOf(param);
    if (!session || !handle)
        return NAPI_FAIL;
    const bool live = key == "REALPLAY";
    auto state = std::make_shared<Stream>();
    state->kind = live ? Stream::Kind::Live : Stream::Kind::Playback;
    state->callback = reinterpret_cast<NAPI_Callback>(pointerOf(param["CALLBACK"]));
    state->user = pointerOf(param["USERDATA"]);
    std::vector<void *> windows;
    const Json::Value &hwnd = param["HWND"];
    // HWND is either one window or an array of them.
    if (hwnd.isArray()) {
        for (const Json::Value &w : hwnd)
            windows.push_back(pointerOf(w));
    } else {
        windows.push_back(pointerOf(hwnd));
    }
    const uint32_t channel = uintOf(param["CHANNEL"]);
    if (live) {
        state->channels.push_back(channel);
    } else {
        // A playback names its channels as a mask; the k-th set bit is shown
        // in the k-th window.
        for (uint32_t bit = 0; bit < 32; ++bit) {
            // A mask of 5 has bits 0 and 2 set and gives the channels 0 and 2, shown in the first
            // and second window. Fewer windows than channels are accepted, more are not.
            if (channel & (1u << bit))
                state->channels.push_back(bit);
        }
        if (state->channels.empty() || windows.size() > state->channels.size())
            return NAPI_FAIL;
    }
    if (windows.empty() || windows.size() > 16)
        return NAPI_FAIL;
    for (void *w : windows) {
        const int32_t port =
            RODedeCreatePlayInstance(live ? RODEDE_KIND_LIVE : RODEDE_KIND_PLAYBACK);
        // Port 0 means the player could not be made. Leaving the loop makes the counts differ, and
        // the check below then destroys the players made so far.
        if (!port)
            break;
        state->ports.push_back(port);
        // Without a window the player still starts, only with no place to draw.
        if (w)
            RODedeSetPlayWnd(port, w);
        RODedeStartPlay(port);
    }
    // Only the first player reports its messages, so that one playback is not reported once per
    // window. It gets a bare pointer to the state, which the Play keeps alive until the players
    // are destroyed.
    if (!live && !state->ports.empty())
        RODedeSetCallbackMessageEx(state->ports.front(), &Stream::onPlayerMessage, state.get());
    Play play;
    play.session = session;
    play.state = state;
    if (state->ports.size() != windows.size()) {
        destroyPlayers(play);
        return NAPI_FAIL;
    }
    {
        std::lock_guard lock(g_mutex);
        play.stream = newStreamId();
    }
    // The stream is known before the device starts it, so that its first
    // (key) frames are not lost.
    session->addStream(play.stream, state);
    Json::Value sent(Json::objectValue);
    sent["STREAM"] = play.stream;
    sent["CHANNEL"] = channel;
    if (live)
        sent["STREAMTYPE"] = param["STREAMTYPE"];
    else
        sent["STARTTIME"] = param["STARTTIME"];
    // Undoes the steps above in reverse. No stop command is sent, as the device did not confirm
    // the stream.
    if (!session->request(key, sent, nullptr)) {
        session->removeStream(play.stream);
        destroyPlayers(play);
        return NAPI_FAIL;
    }
    // Registered only after the device agreed, so the failure paths above have no decoder to
    // release.
    play.decoder = avapi::registerDecoder(state->ports);
    std::lock_guard lock(g_mutex);
    const uint32_t h = newHandle();
    g_plays[h] = play;
    *handle = h;
    return NAPI_OK;
}

int32_t onTalkCapture(const void *data, int32_t length, void *user)
{
    // Points to the TalkLink owned by Play::talk. Whoever ends the talk holds a copy of the Play
    // until its port is destroyed, so the link outlives the last capture.
    auto *link = static_cast<TalkLink *>(user);
    if (data && length > 0)
        link->session->sendMedia(link->stream,
                                 std::string(static_cast<const char *>(data), size_t(length)));
    return 0;
}

int32_t startTalk(const Json::Value &param)
{
    const uint32_t login = uintOf(param["HDEV"]);
    auto session = loginOf(param);
    if (!session)
        return NAPI_FAIL;
    {
        std::lock_guard lock(g_mutex);
        // One talk per login; a second TALKSTART fails until TALKSTOP or a logout has removed the
        // first.
        if (g_talks.count(login))
            return NAPI_FAIL;
    }
    Play play;
    play.session = session;
    play.login = login;
    play.state = std::make_shared<Stream>();
    play.state->kind = Stream::Kind::Talk;
    const int32_t port = RODedeCreatePlayInstance(RODEDE_KIND_TALK);
    if (!port)
        return NAPI_FAIL;
    play.state->ports.push_back(port);
    {
        std::lock_guard lock(g_mutex);
        play.stream = newStreamId();
    }
    play.talk = std::make_shared<TalkLink>(TalkLink{session, play.stream});
    session->addStream(play.stream, play.state);
    Json::Value sent(Json::objectValue);
    sent["STREAM"] = play.stream;
    const RODedeAudioFormat format = {8000, 16, RODEDE_AUDIO_PCMU, 0, 0};
    // The order matters: the device must accept the talk first, and the callback is set before
    // capturing starts so that the first microphone frames have somewhere to go. The first failure
    // skips the rest, and endPlay undoes whatever was done, including the stream on the device.
    if (!session->request("TALKSTART", sent, nullptr) ||
        RODedeRegisterSetDualCallback(port, &onTalkCapture, play.talk.get()) != RODEDE_OK ||
        RODedeStartDualTalk(port, &format) != RODEDE_OK) {
        endPlay(play, "TALKSTOP");
        return NAPI_FAIL;
    }
    std::lock_guard lock(g_mutex);
    g_talks[login] = play;
    return NAPI_OK;
}

int32_t startDownload(const Json::Value &param, uint32_t *handle)
{
    auto session = loginOf(param);
    const std::string deviceFile = textOf(param["DEVFILENAME"]);
    const std::string saveFile = textOf(param["SAVEFILENAME"]);
    if (!session || !handle || deviceFile.empty() || saveFile.empty())
        return NAPI_FAIL;
    Play play;
    play.session = session;
    play.state = std::make_shared<Stream>();
    play.state->kind = Stream::Kind::Download;
    play.state->writer = std::make_unique<dodiv::PieceWriter>(saveFile, 0);
    // The target file is opened before the device is asked, so a path that cannot be written costs
    // no transfer.
    if (!play.state->writer->open())
        return NAPI_FAIL;
    {
        std::lock_guard lock(g_mutex);
        play.stream = newStreamId();
    }
    session->addStream(play.stream, play.state);
    Json::Value sent(Json::objectValue);
    sent["STREAM"] = play.stream;
    sent["DEVFILENAME"] = deviceFile;
    Json::Value answer;
    if (!session->request("DOWNLOADVIDEO", sent, &answer)) {
        // Data may have arrived before the request failed, so the download is cancelled as well as
        // detached.
        play.state->cancel = true;
        session->removeStream(play.stream);
        return NAPI_FAIL;
    }
    const Json::Value &total =
        napi::objectMember(napi::objectMember(answer, "RESPONSE"), "TOTALSIZE");
    // 0 when the device names no size; GETPROGRESS then reports a total of 0.
    play.state->total = total.isUInt64() ? total.asUInt64() : 0;
    std::lock_guard lock(g_mutex);
    const uint32_t h = newHandle();
    g_commands[h] = play;
    *handle = h;
    return NAPI_OK;
}

int32_t progress(const Json::Value &param, char *reply, int32_t size)
{
    // The entry stays after the download has finished, so its final state can still be read;
    // STOPCOMMAND, LOGOUT or UNINIT removes it.
    const auto play = findIn(g_commands, uintOf(param["HCOM"]));
    if (!play)
        return NAPI_FAIL;
    Json::Value out(Json::objectValue);
    Json::Value &response = out["RESPONSE"];
    // The three values are read one after the other while data may still arrive, so they need not
    // belong to exactly the same moment.
    response["STATE"] = play->state->state.load();
    response["TOTALSIZE"] = Json::UInt64(play->state->total.load());
    response["GETSIZE"] = Json::UInt64(play->state->got.load());
    return writeReply(napi::compact(out), reply, size) ? NAPI_OK : NAPI_FAIL;
}

int32_t stopDownload(const Json::Value &param)
{
    const auto play = takeFrom(g_commands, uintOf(param["HCOM"]));
    if (!play)
        return NAPI_FAIL;
    play->state->cancel = true;
    endPlay(*play, "STOPCOMMAND");
    return NAPI_OK;
}

int32_t onPlayer(const std::string &key, const Json::Value &param, uint32_t *handle)
{
    const auto play = findIn(g_plays, uintOf(param["HPLAY"]));
    if (!play || play->state->ports.empty())
        return NAPI_FAIL;
    // With several windows, pictures and recordings are taken from the first one only.
    const int32_t port = play->state->ports.front();
    if (key == "GETDECODER") {
        if (!handle)
            return NAPI_FAIL;
        *handle = play->decoder;
        return NAPI_OK;
    }
    const std::string file = textOf(param["FILENAME"]);
    if (key == "CAPTUREPIC")
        return !file.empty() && RODedeCapturePicture(port, file.c_str()) == RODEDE_OK ? NAPI_OK
                                                                                       : NAPI_FAIL;
    if (key == "RECORDSTART")
        return !file.empty() && RODedeStartlocalrecord(port, file.c_str(), 0, 0) == RODEDE_OK
                   ? NAPI_OK
                   : NAPI_FAIL;
    if (key == "RECORDSTOP")
        return RODedeStoplocalrecord(port, nullptr, nullptr) == RODEDE_OK ? NAPI_OK : NAPI_FAIL;
    if (key == "REMOTEPLAYSEEK") {
        // Marked before the request goes out, because frames can arrive before its answer does. A
        // refused seek clears the mark again; after an accepted one it is still set when this
        // returns.
        play->session->setSeeking(play->stream, true);
        Json::Value sent(Json::objectValue);
        sent["STREAM"] = play->stream;
        sent["STARTTIME"] = param["STARTTIME"];
        if (play->session->request(key, sent, nullptr))
            return NAPI_OK;
        play->session->setSeeking(play->stream, false);
        return NAPI_FAIL;
    }
    return NAPI_FAIL;
}

void uninit()
{
    std::map<uint32_t, std::shared_ptr<Session>> logins;
    {
        std::lock_guard lock(g_mutex);
        logins.swap(g_logins);
        // Cleared in the same locked step that empties the login map, so a command arriving from
        // here on is refused while the sessions are still being ended.
        g_initialised = false;
    }
    for (auto &[h, session] : logins) {
        endAllOf(session, h);
        session->stop();
    }
    // Comes last, when the streams and sessions have been shut down.
    avapi::closeFiles();
}

int32_t run(const std::string &key, const Json::Value &param, uint32_t *handle, char *reply,
            int32_t size, int32_t *error)
{
    // INIT and UNINIT stand before both checks below: they work in either state and need no PARAM.
    if (key == "INIT") {
        RODedeInitPlayLib(0, 0, 0);
        std::lock_guard lock(g_mutex);
        g_initialised = true;
        return NAPI_OK;
    }
    if (key == "UNINIT") {
        uninit();
        return NAPI_OK;
    }
    {
        std::lock_guard lock(g_mutex);
        if (!g_initialised)
            return NAPI_FAIL;
    }
    // The handlers look members up by name, which the JSON library allows only on an object; a
    // missing member then reads as null.
    if (!param.isObject())
        return NAPI_FAIL;
    if (key == "LOGIN")
        return login(param, handle, error);
    if (key == "LOGOUT")
        return logout(param);
    // Only the commands listed here are passed to the device as they come; an unlisted key is
    // refused at the end.
    if (key == "GETCHANNELINFO" || key == "GETVIDEOPARAM" || key == "SETVIDEOPARAM" ||
        key == "CONTROLPTZ" || key == "SEARCHMONTH" || key == "SEARCHDAY" || key == "GETDEVTIME")
        return forward(key, param, reply, size);
    if (key == "REALPLAY" || key == "REMOTEPLAY")
        return startStream(key, param, handle);
    if (key == "REALPLAYSTOP" || key == "REMOTEPLAYSTOP") {
        const auto play = takeFrom(g_plays, uintOf(param["HPLAY"]));
        if (!play)
            return NAPI_FAIL;
        // The caller's own key doubles as the stop command sent to the device.
        endPlay(*play, key.c_str());
        return NAPI_OK;
    }
    if (key == "GETDECODER" || key == "CAPTUREPIC" || key == "RECORDSTART" ||
        key == "RECORDSTOP" || key == "REMOTEPLAYSEEK")
        return onPlayer(key, param, handle);
    if (key == "TALKSTART")
        return startTalk(param);
    if (key == "TALKSTOP") {
        // Talks are looked up by the login handle, as TALKSTART hands out none of its own.
        const auto play = takeFrom(g_talks, uintOf(param["HDEV"]));
        if (!play)
            return NAPI_FAIL;
        endPlay(*play, "TALKSTOP");
        return NAPI_OK;
    }
    if (key == "DOWNLOADVIDEO")
        return startDownload(param, handle);
    if (key == "GETPROGRESS")
        return progress(param, reply, size);
    if (key == "STOPCOMMAND")
        return stopDownload(param);
    napi::debugLine("unknown command refused");
    return NAPI_FAIL;
}

} // namespace

// The returned pointer keeps the session alive for the caller even if a logout removes it from the
// map at the same moment.
std::shared_ptr<napi::Session> napi::sessionOfLogin(uint32_t handle)
{
    std::lock_guard lock(g_mutex);
    auto it = g_logins.find(handle);
    return it == g_logins.end() ? nullptr : it->second;
}

int32_t NAPI_JsonCommand(const char *json, uint32_t *handle, char *reply, int32_t replySize,
                         int32_t *error)
{
    // Emptied before anything can fail, so a failed command leaves an empty string instead of an
    // earlier reply.
    if (reply && replySize > 0)
        reply[0] = 0;
    Json::Value command;
    if (!json || !napi::parseObject(json, &command) || !command["KEY"].isString()) {
        napi::debugLine("a command that does not parse refused");
        return NAPI_FAIL;
    }
    return run(command["KEY"].asString(), command["PARAM"], handle, reply, replySize, error);
}

int32_t NAPI_SetOption(int32_t option, int32_t value)
{
    // Zero and negative times are refused for every option. INIT is not required, so options can
    // be set before it.
    if (value <= 0)
        return NAPI_FAIL;
    std::lock_guard lock(g_mutex);
    switch (option) {
    case NAPI_OPT_CONNECT_TIMEOUT_MS:
        g_options.connectTimeoutMs = value;
        return NAPI_OK;
    case NAPI_OPT_REPLY_TIMEOUT_MS:
        g_options.replyTimeoutMs = value;
        return NAPI_OK;
    case NAPI_OPT_RECONNECT_MS:
        g_options.reconnectMs = value;
        return NAPI_OK;
    case NAPI_OPT_HELD_MS:
        g_options.heldMs = value;
        return NAPI_OK;
    default:
        return NAPI_FAIL;
    }
}

void NAPI_ForgetPin(const char *host, uint16_t port)
{
    if (host)
        napi::forgetPin(host, port);
}
