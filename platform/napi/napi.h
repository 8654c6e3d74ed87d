#pragma once

/*
 * NAPI: the command library of the second device family. One entry point
 * takes a JSON command {"KEY": name, "PARAM": {...}} and answers through the
 * out-pointers and the reply buffer; devices are reached over TCP with TLS
 * (docs/protocol.md, second section). Streams are decoded into their windows
 * by the player library; their decoders are driven through the NAV_
 * functions of avapi.h.
 *
 * Handles are non-zero 32-bit values and never 1. "CALLBACK" and "USERDATA"
 * are the values of a NAPI_Callback and its user pointer. The callback runs
 * on the library's threads with the types 1 (stream data: one frame), 2 (a
 * JSON notice, NUL-terminated), 3 (connection lost), 7 (a playback ended),
 * 8 (login refused, given up; the index is the refusal code, as a LOGIN's
 * error word) and 10 (logged in); no callback of a login or
 * stream runs once the command that ends it has returned.
 *
 * Nothing the library logs carries a password or a command text.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*NAPI_Callback)(int32_t type, void *user, const void *data, int32_t length,
                                 int32_t index);

#define NAPI_OK 0
#define NAPI_FAIL 1

#define NAPI_CB_DATA 1
#define NAPI_CB_NOTICE 2
#define NAPI_CB_LOST 3
#define NAPI_CB_END 7
#define NAPI_CB_REFUSED 8
#define NAPI_CB_CONNECTED 10

/* The refusal code (error word, callback index) of a device whose
   certificate differs from the one pinned for its address. */
#define NAPI_REFUSED_CERTIFICATE 109

/* 0 when the library accepted the command. */
int32_t NAPI_JsonCommand(const char *json, uint32_t *handle, char *reply, int32_t replySize,
                         int32_t *error);

/* Options, in milliseconds. */
#define NAPI_OPT_CONNECT_TIMEOUT_MS 1
#define NAPI_OPT_REPLY_TIMEOUT_MS 2
#define NAPI_OPT_RECONNECT_MS 3 /* longest pause between login attempts; default 4000 */
#define NAPI_OPT_HELD_MS 4 /* how long a session stays up before its loss is reconnected at
                              once; the loss of a shorter one keeps the pauses growing;
                              default 5000 */
int32_t NAPI_SetOption(int32_t option, int32_t value);

/* Drops the certificate pinned for host and port: the next login trusts
   what the device shows then. */
void NAPI_ForgetPin(const char *host, uint16_t port);

#ifdef __cplusplus
}
#endif
