// The file player over the player library: a registry of players (each one
// or more player-library instances by window index) and, for local files, a
// reporter thread that tells the position to the caller's callback.
#include "avapi.h"

#include "rodede/rodede.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Files get handles from 65536 up and decoders get lower ones, so the number alone tells which
// kind a player is; NAV_Close and closeFiles go by it.
constexpr uint32_t FirstFileHandle = 0x10000;
constexpr auto ReportInterval = std::chrono::milliseconds(250);

struct Osd
{
    NAV_OsdFun fun = nullptr;
    void *record = nullptr;
};

// Shared by the thread in report() and the thread that closes the player. Both the thread and the
// library's message callback hold a bare pointer to it, so it has to outlive both.
struct FileReporter
{
    NAV_Callback callback = nullptr;
    void *user = nullptr;
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    std::thread thread;
};

// The ports are filled in before insert() and not changed afterwards, so a holder of the shared
// pointer reads them without g_mutex.
struct Player
{
    std::vector<int32_t> ports;
    std::vector<std::unique_ptr<Osd>> osd; // by index, kept until release
    std::unique_ptr<FileReporter> reporter; // local files only
};

// Guards the map and both handle counters. No player-library call is made while it is held.
std::mutex g_mutex;
std::map<uint32_t, std::shared_ptr<Player>> g_players;
uint32_t g_nextDecoder = 2;
uint32_t g_nextFile = FirstFileHandle;
int32_t g_volume = 100;

// The returned shared pointer keeps the player and its overlay records alive for the caller, even
// when another thread takes the handle out meanwhile.
std::shared_ptr<Player> find(uint32_t handle)
{
    std::lock_guard lock(g_mutex);
    auto it = g_players.find(handle);
    return it == g_players.end() ? nullptr : it->second;
}

// Returns 0 for an unknown handle as well as for an index out of range. With ports {5, 9}, index 1
// gives 9 and index 2 gives 0.
int32_t portOf(uint32_t handle, int32_t index)
{
    auto p = find(handle);
    if (!p || index < 0 || size_t(index) >= p->ports.size())
        return 0;
    return p->ports[size_t(index)];
}

uint32_t insert(std::shared_ptr<Player> player, bool file)
{
    std::lock_guard lock(g_mutex);
    uint32_t &next = file ? g_nextFile : g_nextDecoder;
    // Decoder handles stay below the file handles; both skip 0 and 1.
    if (!file && next >= FirstFileHandle)
        next = 2;
    // A file counter that ran past the 32-bit maximum starts at 0 again; this puts it back to
    // 65536, out of the decoders' range.
    if (file && next < FirstFileHandle)
        next = FirstFileHandle;
    // After such a restart the counter can meet handles still in use, which are stepped over.
    while (g_players.count(next))
        ++next;
    const uint32_t handle = next++;
    g_players[handle] = std::move(player);
    return handle;
}

// Finding and removing happen under one lock, so of two closes at the same time only one gets the
// player and the other gets null.
std::shared_ptr<Player> take(uint32_t handle)
{
    std::lock_guard lock(g_mutex);
    auto it = g_players.find(handle);
    if (it == g_players.end())
        return nullptr;
    auto p = it->second;
    g_players.erase(it);
    return p;
}

void onFileMessage(int32_t code, void *user)
{
    auto *reporter = static_cast<FileReporter *>(user);
    if (code == RODEDE_MSG_END && reporter->callback)
        reporter->callback(7, reporter->user, nullptr, 0, 0);
}

// Runs on the reporter's own thread. The callback is called with the reporter's mutex held, so a
// close from another thread waits until a notice in progress has returned.
void report(int32_t port, FileReporter *reporter)
{
    std::unique_lock lock(reporter->mutex);
    // wait_for returns false when the 250 ms passed without a stop, which leads to one notice, and
    // true as soon as stop is set, so a close need not wait out the interval.
    while (!reporter->cv.wait_for(lock, ReportInterval, [reporter] { return reporter->stop; })) {
        int64_t startUs = 0, endUs = 0;
        // No usable time range at this moment only skips this notice; the thread tries again after
        // the next interval.
        if (RODedeGetPlayFileTimeRange(port, &startUs, &endUs) != RODEDE_OK || endUs < startUs)
            continue;
        // A position before the start of the range is raised to the start, which keeps CURSEC from
        // going negative.
        int64_t currentUs = RODedeGetCurPlayedTime(port);
        if (currentUs < startUs)
            currentUs = startUs;
        char text[128];
        // Whole seconds counted from the file's own start: a range of 5000000 to 65400000 us at
        // position 17900000 gives TOTALSEC 60 and CURSEC 12. The fixed text takes 51 characters,
        // so two 64-bit numbers still fit into 128.
        std::snprintf(text, sizeof text,
                      "{\"KEY\":\"FRAMEINFO\",\"PARAM\":{\"TOTALSEC\":%lld,\"CURSEC\":%lld}}",
                      static_cast<long long>((endUs - startUs) / 1000000),
                      static_cast<long long>((currentUs - startUs) / 1000000));
        reporter->callback(2, reporter->user, text, int32_t(std::char_traits<char>::length(text)),
                           0);
    }
}

void onDraw(QPainter *, int32_t width, int32_t height, void *user, int32_t, int32_t)
{
    auto *osd = static_cast<Osd *>(user);
    if (osd->fun)
        osd->fun(osd->record, width, height, 0);
}

// Returns 0 for a factor without a mode, such as 3 or -32, which NAV_SetSpeed then refuses.
int32_t modeOfSpeed(int32_t factor)
{
    switch (factor) {
    case -2: return RODEDE_MODE_SLOW2;
    case -4: return RODEDE_MODE_SLOW2 + 1;
    case -8: return RODEDE_MODE_SLOW2 + 2;
    case -16: return RODEDE_MODE_SLOW16;
    case 1: return RODEDE_MODE_PLAY;
    case 2: return RODEDE_MODE_FAST2;
    case 4: return RODEDE_MODE_FAST2 + 1;
    case 8: return RODEDE_MODE_FAST2 + 2;
    case 16: return RODEDE_MODE_FAST2 + 3;
    case 32: return RODEDE_MODE_FAST32;
    default: return 0;
    }
}

} // namespace

namespace avapi {

// The instances stay the caller's: they are neither created nor destroyed here, only given the
// current volume and a handle.
uint32_t registerDecoder(const std::vector<int32_t> &ports)
{
    auto player = std::make_shared<Player>();
    player->ports = ports;
    for (int32_t port : ports)
        RODedeSetPlayVolume_s(port, g_volume);
    return insert(std::move(player), false);
}

// Drops the registry's reference only. The overlay records go with the last holder of the player,
// so the library must not draw with them after that.
void releaseDecoder(uint32_t handle)
{
    take(handle);
}

void closeFiles()
{
    // The handles are collected first because NAV_Close locks g_mutex itself and erases from the
    // map this loop walks. One closed by another thread in between just makes NAV_Close return 1.
    std::vector<uint32_t> files;
    {
        std::lock_guard lock(g_mutex);
        for (const auto &[handle, player] : g_players) {
            if (handle >= FirstFileHandle)
                files.push_back(handle);
        }
    }
    for (uint32_t handle : files)
        NAV_Close(handle);
}

} // namespace avapi

uint32_t NAV_PlayFile(const char *path, HWND window, NAV_Callback callback, void *user)
{
    if (!path || !*path)
        return 0;
    const int32_t port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
    if (!port)
        return 0;
    auto player = std::make_shared<Player>();
    player->ports.push_back(port);
    if (callback) {
        player->reporter = std::make_unique<FileReporter>();
        player->reporter->callback = callback;
        player->reporter->user = user;
        // Set before playback starts, so that an end message from a very short file already finds
        // its receiver.
        RODedeSetCallbackMessageEx(port, &onFileMessage, player->reporter.get());
    }
    if (window)
        RODedeSetPlayWnd(port, window);
    // The reporter thread does not run yet, so a failure only has the instance to destroy. That
    // happens before the player, and with it the reporter the callback points to, is freed on
    // return.
    if (RODedeOpenPlayFile(port, path) != RODEDE_OK || RODedeStartPlay(port) != RODEDE_OK) {
        RODedeDestroyPlayInstance(port);
        return 0;
    }
    RODedeSetPlayVolume_s(port, g_volume);
    if (player->reporter) {
        // The bare pointer stays valid when the player is moved into the registry, as only the
        // shared pointer moves. From here on the thread must be joined before the player is freed,
        // or std::thread ends the program.
        FileReporter *r = player->reporter.get();
        r->thread = std::thread(&report, port, r);
    }
    return insert(std::move(player), true);
}

int32_t NAV_Close(uint32_t handle)
{
    // Decoder handles are turned away here, so they cannot lose their player through this call.
    auto player = handle >= FirstFileHandle ? take(handle) : nullptr;
    if (!player)
        return 1;
    if (player->reporter) {
        {
            // Set under the mutex, so the reporter cannot miss it between looking at the flag and
            // going to sleep.
            std::lock_guard lock(player->reporter->mutex);
            player->reporter->stop = true;
        }
        player->reporter->cv.notify_all();
        player->reporter->thread.join();
    }
    // No message callback runs once this returned.
    RODedeDestroyPlayInstance(player->ports.front());
    return 0;
}

int32_t NAV_Seek(uint32_t handle, uint32_t second)
{
    const int32_t port = portOf(handle, 0);
    int64_t startUs = 0, endUs = 0;
    if (!port || RODedeGetPlayFileTimeRange(port, &startUs, &endUs) != RODEDE_OK)
        return 1;
    // The second counts from the file's start: with a range from 5000000 us, second 12 seeks to
    // 17000000. Widening before the multiplication keeps large values from overflowing 32 bits.
    return RODedeSetCurPlayedTime(port, startUs + int64_t(second) * 1000000, 0) == RODEDE_OK ? 0
                                                                                            : 1;
}

int32_t NAV_SetSpeed(uint32_t handle, int32_t factor)
{
    const int32_t port = portOf(handle, 0);
    const int32_t mode = modeOfSpeed(factor);
    if (!port || !mode)
        return 1;
    return RODedeSetPlayMode(port, mode, 0) == RODEDE_OK ? 0 : 1;
}

// Resuming sets normal play, the mode of factor 1, so a fast or slow speed has to be set again
// afterwards.
int32_t NAV_Pause(uint32_t handle, int32_t pause)
{
    const int32_t port = portOf(handle, 0);
    if (!port)
        return 1;
    return RODedeSetPlayMode(port, pause ? RODEDE_MODE_PAUSE : RODEDE_MODE_PLAY, 0) == RODEDE_OK
               ? 0
               : 1;
}

int32_t NAV_PlayFrame(uint32_t handle, int32_t frames)
{
    const int32_t port = portOf(handle, 0);
    if (!port || frames < 1)
        return 1;
    // Stops at the first step that fails; the frames stepped until then are not taken back.
    for (int32_t i = 0; i < frames; ++i) {
        if (RODedeSetPlayMode(port, RODEDE_MODE_SINGLE, 0) != RODEDE_OK)
            return 1;
    }
    return 0;
}

int32_t NAV_SetSound(uint32_t handle, int32_t index, int32_t on)
{
    const int32_t port = portOf(handle, index);
    if (!port)
        return 1;
    return (on ? RODedeOpenSound(port) : RODedeCloseSound(port)) == RODEDE_OK ? 0 : 1;
}

int32_t NAV_SetVolume(int32_t volume)
{
    if (volume < 0 || volume > 100)
        return 1;
    std::vector<int32_t> ports;
    {
        std::lock_guard lock(g_mutex);
        // Kept for players made later, while the copied ports bring it to the present ones once
        // the lock is released.
        g_volume = volume;
        for (const auto &[handle, player] : g_players)
            ports.insert(ports.end(), player->ports.begin(), player->ports.end());
    }
    for (int32_t port : ports)
        RODedeSetPlayVolume_s(port, volume);
    return 0;
}

int32_t NAV_CapturePicture(uint32_t handle, int32_t index, const char *fileName)
{
    const int32_t port = portOf(handle, index);
    if (!port || !fileName || !*fileName)
        return 1;
    return RODedeCapturePicture(port, fileName) == RODEDE_OK ? 0 : 1;
}

int32_t NAV_RegisterOSDCallBack(uint32_t handle, int32_t index, NAV_OsdFun fun, void *record)
{
    auto player = find(handle);
    if (!player || index < 0 || size_t(index) >= player->ports.size())
        return 1;
    const int32_t port = player->ports[size_t(index)];
    if (!fun)
        return RODedeRegisterDrawFun_s(port, nullptr, nullptr, nullptr) == RODEDE_OK ? 0 : 1;
    // Draw callbacks run in the window's thread, as do these calls; the
    // record of an earlier registration stays until the player goes, so a
    // paint in progress never sees it freed.
    auto osd = std::make_unique<Osd>();
    osd->fun = fun;
    osd->record = record;
    // Taken before the record moves into the vector; the record stays at its heap address however
    // the vector grows.
    Osd *raw = osd.get();
    {
        std::lock_guard lock(g_mutex);
        player->osd.push_back(std::move(osd));
    }
    return RODedeRegisterDrawFun_s(port, &onDraw, raw, nullptr) == RODEDE_OK ? 0 : 1;
}

int32_t NAV_Zoom(uint32_t handle, int32_t index, int32_t on, const NAV_Rect *rect, int32_t)
{
    const int32_t port = portOf(handle, index);
    if (!port)
        return 1;
    // Switching off, or passing no rectangle, cuts nothing from any side and so shows the whole
    // picture.
    if (!on || !rect)
        return RODedeAdjustViewArea(port, 0, 0, 0, 0) == RODEDE_OK ? 0 : 1;
    if (rect->left < 0 || rect->top < 0 || rect->right > 100 || rect->bottom > 100 ||
        rect->left >= rect->right || rect->top >= rect->bottom)
        return 1;
    int32_t width = 0, height = 0;
    if (RODedeGetPlayPicSize(port, &width, &height) != RODEDE_OK || width <= 0 || height <= 0)
        return 1;
    // The library wants the pixels to cut from each side, not a rectangle. For 1920x1080 and the
    // percentages 25, 10, 75, 60 the cuts are left 480, right 480, top 108 and bottom 432, leaving
    // 960x540.
    const int32_t cutLeft = rect->left * width / 100;
    const int32_t cutRight = (100 - rect->right) * width / 100;
    const int32_t cutTop = rect->top * height / 100;
    const int32_t cutBottom = (100 - rect->bottom) * height / 100;
    return RODedeAdjustViewArea(port, cutLeft, cutRight, cutTop, cutBottom) == RODEDE_OK ? 0 : 1;
}
