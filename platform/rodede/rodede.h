#pragma once

/*
 * RODede: the player library. Decodes H.264 frames of the devices' streams,
 * renders them into video windows, records local files, plays local files
 * alone, as a list or in a synchronous group, captures pictures, converts
 * files, and carries sound and two-way talk.
 *
 * A "native window" (HWND) is a QWidget pointer. When it is a
 * RODedeVideoSurface the player paints into it directly; any other widget
 * gets a RODedeVideoSurface child that covers it and lets mouse events
 * through to it.
 *
 * Results: 0 is success and any other value a failure, unless a function
 * says otherwise. Player instances are small non-zero integers; 0 means
 * none. Times are microseconds since 1970-01-01 of the device's wall clock
 * (its local date and time read as if it were UTC).
 *
 * Threads: every function may be called from any thread, except the window
 * functions (RODedeSetPlayWnd, RODedeImageCallback, RODedeRegisterDrawFun_s
 * with a window), which belong to the thread of the window. Message,
 * cross-day, image, talk and conversion callbacks run on the library's own
 * threads; draw callbacks run in the window's (GUI) thread while it paints.
 * No callback of an instance is running or made after the call that stops it
 * (RODedeStopPlay for draw callbacks, RODedeDestroyPlayInstance for all,
 * RODedeConvertFileStop for conversion progress) has returned.
 */

#include "rodede/rodedeframe.h"

#include <stdint.h>

#ifdef __cplusplus
class QPainter;
extern "C" {
#else
typedef struct QPainter QPainter;
#endif

#ifndef OCELLUS_HWND_DEFINED
#define OCELLUS_HWND_DEFINED
typedef void *HWND; /* a QWidget pointer */
#endif

typedef int32_t RODedePort; /* a player instance; 0 is none */

#define RODEDE_OK 0
#define RODEDE_FAIL 1
#define RODEDE_E_FULL ((int32_t)0x8007000E) /* buffer full: offer the frame again later */
#define RODEDE_E_BADFRAME 2                 /* malformed frame, dropped */
#define RODEDE_E_NOINSTANCE 3               /* unknown or destroyed instance */

/* Instance kinds for RODedeCreatePlayInstance. */
#define RODEDE_KIND_FILE 0      /* local file, conversion or picture */
#define RODEDE_KIND_PLAYBACK 1  /* remote playback fed by RODedeInputNetFrame */
#define RODEDE_KIND_LIVE 2      /* live preview fed by RODedeInputNetFrame */
#define RODEDE_KIND_TALK 3      /* two-way talk */
#define RODEDE_KIND_SYNCGROUP 4 /* clock of a synchronous group */

/* Play modes (RODedeSetPlayMode, RODedeGetPlayMode). */
#define RODEDE_MODE_PLAY 1
#define RODEDE_MODE_STOP 2 /* reported only; never set */
#define RODEDE_MODE_PAUSE 3
#define RODEDE_MODE_SLOW2 4 /* 1/2; 5 1/4, 6 1/8, 7 1/16 */
#define RODEDE_MODE_SLOW16 7
#define RODEDE_MODE_FAST2 16 /* x 2; 17 x 4, 18 x 8, 19 x 16, 20 x 32 */
#define RODEDE_MODE_FAST32 20
#define RODEDE_MODE_SINGLE 48 /* each call shows the next frame */

/* Message codes posted to the message callback. */
#define RODEDE_MSG_NEED_DATA                                                                       \
    1                     /* a playback instance drained its buffer after reporting it full        \
                           */
#define RODEDE_MSG_END 11 /* the file, the file list or the playback stream ended */
#define RODEDE_MSG_OVERLOAD                                                                        \
    21 /* a live buffer stayed full for seconds: the decoding cannot keep up;                    \
          reported once until RODedeClearFlag(1) */

/* Cross-day code: the stream's wall clock passed midnight. */
#define RODEDE_CROSSDAY_MIDNIGHT 1

/* Frame value bits passed to the image-ready callback. */
#define RODEDE_FRAMEVALUE_KEY 0x01
#define RODEDE_FRAMEVALUE_SNAPSHOT 0x20 /* the device flagged the picture for keeping */

/* Record container kinds (informational: the file extension decides; these
 * are used only for a path without a known extension). */
#define RODEDE_CONTAINER_RF 1
#define RODEDE_CONTAINER_AVI 2
#define RODEDE_CONTAINER_MP4 4
#define RODEDE_CONTAINER_264 8

/* Talk audio format code of RODedeAudioFormat. */
#define RODEDE_AUDIO_PCMU 3
#define RODEDE_AUDIO_PCMA 4

typedef void (*RODedeMessageFun)(int32_t code, void *user);
typedef void (*RODedeCrossDayFun)(int32_t code, void *user);

/* Draw callback, called in the window's thread after each painted picture.
 * The painter is in window coordinates; width and height are the size of the
 * window, frameWidth and frameHeight that of the decoded picture. */
typedef void (*RODedeDrawFun)(QPainter *painter, int32_t width, int32_t height, void *user,
                              int32_t frameWidth, int32_t frameHeight);

/* The allocation callback returns a record made with malloc(); the library
 * writes the picture (32-bit RGB, width * 4 bytes per line) into
 * record->pixels, calls the ready callback with record->event and frees the
 * record with free(). A null record or null pixels skips the frame. */
typedef struct RODedeImageBuffer
{
    void *pixels;
    void *event;
} RODedeImageBuffer;
typedef RODedeImageBuffer *(*RODedeAllocImageFun)(int32_t width, int32_t height, void *receiver);
typedef void (*RODedeImageReadyFun)(void *event, uint32_t frameValue, uint32_t unused, void *user);

typedef struct RODedeImageCallbackBlock
{
    RODedeAllocImageFun alloc;
    RODedeImageReadyFun ready;
    int32_t windowFlags;
    void *user;
    void *receiver;
} RODedeImageCallbackBlock;

/* Microphone data of a talk: one frame (RODedeFrameHeader and G.711 payload)
 * per call. The result is ignored. */
typedef int32_t (*RODedeTalkCaptureFun)(const void *data, int32_t length, void *user);

/* Conversion progress in percent; 100 exactly once at the successful end, -1
 * once when the conversion failed. The result is ignored. */
typedef int32_t (*RODedeConvertProgressFun)(int32_t percent, void *receiver);

typedef struct RODedeLocalRecordBlock
{
    int32_t reserved0;
    const char *recordPath;  /* UTF-8; the extension picks the container */
    const char *picturePath; /* UTF-8 or null/empty: a picture of the first key frame */
    int32_t containerKind;   /* RODEDE_CONTAINER_*, for a path without a known extension */
    int32_t sourceKind;
    int32_t reserved1;
    int32_t reserved2;
} RODedeLocalRecordBlock;

typedef struct RODedePictureRequest
{
    const char *recordPath;  /* a local record file */
    const char *picturePath; /* PNG, or JPEG for ".jpg"/".jpeg" */
} RODedePictureRequest;

/* One file of a file list (296 bytes). */
typedef struct RODedeFileListItem
{
    char path[260]; /* UTF-8, zero-terminated */
    char reserved[20];
    int64_t startUs; /* as indexed by the caller; the file's own times win */
    int64_t endUs;
} RODedeFileListItem;

typedef struct RODedeAudioFormat
{
    int32_t sampleRate;    /* 8000 */
    int32_t bitsPerSample; /* 16: the decoded sample width */
    int32_t formatCode;    /* RODEDE_AUDIO_PCMU or RODEDE_AUDIO_PCMA */
    int32_t reserved1;
    int32_t reserved2;
} RODedeAudioFormat;

/* On-screen text of one slot (180 bytes). */
typedef struct RODedeOsdMark
{
    char fontFace[28];
    int32_t fontSize; /* pixels */
    uint8_t red, green, blue, reserved;
    int32_t left, top, right, bottom; /* text box in window pixels */
    char text[128];                   /* UTF-8, zero-terminated */
} RODedeOsdMark;

typedef struct RODedePosImageBlock
{
    int32_t value1;
    int32_t reserved1;
    int32_t reserved2;
    int32_t value2;
    int32_t reserved3;
} RODedePosImageBlock;

#ifdef __cplusplus
static_assert(sizeof(RODedeFileListItem) == 296, "file list item layout");
static_assert(sizeof(RODedeOsdMark) == 180, "OSD mark layout");
static_assert(sizeof(RODedeAudioFormat) == 20, "audio format layout");
#endif

/* Library */
int32_t RODedeInitPlayLib(int32_t reserved1, int32_t reserved2, int32_t reserved3);
int32_t RODedeDeinitPlayLib(void);
int32_t RODedeClearFlag(int32_t flag); /* 1: report RODEDE_MSG_OVERLOAD again */
/* The bytes that the buffers of all live and playback instances and the
 * held frames of their records may keep together (0 or less: the default).
 * Past it a live stream loses its frames up to its next key frame and a
 * playback stream answers RODEDE_E_FULL. */
int32_t RODedeSetBufferBudget(int64_t bytes);
/* Holds the pictures of live instances back (non-zero) or lets them go
 * again (0); holds are counted, each needs its own release. While one is
 * held, a live instance decodes no frame for its window or its image
 * callback: it takes its frames and records them (with a record file's
 * picture) as before. A window shows pictures again from the first key
 * frame after the last release. Held while many instances are destroyed
 * one after another, each one's thread is idle when its turn comes,
 * instead of decoding beside the others still to be destroyed. */
int32_t RODedeHoldLivePictures(int32_t hold);
/* Ends the thread of every live instance there is now, without waiting for
 * it: each takes no more frames (RODEDE_E_NOINSTANCE) and plays, shows and
 * records nothing more, while its record keeps what it wrote and is stopped
 * as before. Each is still to be destroyed, which then finds its thread
 * ended or ending instead of waking it and waiting for it in turn. For the
 * end of the process: many instances destroyed one after another on a busy
 * machine each waited for its thread to be given a core. Instances made
 * later are not touched. */
int32_t RODedeEndLiveInstances(void);

/* Instances */
RODedePort RODedeCreatePlayInstance(int32_t kind);
int32_t RODedeDestroyPlayInstance(RODedePort port);
int32_t RODedeSetCallbackMessageEx(RODedePort port, RODedeMessageFun fun, void *user);
int32_t RODedeSetCrossDayCallbackMessageEx(RODedePort port, RODedeCrossDayFun fun, void *user);
int32_t RODedeSetPlayWnd(RODedePort port, HWND window);
int32_t RODedeStartPlay(RODedePort port);
int32_t RODedeStopPlay(RODedePort port);
int32_t RODedeSetCushionRange(RODedePort port, int32_t on, int32_t amountMs);
int32_t RODedeImageCallback(RODedePort port, const RODedeImageCallbackBlock *block, HWND window);
int32_t RODedeInputNetFrame(RODedePort port, const void *data, int32_t length);
int32_t RODedeAddSyncPlayInstance(RODedePort master, RODedePort port);

/* Play control */
int32_t RODedeSetPlayMode(RODedePort port, int32_t mode, int32_t parameter);
int32_t RODedeGetPlayMode(RODedePort port);      /* the mode, -1 for an unknown instance */
int64_t RODedeGetCurPlayedTime(RODedePort port); /* 0 when nothing was played yet */
int32_t RODedeSetCurPlayedTime(RODedePort port, int64_t timeUs, int32_t flags);
int32_t RODedeSetCurPlayedTimeEX(RODedePort port, int64_t timeUs, int32_t flags);

/* Rendering */
int32_t RODedeRePaint(RODedePort port);         /* non-zero: a picture was repainted */
int32_t RODedeNSynchroRePaint(RODedePort port); /* non-zero: a picture will be repainted */
int32_t RODedeRegisterDrawFun_s(RODedePort port, RODedeDrawFun fun, void *user, HWND window);
int32_t RODedeAdjustViewArea(RODedePort port, int32_t cutLeft, int32_t cutRight, int32_t cutTop,
                             int32_t cutBottom);
int32_t RODedeGetPlayPicSize(RODedePort port, int32_t *width, int32_t *height);
int32_t RODedeGetImageiBpp(RODedePort port); /* bits per pixel of captured pictures */
int32_t RODedeGetPosImage(RODedePort port, int32_t value1, int32_t value2,
                          const RODedePosImageBlock *block);
int32_t RODedeRenderActualProportion(RODedePort port, int32_t keepAspect);
int32_t RODedeSetOsdString(RODedePort port, int32_t slot, const RODedeOsdMark *mark);
int32_t RODedeRemoveOsdstring(RODedePort port, int32_t slot);

/* Local recording and pictures */
int32_t RODedeStartlocalrecord(RODedePort port, const char *path, int32_t kind, int32_t reserved);
int32_t RODedeStartlocalrecordFile(RODedePort port, const RODedeLocalRecordBlock *block);
int32_t RODedeStoplocalrecord(RODedePort port, int64_t *firstUs, int64_t *lastUs);
int32_t RODedeSwitchRecordFile(RODedePort port, const char *path, int32_t kind, int32_t reserved);
/* Continues a record in the file of the block without losing a frame: the
 * old file ends just before a key frame and the new one begins with it. The
 * finished file's first and last frame times come back; on failure the old
 * file goes on and the times are not written. */
int32_t RODedeSwitchlocalrecordFile(RODedePort port, const RODedeLocalRecordBlock *block,
                                    int64_t *firstUs, int64_t *lastUs);
int32_t RODedeCapturePicture(RODedePort port, const char *path);
int32_t RODedeCreatePicbylocalFile(RODedePort port, const RODedePictureRequest *request);

/* Local files */
int32_t RODedeOpenPlayFile(RODedePort port, const char *path);
int32_t RODedeOpenPlayFileListEx(RODedePort port, const RODedeFileListItem *list, int32_t count);
int32_t RODedeClosePlayFile(RODedePort port);
int32_t RODedeGetPlayFileTimeRange(RODedePort port, int64_t *startUs, int64_t *endUs);
int32_t RODedeConvertFileStart(RODedePort port, const char *sourcePath, const char *targetPath,
                               void *receiver, RODedeConvertProgressFun progress);
int32_t RODedeConvertFileStop(RODedePort port);
/* Writes a record file cut off by a crash anew (index and duration), in
   place; RODEDE_OK when done, the file left as it is otherwise. */
int32_t RODedeRepairRecordFile(const char *path);

/* Sound */
int32_t RODedeOpenSound(RODedePort port);
int32_t RODedeCloseSound(RODedePort port);
int32_t RODedeSetPlayVolume_s(RODedePort port, int32_t volume); /* 0 to 100 */
int32_t RODedeGetPlayVolume_s(RODedePort port);                 /* the volume */
int32_t RODedeSetMute_s(RODedePort port, int32_t mute);
int32_t RODedeGetMute_s(RODedePort port); /* the mute flag */
int32_t RODedeSetMicPlayVolume(int32_t volume);
int32_t RODedeGetMicPlayVolume(void); /* the volume */
int32_t RODedeSetMicMute(int32_t mute);
int32_t RODedeGetMicMute(void); /* the mute flag */

/* Talk */
int32_t RODedeStartDualTalk(RODedePort port, const RODedeAudioFormat *format);
int32_t RODedeStopDualTalk(RODedePort port);
int32_t RODedeRegisterSetDualCallback(RODedePort port, RODedeTalkCaptureFun fun, void *user);

#ifdef __cplusplus
}
#endif
