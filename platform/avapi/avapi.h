#pragma once

/*
 * AVAPI: the file player of the second device family, on the player
 * library's decoders and file readers. A player is the decoder handle of a
 * network stream (the command "GETDECODER" of napi.h) or the handle of
 * NAV_PlayFile; index selects a window of a synchronous group, else 0.
 * Results: 0 success, any other value failure.
 */

#include <stdint.h>

#ifndef OCELLUS_HWND_DEFINED
#define OCELLUS_HWND_DEFINED
typedef void *HWND; /* a QWidget pointer */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The same form as the command library's callback, so one function serves
 * both. */
typedef int32_t (*NAV_Callback)(int32_t type, void *user, const void *data, int32_t length,
                                int32_t index);

typedef struct NAV_Rect
{
    int32_t left, top, right, bottom; /* percent of the picture */
} NAV_Rect;

/* Called from the window's thread whenever the overlay is due. */
typedef void (*NAV_OsdFun)(void *record, int32_t width, int32_t height, int32_t reserved);

/* A local ".264", ".mp4", ".avi" or ".rf" file; plays at once. The callback
 * gets "FRAMEINFO" notices (type 2) with "TOTALSEC" and "CURSEC" and type 7
 * at the end. 0 fails. */
uint32_t NAV_PlayFile(const char *path, HWND window, NAV_Callback callback, void *user);
int32_t NAV_Close(uint32_t player);
int32_t NAV_Seek(uint32_t player, uint32_t second);
/* -16 to -2 slow, 2 to 32 fast. */
int32_t NAV_SetSpeed(uint32_t player, int32_t factor);
int32_t NAV_Pause(uint32_t player, int32_t pause);
int32_t NAV_PlayFrame(uint32_t player, int32_t frames);
int32_t NAV_SetSound(uint32_t player, int32_t index, int32_t on);
/* One volume (0 to 100) for every player. */
int32_t NAV_SetVolume(int32_t volume);
int32_t NAV_CapturePicture(uint32_t player, int32_t index, const char *fileName);
int32_t NAV_RegisterOSDCallBack(uint32_t player, int32_t index, NAV_OsdFun fun, void *record);
int32_t NAV_Zoom(uint32_t player, int32_t index, int32_t on, const NAV_Rect *rect,
                 int32_t reserved);

#ifdef __cplusplus
}

#include <vector>

namespace avapi {

// The command library's decoders: the player library's instances of one
// stream, by window index. A handle stays valid until released.
uint32_t registerDecoder(const std::vector<int32_t> &ports);
void releaseDecoder(uint32_t handle);
// Closes the local files still playing, each as NAV_Close does: the
// command library's end. A player left open ran its position thread on
// past the program's end, which it then ended with SIGABRT.
void closeFiles();

} // namespace avapi
#endif
