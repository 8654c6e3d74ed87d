// Entry points not built yet answer with a failure, never a fake success.
#include "rodede/rodede.h"

extern "C" {
// The casts to void mark parameters as deliberately unused, which keeps unused-parameter warnings
// quiet while the signature stays as declared in the header. No state is set here, so a repeated
// call gives the same answer.
int32_t RODedeInitPlayLib(int32_t reserved1, int32_t reserved2, int32_t reserved3)
{
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    return RODEDE_FAIL;
}

int32_t RODedeDeinitPlayLib(void)
{
    return RODEDE_FAIL;
}

int32_t RODedeClearFlag(int32_t flag)
{
    (void)flag;
    return RODEDE_FAIL;
}

RODedePort RODedeCreatePlayInstance(int32_t kind)
{
    (void)kind;
    // The result is a port, not a status, so the failure value is 0 (none). RODEDE_FAIL is 1 and
    // would pass for a valid instance, because ports are small non-zero integers.
    return 0;
}

// Creation hands out only 0, so no caller holds a port that needs releasing here.
int32_t RODedeDestroyPlayInstance(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

// The function and its user pointer are dropped, not stored: no message is posted through them,
// and user stays entirely with the caller.
int32_t RODedeSetCallbackMessageEx(RODedePort port, RODedeMessageFun fun, void *user)
{
    (void)port;
    (void)fun;
    (void)user;
    return RODEDE_FAIL;
}

int32_t RODedeSetCrossDayCallbackMessageEx(RODedePort port, RODedeCrossDayFun fun, void *user)
{
    (void)port;
    (void)fun;
    (void)user;
    return RODEDE_FAIL;
}

// The window is not touched, so no RODedeVideoSurface child is added to it.
int32_t RODedeSetPlayWnd(RODedePort port, HWND window)
{
    (void)port;
    (void)window;
    return RODEDE_FAIL;
}

int32_t RODedeStartPlay(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeStopPlay(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeSetCushionRange(RODedePort port, int32_t on, int32_t amountMs)
{
    (void)port;
    (void)on;
    (void)amountMs;
    return RODEDE_FAIL;
}

// The block is not read and its alloc function is not called, so no image record comes into being
// that would have to be freed.
int32_t RODedeImageCallback(RODedePort port, const RODedeImageCallbackBlock *block, HWND window)
{
    (void)port;
    (void)block;
    (void)window;
    return RODEDE_FAIL;
}

int32_t RODedeInputNetFrame(RODedePort port, const void *data, int32_t length)
{
    (void)port;
    (void)data;
    (void)length;
    // RODEDE_FAIL rather than RODEDE_E_FULL: the latter tells the caller to offer the same frame
    // again later, and a feeding loop could then retry without end.
    return RODEDE_FAIL;
}

int32_t RODedeAddSyncPlayInstance(RODedePort master, RODedePort port)
{
    (void)master;
    (void)port;
    return RODEDE_FAIL;
}

// No mode is kept, so RODedeGetPlayMode goes on answering -1 after this call.
int32_t RODedeSetPlayMode(RODedePort port, int32_t mode, int32_t parameter)
{
    (void)port;
    (void)mode;
    (void)parameter;
    return RODEDE_FAIL;
}

int32_t RODedeGetPlayMode(RODedePort port)
{
    (void)port;
    // -1 is the answer for an unknown instance. RODEDE_FAIL would not do here: its value 1 equals
    // RODEDE_MODE_PLAY and would report a running playback.
    return -1;
}

int64_t RODedeGetCurPlayedTime(RODedePort port)
{
    (void)port;
    // 0 means that nothing was played yet. A status code of 1 would read as a time, one
    // microsecond after 1970-01-01.
    return 0;
}

// The time is not stored, so RODedeGetCurPlayedTime still returns 0 afterwards.
int32_t RODedeSetCurPlayedTime(RODedePort port, int64_t timeUs, int32_t flags)
{
    (void)port;
    (void)timeUs;
    (void)flags;
    return RODEDE_FAIL;
}

int32_t RODedeSetCurPlayedTimeEX(RODedePort port, int64_t timeUs, int32_t flags)
{
    (void)port;
    (void)timeUs;
    (void)flags;
    return RODEDE_FAIL;
}

int32_t RODedeRePaint(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeNSynchroRePaint(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeRegisterDrawFun_s(RODedePort port, RODedeDrawFun fun, void *user, HWND window)
{
    (void)port;
    (void)fun;
    (void)user;
    (void)window;
    return RODEDE_FAIL;
}

int32_t RODedeAdjustViewArea(RODedePort port, int32_t cutLeft, int32_t cutRight, int32_t cutTop, int32_t cutBottom)
{
    (void)port;
    (void)cutLeft;
    (void)cutRight;
    (void)cutTop;
    (void)cutBottom;
    return RODEDE_FAIL;
}

// Neither width nor height is written. A caller must check the result before using them, or it
// reads whatever its variables held before.
int32_t RODedeGetPlayPicSize(RODedePort port, int32_t *width, int32_t *height)
{
    (void)port;
    (void)width;
    (void)height;
    return RODEDE_FAIL;
}

int32_t RODedeGetImageiBpp(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeGetPosImage(RODedePort port, int32_t value1, int32_t value2, const RODedePosImageBlock *block)
{
    (void)port;
    (void)value1;
    (void)value2;
    (void)block;
    return RODEDE_FAIL;
}

int32_t RODedeRenderActualProportion(RODedePort port, int32_t keepAspect)
{
    (void)port;
    (void)keepAspect;
    return RODEDE_FAIL;
}

// The mark is neither read nor copied, so the caller may reuse or free it at once.
int32_t RODedeSetOsdString(RODedePort port, int32_t slot, const RODedeOsdMark *mark)
{
    (void)port;
    (void)slot;
    (void)mark;
    return RODEDE_FAIL;
}

int32_t RODedeRemoveOsdstring(RODedePort port, int32_t slot)
{
    (void)port;
    (void)slot;
    return RODEDE_FAIL;
}

// No file is created or opened at the path.
int32_t RODedeStartlocalrecord(RODedePort port, const char *path, int32_t kind, int32_t reserved)
{
    (void)port;
    (void)path;
    (void)kind;
    (void)reserved;
    return RODEDE_FAIL;
}

int32_t RODedeStartlocalrecordFile(RODedePort port, const RODedeLocalRecordBlock *block)
{
    (void)port;
    (void)block;
    return RODEDE_FAIL;
}

// The two times are left unwritten, so they hold meaningful values only if the caller set them
// beforehand.
int32_t RODedeStoplocalrecord(RODedePort port, int64_t *firstUs, int64_t *lastUs)
{
    (void)port;
    (void)firstUs;
    (void)lastUs;
    return RODEDE_FAIL;
}

int32_t RODedeSwitchRecordFile(RODedePort port, const char *path, int32_t kind, int32_t reserved)
{
    (void)port;
    (void)path;
    (void)kind;
    (void)reserved;
    return RODEDE_FAIL;
}

int32_t RODedeCapturePicture(RODedePort port, const char *path)
{
    (void)port;
    (void)path;
    return RODEDE_FAIL;
}

int32_t RODedeCreatePicbylocalFile(RODedePort port, const RODedePictureRequest *request)
{
    (void)port;
    (void)request;
    return RODEDE_FAIL;
}

int32_t RODedeOpenPlayFile(RODedePort port, const char *path)
{
    (void)port;
    (void)path;
    return RODEDE_FAIL;
}

// The list is not walked and count is not checked, so a null or empty list gets the same answer as
// a filled one.
int32_t RODedeOpenPlayFileListEx(RODedePort port, const RODedeFileListItem *list, int32_t count)
{
    (void)port;
    (void)list;
    (void)count;
    return RODEDE_FAIL;
}

int32_t RODedeClosePlayFile(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

// As with the picture size, both outputs stay untouched on this failure.
int32_t RODedeGetPlayFileTimeRange(RODedePort port, int64_t *startUs, int64_t *endUs)
{
    (void)port;
    (void)startUs;
    (void)endUs;
    return RODEDE_FAIL;
}

// The progress function is not called, neither with 100 nor with -1, so the return value is the
// only sign that no conversion runs. Code that waits for a final progress call must check it
// first.
int32_t RODedeConvertFileStart(RODedePort port, const char *sourcePath, const char *targetPath, void *receiver, RODedeConvertProgressFun progress)
{
    (void)port;
    (void)sourcePath;
    (void)targetPath;
    (void)receiver;
    (void)progress;
    return RODEDE_FAIL;
}

int32_t RODedeConvertFileStop(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeOpenSound(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeCloseSound(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeSetPlayVolume_s(RODedePort port, int32_t volume)
{
    (void)port;
    (void)volume;
    return RODEDE_FAIL;
}

int32_t RODedeGetPlayVolume_s(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

int32_t RODedeSetMute_s(RODedePort port, int32_t mute)
{
    (void)port;
    (void)mute;
    return RODEDE_FAIL;
}

int32_t RODedeGetMute_s(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

// Has no port, unlike RODedeSetPlayVolume_s, so it does not belong to one instance. The volume is
// neither range-checked nor kept.
int32_t RODedeSetMicPlayVolume(int32_t volume)
{
    (void)volume;
    return RODEDE_FAIL;
}

int32_t RODedeGetMicPlayVolume(void)
{
    return RODEDE_FAIL;
}

int32_t RODedeSetMicMute(int32_t mute)
{
    (void)mute;
    return RODEDE_FAIL;
}

int32_t RODedeGetMicMute(void)
{
    return RODEDE_FAIL;
}

// The format is not inspected, so a null pointer or an unsupported sample rate gives the same
// result as a valid format.
int32_t RODedeStartDualTalk(RODedePort port, const RODedeAudioFormat *format)
{
    (void)port;
    (void)format;
    return RODEDE_FAIL;
}

int32_t RODedeStopDualTalk(RODedePort port)
{
    (void)port;
    return RODEDE_FAIL;
}

// The capture function is not kept, so no microphone frame is delivered to it.
int32_t RODedeRegisterSetDualCallback(RODedePort port, RODedeTalkCaptureFun fun, void *user)
{
    (void)port;
    (void)fun;
    (void)user;
    return RODEDE_FAIL;
}

} // extern "C"
