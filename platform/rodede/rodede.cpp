/*
 * Puts a C interface over the player instances: a call names an instance by number, the map turns
 * that number into a shared pointer, and the work is handed to the instance. The map, the next
 * number and the initialised flag are guarded by g_mutex, which is released before an instance is
 * started or shut down. RODedeInitPlayLib must come before RODedeCreatePlayInstance, which
 * otherwise returns 0, and RODedeDeinitPlayLib shuts down the instances that are left. Path fields
 * are turned into bounded strings on the way in. Microphone settings, the buffer budget and the
 * repair of a file need no instance.
 */
#include "rodede/rodede.h"

#include "rodede/audio.h"
#include "rodede/bytebudget.h"
#include "rodede/converter.h"
#include "rodede/instance.h"
#include "rodede/pictures.h"
#include "rodede/rodedetest.h"
#include "rodede/rodedevideosurface.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using rodede::Instance;

namespace {

// Instances are looked up by number, so a stale or foreign number fails
// instead of touching freed memory; a call in flight keeps its instance
// alive until it returns.
std::mutex g_mutex;
bool g_initialised = false;
RODedePort g_next = 1;
std::unordered_map<RODedePort, std::shared_ptr<Instance>> g_instances;

// The players' threads take and free picture memory all the time, dozens of
// threads each in an arena of its own. The allocator raises its thresholds
// as large blocks come back, and an arena then keeps up to the raised trim
// threshold free at its top, which no trim call reaches: after a storm of
// alarm popups the client held 80 to 110 MB in idle arenas for good. Fixed
// thresholds keep large blocks mapped on their own (given back when freed)
// and the arenas' tops small.
//
// The allocator makes at most eight arenas a core; beyond that a new thread
// shares a busy arena, the GUI thread's among them. A storm of alarm popups
// and records runs over a hundred threads, many of them players lowered
// below the GUI thread: one of them preempted while it held the GUI
// thread's arena lock kept the window blocked in malloc for 300 to 400 ms.
// With arenas enough for every thread none is shared.
constexpr int ArenasAtMost = 512;

// The caller holds g_mutex, which also guards the static flag; the settings are made once per
// process, however often the library is initialised.
void fixAllocatorThresholds()
{
#ifdef __GLIBC__
    static bool fixed = false;
    if (std::exchange(fixed, true))
        return;
    // Setting a threshold by hand also turns off glibc's own raising of the mmap threshold, so
    // blocks from 256 KiB up go on being mapped singly.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, ArenasAtMost);
#endif
}

// The pointer is copied under the lock, so a destroy on another thread can take the number out of
// the map but cannot free the instance before the caller lets go of it.
std::shared_ptr<Instance> find(RODedePort port)
{
    std::lock_guard lock(g_mutex);
    auto it = g_instances.find(port);
    return it == g_instances.end() ? nullptr : it->second;
}

// A path field of a request: at most 260 bytes, zero-terminated within them.
std::string pathOf(const char *field)
{
    if (!field)
        return {};
    // A field filled to its end without a zero gives all 260 bytes and is not read beyond them.
    // Plain path arguments pass through here too, so a longer path is cut at the same length.
    return std::string(field, strnlen(field, 260));
}

QWidget *widgetOf(HWND window)
{
    // The handle has to carry the address of a QWidget, as the cast cannot check it; null stays
    // null.
    return static_cast<QWidget *>(window);
}

} // namespace

bool rodede::instanceStats(RODedePort port, InstanceStats *stats)
{
    auto i = find(port);
    if (!i || !stats)
        return false;
    *stats = i->stats();
    return true;
}

extern "C" {

int32_t RODedeInitPlayLib(int32_t, int32_t, int32_t)
{
    std::lock_guard lock(g_mutex);
    fixAllocatorThresholds();
    g_initialised = true;
    return RODEDE_OK;
}

int32_t RODedeDeinitPlayLib(void)
{
    std::unordered_map<RODedePort, std::shared_ptr<Instance>> all;
    {
        std::lock_guard lock(g_mutex);
        g_initialised = false;
        // The swap empties the map in one step, so from here on the old numbers are unknown to
        // other calls. The shutdowns then run without g_mutex, and a thread that needs the lock
        // meanwhile is not blocked by them.
        all.swap(g_instances);
    }
    for (auto &[port, instance] : all)
        instance->shutdown();
    return RODEDE_OK;
}

int32_t RODedeHoldLivePictures(int32_t hold)
{
    rodede::holdLivePictures(hold != 0);
    return RODEDE_OK;
}

int32_t RODedeEndLiveInstances(void)
{
    // References are gathered under the lock and used after it. The instances stay in the map, so
    // their numbers remain valid until RODedeDestroyPlayInstance or RODedeDeinitPlayLib takes them
    // out.
    std::vector<std::shared_ptr<Instance>> live;
    {
        std::lock_guard lock(g_mutex);
        for (const auto &[port, instance] : g_instances) {
            if (instance->kind() == RODEDE_KIND_LIVE)
                live.push_back(instance);
        }
    }
    // Told together, the threads end side by side.
    for (const std::shared_ptr<Instance> &instance : live)
        instance->endThread();
    return RODEDE_OK;
}

int32_t RODedeClearFlag(int32_t flag)
{
    if (flag != 1)
        return RODEDE_FAIL;
    // A clear is a step of a shared counter and not a stored state, so two clears in a row remain
    // two separate events.
    ++rodede::g_overloadGeneration;
    return RODEDE_OK;
}

int32_t RODedeSetBufferBudget(int64_t bytes)
{
    rodede::ByteBudget::global().setLimit(bytes);
    return RODEDE_OK;
}

RODedePort RODedeCreatePlayInstance(int32_t kind)
{
    // Relies on the kinds being numbered without a break from RODEDE_KIND_FILE to
    // RODEDE_KIND_SYNCGROUP; a new kind outside that range would be refused here.
    if (kind < RODEDE_KIND_FILE || kind > RODEDE_KIND_SYNCGROUP)
        return 0;
    std::shared_ptr<Instance> instance;
    {
        std::lock_guard lock(g_mutex);
        if (!g_initialised)
            return 0;
        RODedePort port = g_next;
        // 0 is the answer for failure, so numbers start at 1, and numbers still in use are passed
        // over. With g_next at 7 and instances 7 and 8 alive, the new one gets 9 and g_next
        // becomes 10.
        while (port <= 0 || g_instances.count(port))
            port = port <= 0 ? 1 : port + 1;
        g_next = port + 1;
        instance = std::make_shared<Instance>(port, kind);
        g_instances.emplace(port, instance);
    }
    // Started after the lock is released, so a slow start holds up no call for another instance.
    // The number is already in the map by now, and calls made during the start can find it.
    instance->start();
    return instance->port();
}

int32_t RODedeDestroyPlayInstance(RODedePort port)
{
    std::shared_ptr<Instance> instance;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_instances.find(port);
        if (it == g_instances.end())
            return RODEDE_FAIL;
        // Moved out before the erase, so the instance is not destroyed under g_mutex. Of two
        // destroys of one number the second finds nothing and fails, so shutdown is not called
        // twice from here.
        instance = std::move(it->second);
        g_instances.erase(it);
    }
    instance->shutdown();
    return RODEDE_OK;
}

int32_t RODedeSetCallbackMessageEx(RODedePort port, RODedeMessageFun fun, void *user)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    i->setMessageFun(fun, user);
    return RODEDE_OK;
}

int32_t RODedeSetCrossDayCallbackMessageEx(RODedePort port, RODedeCrossDayFun fun, void *user)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    i->setCrossDayFun(fun, user);
    return RODEDE_OK;
}

int32_t RODedeSetPlayWnd(RODedePort port, HWND window)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    // The master of a group plays no frames itself and so takes no window; a talk instance is
    // refused in the same way. RODedeRegisterDrawFun_s keeps the same rule.
    if (i->kind() == RODEDE_KIND_SYNCGROUP || i->kind() == RODEDE_KIND_TALK)
        return RODEDE_FAIL;
    return i->setWindow(widgetOf(window));
}

int32_t RODedeStartPlay(RODedePort port)
{
    auto i = find(port);
    return i ? i->startPlay() : RODEDE_E_NOINSTANCE;
}

int32_t RODedeStopPlay(RODedePort port)
{
    auto i = find(port);
    return i ? i->stopPlay() : RODEDE_E_NOINSTANCE;
}

int32_t RODedeSetCushionRange(RODedePort port, int32_t on, int32_t amountMs)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    i->setCushion(on != 0, amountMs);
    return RODEDE_OK;
}

int32_t RODedeImageCallback(RODedePort port, const RODedeImageCallbackBlock *block, HWND)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    i->setImageCallback(block);
    return RODEDE_OK;
}

int32_t RODedeInputNetFrame(RODedePort port, const void *data, int32_t length)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    return i->input(static_cast<const uint8_t *>(data), length);
}

int32_t RODedeAddSyncPlayInstance(RODedePort master, RODedePort port)
{
    // Both references are held for the length of the call, so neither the group nor the new member
    // can be freed while they are being joined.
    auto m = find(master);
    auto i = find(port);
    if (!m || !i)
        return RODEDE_E_NOINSTANCE;
    return m->addMember(i);
}

int32_t RODedeSetPlayMode(RODedePort port, int32_t mode, int32_t parameter)
{
    auto i = find(port);
    return i ? i->setPlayMode(mode, parameter) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeGetPlayMode(RODedePort port)
{
    auto i = find(port);
    return i ? i->playMode() : -1;
}

int64_t RODedeGetCurPlayedTime(RODedePort port)
{
    auto i = find(port);
    // The result is a time and not a status, so an unknown number reads as 0 instead of an error
    // code.
    return i ? i->playedTime() : 0;
}

int32_t RODedeSetCurPlayedTime(RODedePort port, int64_t timeUs, int32_t)
{
    auto i = find(port);
    return i ? i->setPlayedTime(timeUs) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeSetCurPlayedTimeEX(RODedePort port, int64_t timeUs, int32_t flags)
{
    // Same as the plain call: the flags are handed on, but RODedeSetCurPlayedTime ignores its last
    // parameter.
    return RODedeSetCurPlayedTime(port, timeUs, flags);
}

int32_t RODedeRePaint(RODedePort port)
{
    auto i = find(port);
    return i ? i->repaint() : 0;
}

int32_t RODedeNSynchroRePaint(RODedePort port)
{
    return RODedeRePaint(port);
}

int32_t RODedeRegisterDrawFun_s(RODedePort port, RODedeDrawFun fun, void *user, HWND)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    if (i->kind() == RODEDE_KIND_SYNCGROUP || i->kind() == RODEDE_KIND_TALK)
        return RODEDE_FAIL;
    return i->setDrawFun(fun, user);
}

int32_t RODedeAdjustViewArea(RODedePort port, int32_t cutLeft, int32_t cutRight, int32_t cutTop,
                             int32_t cutBottom)
{
    auto i = find(port);
    return i ? i->setViewArea(cutLeft, cutRight, cutTop, cutBottom) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeGetPlayPicSize(RODedePort port, int32_t *width, int32_t *height)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    int w = 0, h = 0;
    const int r = i->pictureSize(&w, &h);
    // Either pointer may be null. When the instance has no size to give, the outputs are set to 0,
    // but for an unknown number the function has returned before this and they keep their old
    // values.
    if (width)
        *width = r == RODEDE_OK ? w : 0;
    if (height)
        *height = r == RODEDE_OK ? h : 0;
    return r;
}

int32_t RODedeGetImageiBpp(RODedePort port)
{
    // The depth is fixed at 32 for any existing instance, whether or not it has shown a picture; 0
    // means that the number is unknown.
    return find(port) ? 32 : 0;
}

int32_t RODedeGetPosImage(RODedePort, int32_t, int32_t, const RODedePosImageBlock *)
{
    // Nothing in the client asks for it; no picture is made.
    return RODEDE_FAIL;
}

int32_t RODedeRenderActualProportion(RODedePort port, int32_t keepAspect)
{
    auto i = find(port);
    return i ? i->setKeepAspect(keepAspect != 0) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeSetOsdString(RODedePort port, int32_t slot, const RODedeOsdMark *mark)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    if (!mark)
        return RODEDE_FAIL;
    // The caller's mark is const, so the closing zeros are set in a copy. Text that fills its
    // field loses its last byte to the zero, and reading the copy as a string cannot run past the
    // array.
    RODedeOsdMark copy = *mark;
    copy.fontFace[sizeof copy.fontFace - 1] = 0;
    copy.text[sizeof copy.text - 1] = 0;
    return i->setOsd(slot, &copy);
}

int32_t RODedeRemoveOsdstring(RODedePort port, int32_t slot)
{
    auto i = find(port);
    // A null mark is how setOsd is told to clear the slot, which is why RODedeSetOsdString refuses
    // null instead of passing it on.
    return i ? i->setOsd(slot, nullptr) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeStartlocalrecord(RODedePort port, const char *path, int32_t kind, int32_t)
{
    auto i = find(port);
    // The null stands for no picture; a record that wants one of its first key frame is started
    // with RODedeStartlocalrecordFile.
    return i ? i->startRecord(pathOf(path).c_str(), nullptr, kind) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeStartlocalrecordFile(RODedePort port, const RODedeLocalRecordBlock *block)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    if (!block)
        return RODEDE_FAIL;
    const std::string picture = pathOf(block->picturePath);
    // Both strings end with this function, so the instance has to copy whatever path it needs
    // after startRecord returns.
    return i->startRecord(pathOf(block->recordPath).c_str(), picture.c_str(), block->containerKind);
}

int32_t RODedeStoplocalrecord(RODedePort port, int64_t *firstUs, int64_t *lastUs)
{
    auto i = find(port);
    return i ? i->stopRecord(firstUs, lastUs) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeSwitchRecordFile(RODedePort port, const char *path, int32_t kind, int32_t)
{
    auto i = find(port);
    return i ? i->switchRecord(pathOf(path).c_str(), kind) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeSwitchlocalrecordFile(RODedePort port, const RODedeLocalRecordBlock *block,
                                    int64_t *firstUs, int64_t *lastUs)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    // These early returns leave firstUs and lastUs untouched, so the caller may read the times
    // only after a call that succeeded.
    if (!block)
        return RODEDE_FAIL;
    const std::string picture = pathOf(block->picturePath);
    return i->switchRecordAtKey(pathOf(block->recordPath).c_str(), picture.c_str(),
                                block->containerKind, firstUs, lastUs);
}

int32_t RODedeCapturePicture(RODedePort port, const char *path)
{
    auto i = find(port);
    return i ? i->capture(pathOf(path).c_str()) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeCreatePicbylocalFile(RODedePort port, const RODedePictureRequest *request)
{
    // The number only has to exist; the instance itself is not used. The record is opened and the
    // picture saved on the calling thread, so the call lasts as long as that work does.
    if (!find(port))
        return RODEDE_E_NOINSTANCE;
    if (!request)
        return RODEDE_FAIL;
    const std::string record = pathOf(request->recordPath);
    const std::string picture = pathOf(request->picturePath);
    if (record.empty() || picture.empty())
        return RODEDE_FAIL;
    auto reader = rodede::MediaReader::open(record);
    return rodede::saveFirstPicture(reader.get(), picture) ? RODEDE_OK : RODEDE_FAIL;
}

int32_t RODedeOpenPlayFile(RODedePort port, const char *path)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    const std::string p = pathOf(path);
    if (p.empty())
        return RODEDE_FAIL;
    // The flag tells a single file from a list: RODedeOpenPlayFileListEx passes true even when its
    // list has one entry.
    return i->openFiles({p}, false);
}

int32_t RODedeOpenPlayFileListEx(RODedePort port, const RODedeFileListItem *list, int32_t count)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    // The count is checked before the list is read, since it alone decides how far the loop below
    // goes into the caller's memory.
    if (!list || count <= 0 || count > 100000)
        return RODEDE_FAIL;
    std::vector<std::string> paths;
    for (int32_t k = 0; k < count; ++k) {
        std::string p = pathOf(list[k].path);
        // Entries without a path are dropped and the rest move up: of three items with an empty
        // second one, the third becomes index 1. Positions in paths therefore need not match the
        // caller's list.
        if (!p.empty())
            paths.push_back(std::move(p));
    }
    return i->openFiles(paths, true);
}

int32_t RODedeClosePlayFile(RODedePort port)
{
    auto i = find(port);
    return i ? i->closeFiles() : RODEDE_E_NOINSTANCE;
}

int32_t RODedeGetPlayFileTimeRange(RODedePort port, int64_t *startUs, int64_t *endUs)
{
    auto i = find(port);
    return i ? i->timeRange(startUs, endUs) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeConvertFileStart(RODedePort port, const char *sourcePath, const char *targetPath,
                               void *receiver, RODedeConvertProgressFun progress)
{
    auto i = find(port);
    if (!i)
        return RODEDE_E_NOINSTANCE;
    // The path strings are temporaries that end with this statement, so a conversion that runs on
    // after the return needs its own copies.
    return i->startConversion(pathOf(sourcePath).c_str(), pathOf(targetPath).c_str(), receiver,
                              progress);
}

int32_t RODedeConvertFileStop(RODedePort port)
{
    auto i = find(port);
    return i ? i->stopConversion() : RODEDE_E_NOINSTANCE;
}

int32_t RODedeRepairRecordFile(const char *path)
{
    if (!path || !*path)
        return RODEDE_FAIL;
    return rodede::repairRecordFile(pathOf(path));
}

int32_t RODedeOpenSound(RODedePort port)
{
    auto i = find(port);
    return i ? i->openSound() : RODEDE_E_NOINSTANCE;
}

int32_t RODedeCloseSound(RODedePort port)
{
    auto i = find(port);
    return i ? i->closeSound() : RODEDE_E_NOINSTANCE;
}

int32_t RODedeSetPlayVolume_s(RODedePort port, int32_t volume)
{
    auto i = find(port);
    return i ? i->setVolume(volume) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeGetPlayVolume_s(RODedePort port)
{
    auto i = find(port);
    return i ? i->volume() : 0;
}

int32_t RODedeSetMute_s(RODedePort port, int32_t mute)
{
    auto i = find(port);
    return i ? i->setMute(mute != 0) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeGetMute_s(RODedePort port)
{
    auto i = find(port);
    return i ? i->mute() : 0;
}

int32_t RODedeSetMicPlayVolume(int32_t volume)
{
    // A value outside 0 to 100 is refused and the old volume stays; it is not clamped. The setting
    // is one for the whole process, unlike RODedeSetPlayVolume_s, which belongs to an instance.
    if (volume < 0 || volume > 100)
        return RODEDE_FAIL;
    rodede::g_micVolume = volume;
    return RODEDE_OK;
}

int32_t RODedeGetMicPlayVolume(void)
{
    return rodede::g_micVolume;
}

int32_t RODedeSetMicMute(int32_t mute)
{
    // Any value but 0 mutes, and only the yes or no is kept: after a call with 5, RODedeGetMicMute
    // returns 1.
    rodede::g_micMute = mute != 0;
    return RODEDE_OK;
}

int32_t RODedeGetMicMute(void)
{
    return rodede::g_micMute ? 1 : 0;
}

int32_t RODedeStartDualTalk(RODedePort port, const RODedeAudioFormat *format)
{
    auto i = find(port);
    return i ? i->startTalk(format) : RODEDE_E_NOINSTANCE;
}

int32_t RODedeStopDualTalk(RODedePort port)
{
    auto i = find(port);
    return i ? i->stopTalk() : RODEDE_E_NOINSTANCE;
}

int32_t RODedeRegisterSetDualCallback(RODedePort port, RODedeTalkCaptureFun fun, void *user)
{
    auto i = find(port);
    return i ? i->setTalkCallback(fun, user) : RODEDE_E_NOINSTANCE;
}

} // extern "C"
