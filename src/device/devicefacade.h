#pragma once

// The device facade: the only road from the client to a device. Plain
// functions over the session's adapter (qluosadapter.h); none shows
// anything or throws. Each tolerates a null session and returns its failure
// value without reaching the adapter; "login" below means the function also
// fails on a session whose login did not start (login handle 0).
//
// Results: parameter functions return 0 for success and 1 for failure;
// starting functions a handle, or null (0) on failure. What happens later
// arrives as device events (devicecustomevents.h) at the receiver a request
// names.
//
// Families: 0 the maker's, 1 the second; -1 (both) only where stated.
// Threads: the GUI thread, except the local recording functions, which the
// record operator calls from its own thread on sessions made in the GUI
// thread.

#include "device/devicerequests.h"
#include "device/qlufactory.h"

#include <QString>

#include <functional>
#include <memory>

// Start and end.
int DevPrepare();
// Starts the maker's libraries when they are not running (and with -1 the
// second family's); 0 when the maker's libraries are ready. A failed start
// is tried again at the next call that needs the libraries.
int DevInit(int family);
// Releases what DevInit started; a second call does nothing.
void DevCleanup();
// 1 when the maker's libraries cannot be started.
int DevSetEncryption(int family, int flag);

// LAN search (family 0, 1 or -1); each found device arrives as event 1001,
// the end of a maker-family search as one without data. 1 when a search of
// the family already runs, the libraries cannot be started or the family
// cannot search.
int DevStartSearchDevice(int family, const SearchReceiver *receiver);
int DevStopSearchDevice(int family);
// The network change of a found device.
bool DevSetNewDevInfo(const DODivNewDevInfo *info);

// Sessions. A login session is returned even when its login could not start;
// the connection events tell the outcome.
QLUFactory *DevLogin(int family, const DevLoginBlock *block);
QLUFactory *DevLoginEx(int family, const DevLoginBlockEx *block);
void DevLogout(QLUFactory *session);
// A session of one local file, or of a list; DevClosePlayFile closes the
// file and leaves the session to the caller (DevLogout deletes it).
QLUFactory *DevOpenPlayFile(int family, const PreviewWindow *window, PlayFileRequest *request);
QLUFactory *DevOpenPlayFileList(int family, const PreviewWindow *window, PlayFileRequest *request);
void DevClosePlayFile(QLUFactory *session);
// A synchronous group master. Mode 0 on *session; mode 1 on a new session
// stored in *session. Destroying in mode 1 deletes that session once the
// player let go of the instance (result 0).
PlayHandle *DevCreatePlayInstance(int family, QLUFactory **session,
                                  const PlayInstanceRequest *request, int mode);
int DevDestroyPlayInstance(QLUFactory **session, PlayHandle *handle, int mode);

// Local files without a session.
int DevCreatePicByLocalFile(const LocalRecordRequest *request);
// Writes a record file cut off by a crash anew in place (index and
// duration, every frame kept); 0 when repaired.
int DevRepairLocalRecordFile(const QString &path);
PlayerInstance DevConvertFileStart(const char *sourcePath, const char *targetPath, void *receiver,
                                   RODedeConvertProgressFun progress);
int DevConvertFileStop(PlayerInstance instance);

// Device information (login): 0 success.
int DevGetDevInfo(QLUFactory *session, void *buffer, int size);

// Live preview (login); the window may have no widget.
PlayHandle *DevStartPreview(QLUFactory *session, const PreviewRequest *request,
                            const PreviewWindow *window);
void DevStopPreview(QLUFactory *session, PlayHandle *handle);
// While one lives, the previews this thread starts get their threads one
// after another, a few milliseconds apart, behind any other thread's start:
// a burst of alarm linkages (a storm's records and popups) warms its
// decoders and streams up in turn, not all at once.
class PacedPreviewStarts
{
public:
    PacedPreviewStarts();
    ~PacedPreviewStarts();
    PacedPreviewStarts(const PacedPreviewStarts &) = delete;
    PacedPreviewStarts &operator=(const PacedPreviewStarts &) = delete;

private:
    struct Scope;
    std::unique_ptr<Scope> m_scope;
};
// While one lives, the maker's live previews decode no picture for their
// windows and image callbacks; their records go on. Held while many of
// them are stopped one after another, each one's decoder is idle when its
// turn comes: decoding beside those still to be stopped, a storm's popups
// kept the client's end waiting for seconds on a busy machine. Windows
// show pictures again from the first key frame after the last one is gone.
class LivePicturesHeld
{
public:
    LivePicturesHeld();
    ~LivePicturesHeld();
    LivePicturesHeld(const LivePicturesHeld &) = delete;
    LivePicturesHeld &operator=(const LivePicturesHeld &) = delete;
};
// The client ends: the thread of every live preview there is now ends
// without being waited for (their records keep what they wrote and are
// stopped as before). Stopped one after another on a busy machine, each
// preview waited for its own thread to be given a core; told together,
// they end side by side.
void DevEndLivePreviews();
int DevPTZControl(QLUFactory *session, int code, const void *record);

// Parameters (login).
int DevQueryParam(QLUFactory *session, const ParamQueryRequest *request);
int DevQueryParamEx(QLUFactory *session, const ParamQueryExRequest *request);
int DevQueryDefaultParam(QLUFactory *session, const ParamQueryRequest *request);
int DevQueryDefaultParamEx(QLUFactory *session, const ParamQueryExRequest *request);
int DevQueryTemporaryParam(QLUFactory *session, const ParamTemporaryRequest *request);
// Fails for a parameter the client's table (paramsizes.h) does not know.
int DevSetParam(QLUFactory *session, const ParamSetRequest *request);
int DevSetParamEx(QLUFactory *session, const ParamSetExRequest *request);

// Remote commands (login). The reply goes to the receiver registered for
// the command id, once; a second command with the same id replaces the
// receiver. A receiver that hides detaches and may attach again; one that is
// destroyed is detached by itself.
int DevRemoteTest(QLUFactory *session, const RemoteTestRequest *request);
void DevRemoteTestDetach(QLUFactory *session, int command);
// 1 attached, 0 not (no pending command, or one still attached).
int DevRemoteTestAttach(QLUFactory *session, qintptr userValue, QObject *receiver, int command);
int DevSimpleCmd(QLUFactory *session, int a, int b, int c, int d);
void DevAlarmSubscribe(QLUFactory *session, int on);

// Transfers.
DevLibHandle DevStartRemoteUpgrade(QLUFactory *session, const UpgradeRequest *request);
void DevStopRemoteUpgrade(QLUFactory *session, DevLibHandle upgrade);
TransferHandle DevStartDownloadRecord(QLUFactory *session, const DownloadRequest *request);
TransferHandle DevStartDownloadRecordEx(QLUFactory *session, const DownloadTimeRequest *request);
void DevStopDownloadRecord(QLUFactory *session, TransferHandle download);

// Snapshots: mode 0 by the device (login), mode 1 by the decoder of the
// player instance.
int DevCapture(QLUFactory *session, const CaptureRequest *request, int mode,
               PlayerInstance instance);

// DevCapture in mode 0 as a call for another thread: the session is read
// now, the device is asked when the call runs, which returns 0 when the
// picture was written. Empty when the session is not logged in or its
// family has no such call.
std::function<int()> DevCaptureDetached(QLUFactory *session, const CaptureRequest *request);

// Local recording of a playing stream.
int DevStartLocalRecord(QLUFactory *session, PlayerInstance instance,
                        const RecordFileRequest *request);
int DevStartLocalRecordFile(QLUFactory *session, PlayerInstance instance,
                            const LocalRecordRequest *request);
int DevStopLocalRecord(QLUFactory *session, PlayerInstance instance, qint64 *firstUs,
                       qint64 *lastUs, int value1, int value2);
int DevSwitchRecordFile(QLUFactory *session, PlayerInstance instance,
                        const RecordFileRequest *request);
// Continues a local record in the request's file without losing a frame
// (the old file ends before a key frame, the new one starts with it) and
// returns the finished file's first and last stream times; 1 when the
// family cannot, and the old file then goes on.
int DevSwitchLocalRecordFile(QLUFactory *session, PlayerInstance instance,
                             const LocalRecordRequest *request, qint64 *firstUs, qint64 *lastUs);

// Record search (login): items arrive as events 1003 and 1004 before it
// returns. The third argument must be 0.
int DevQueryRecord(QLUFactory *session, const RecordQueryRequest *request, int reserved);
PlayHandle *DevStartRecordPlay(QLUFactory *session, const RecordPlayRequest *request,
                               const PreviewWindow *window);
void DevStopRecordPlay(QLUFactory *session, PlayHandle *handle, int value);
int DevStartPlay(QLUFactory *session, PlayHandle *handle, int mode);
void DevStopPlay(QLUFactory *session, PlayHandle *handle, int value);
void DevRecordPlaySeek(QLUFactory *session, PlayHandle *handle, qint64 timeUs);
void DevRecordPlayControl(QLUFactory *session, PlayHandle *handle, int command);

// The decoder of a player instance.
qint64 DevGetCurPlayedTime(QLUFactory *session, PlayerInstance instance, int value1, int value2);
int DevSetPlayMode(QLUFactory *session, PlayerInstance instance, int mode, int value1, int value2,
                   int parameter);
int DevGetPlayMode(QLUFactory *session, PlayerInstance instance, int value1, int value2);
int DevRePaint(QLUFactory *session, PlayerInstance instance);
int DevNSynchroRePaint(QLUFactory *session, PlayerInstance instance);
int DevRegisterDrawFun(QLUFactory *session, PlayerInstance instance, DevDrawFun fun, void *user,
                       QWidget *window);
int DevGetPlayFileTimeRange(QLUFactory *session, PlayerInstance instance, qint64 *startUs,
                            qint64 *endUs);
int DevSetCurPlayedTime(QLUFactory *session, PlayerInstance instance, qint64 timeUs, int flags);
int DevSetCurPlayedTimeEx(QLUFactory *session, PlayerInstance instance, qint64 timeUs, int flags);
// Shows the part of the picture under rect of a window of width x height;
// with a zero size the rectangle's words are the cuts themselves.
int DevAdjustViewArea(QLUFactory *session, PlayerInstance instance, const DevRect *rect, int width,
                      int height);
int DevGetPlayPicSize(QLUFactory *session, PlayerInstance instance, int *width, int *height,
                      int *bits);
int DevGetPosImage(QLUFactory *session, PlayerInstance instance, int value1, int value2, int value3,
                   int value4, int value5);
int DevRenderActualProportion(QLUFactory *session, PlayerInstance instance, int keepAspect);
int DevSetOsdString(QLUFactory *session, PlayerInstance instance, int slot, const OsdMark *mark);
int DevRemoveOsdString(QLUFactory *session, PlayerInstance instance, int slot);

// Two-way talk (login) and sound.
TransferHandle DevStartDualTalk(QLUFactory *session, const TalkRequest *request);
void DevStopDualTalk(QLUFactory *session, TransferHandle talk);
int DevOpenSound(QLUFactory *session, PlayerInstance instance, int value1, int value2);
int DevCloseSound(QLUFactory *session, PlayerInstance instance, int value1, int value2);
int DevSetPlayVolume(QLUFactory *session, PlayerInstance instance, int volume, int value1,
                     int value2);
int DevGetPlayVolume(QLUFactory *session, PlayerInstance instance, int value1, int value2);
int DevSetMute(QLUFactory *session, PlayerInstance instance, int mute, int value1, int value2);
int DevGetMute(QLUFactory *session, PlayerInstance instance, int value1, int value2);
int DevSetMicPlayVolume(QLUFactory *session, int volume);
int DevGetMicPlayVolume(QLUFactory *session);
int DevSetMicMute(QLUFactory *session, int mute);
int DevGetMicMute(QLUFactory *session);

// The device's log; the reply arrives as event 1017.
bool DevQueryLog(QLUFactory *session, const LogQueryRequest *request);
