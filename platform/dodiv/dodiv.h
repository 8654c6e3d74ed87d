/*
 * DODiv: the network library of the maker's device family.
 *
 * A C interface over our own wire protocol (docs/protocol.md): login with
 * reconnection, device information, parameters, simple and remote commands,
 * PTZ, alarm pushes, device-side capture, LAN search and the network change
 * of a found device; live and recorded streams, record search, downloads,
 * firmware upgrade, two-way talk and the device log. Each stream runs on a
 * connection of its own (docs/protocol.md).
 *
 * Conventions
 * - Handles are opaque 32-bit values; 0 always means failure. Stop functions
 *   take the address of the handle and set it to 0.
 * - Functions returning int report 1 (non-zero) for success and 0 for failure
 *   unless stated otherwise.
 * - Request records are built by the caller and read during the call only.
 *   They keep the field order of the original 32-bit records, with pointers
 *   of native width.
 * - Byte blocks that come from devices (device information, status blocks,
 *   channel records, alarm records, search records, record items) keep their
 *   exact byte offsets; their layouts are checked at compile time below.
 * - Callbacks run on the library's own threads, except the parameter query
 *   callbacks and the record search callbacks, which are all made in the
 *   caller's thread before the query returns. No callback of a login or of a
 *   stream (preview, playback, download, upgrade, talk) is made after the
 *   stop call for that handle has returned; a stop call made from one of the
 *   handle's own callbacks returns at once and no callback follows it.
 * - A login's callbacks come in order from one thread that serves many
 *   logins: they must not block, and a blocking call from one fails at once.
 */
#ifndef DODIV_H
#define DODIV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define DODIV_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define DODIV_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define DODIV_CHECK_SIZE(type, size) DODIV_STATIC_ASSERT(sizeof(type) == (size), #type " size")
#define DODIV_CHECK_OFFSET(type, field, off)                                                       \
    DODIV_STATIC_ASSERT(offsetof(type, field) == (off), #type "." #field " offset")

typedef uint32_t DODivHandle;

/* ------------------------------------------------------------------------ */
/* Status codes                                                              */
/* ------------------------------------------------------------------------ */

/* Connection status codes given to the connection status callback. */
enum {
    DODIV_STATUS_KEEPALIVE_LOST = 2,   /* the device stopped answering; reconnecting */
    DODIV_STATUS_ONLINE = 101,         /* login succeeded (also after a reconnection) */
    DODIV_STATUS_WRONG_PASSWORD = 103, /* login refused: wrong password; retried */
    DODIV_STATUS_REFUSED = 104,        /* login refused: account disabled or device busy; retried */
    DODIV_STATUS_LOST = 105,           /* the connection broke; reconnecting */
    DODIV_STATUS_GIVEN_UP = 106,    /* the library stopped trying; the handle stays until stopped */
    DODIV_STATUS_UNSUPPORTED = 108, /* the device speaks no protocol version we know */
    DODIV_STATUS_CERT_CHANGED = 109, /* the device certificate differs from the pinned one */
    DODIV_STATUS_NO_SUCH_USER = 110, /* login refused: the user does not exist; retried */
    DODIV_STATUS_RELAY = 122         /* logged in through a relay (never sent by this library) */
};

/* Notice codes pushed by a device (connection status callback). */
enum {
    DODIV_NOTICE_MAIN_STREAM_STOPPED = 306, /* the device ended its main streams */
    DODIV_NOTICE_PLAYBACK_STOPPED = 307     /* the device ended its remote playbacks */
};

/* Stream status codes given to the preview status callback, each at most
   once per stream. After 208, 306 and 308 no frame follows. */
enum {
    DODIV_STREAM_SHOWING = 202,   /* the first frame was handed over */
    DODIV_STREAM_REFUSED = 208,   /* the device refused or stopped the stream (no such
                                     channel or stream, no right, no signal) */
    DODIV_STREAM_ENDED = 306,     /* the device ended the stream */
    DODIV_STREAM_BROKEN = 308     /* the stream's connection broke or carried malformed data */
};

/* Result of DODivRemoteTest besides 1 (sent) and 0 (not sent). */
#define DODIV_REMOTE_REFUSED 801

/* Reply code that the library puts at byte 0 of the reply block when a
   remote command got no answer within its time-out. */
#define DODIV_REPLY_TIMEOUT 999

/* Data types given to the alarm callback. */
enum {
    DODIV_DATA_VIDEO_LOSS = 189,      /* DODivAlarmRecord / DODivAlarmRecordEx */
    DODIV_DATA_CHANNEL_STATE = 190,   /* DODivChannelStateSimple / DODivChannelStateEx */
    DODIV_DATA_MOTION = 191,          /* alarm record */
    DODIV_DATA_ALARM_INPUT = 192,     /* alarm record */
    DODIV_DATA_UPGRADE = 203,         /* DODivUpgradeState */
    DODIV_DATA_PEA_RULES = 205,       /* 264 bytes per channel */
    DODIV_DATA_OSC_RULES = 206,       /* 272 bytes per channel */
    DODIV_DATA_DEVICE_EVENT = 213,    /* 44 bytes used */
    DODIV_DATA_PEA_ALARM = 566,       /* analytics alarm */
    DODIV_DATA_OSC_ALARM = 568,       /* analytics alarm */
    DODIV_DATA_STATUS = 610,          /* DODivStatusBlock */
    DODIV_DATA_CHANNEL_RECORDS = 611, /* DODivChannelStateReport, one after the other */
    DODIV_DATA_STATUS_REPORT = 614,   /* DODivStatusBlock */
    DODIV_DATA_CHANNEL_STATUS = 616   /* DODivChannelStatusRecord per channel */
};

/* Simple command classes (first word of DODivSimpleCommand). */
enum {
    DODIV_CMD_FTP_UPGRADE = 320, /* start the FTP upgrade prepared on the device */
    DODIV_CMD_REPORT = 890       /* ask for the status report named by the second word */
};

/* ------------------------------------------------------------------------ */
/* Options (extensions: every network target and timer is settable)          */
/* ------------------------------------------------------------------------ */

enum {
    DODIV_OPT_RECONNECT_MS = 1,       /* longest pause between connection attempts: the first after
                                         a loss goes at once, then the pauses double from 500 ms up
                                         to this, each drawn in its upper half; default 4000 */
    DODIV_OPT_RECONNECT_TRIES = 2,    /* failed attempts before giving up; 0 never (default) */
    DODIV_OPT_LOGIN_RETRIES = 3,      /* refused logins before giving up; default 3 */
    DODIV_OPT_CONNECT_TIMEOUT_MS = 4, /* TCP connect and TLS handshake; default 5000 */
    DODIV_OPT_KEEPALIVE_MS = 5,       /* idle time before a keep-alive; default 10000 */
    DODIV_OPT_REQUEST_TIMEOUT_MS = 6, /* wait for a device answer; default 10000 */
    DODIV_OPT_REPLY_TIMEOUT_MS =
        7,                     /* remote command reply when the request gives 0; default 30000 */
    DODIV_OPT_SEARCH_PORT = 8, /* UDP port of LAN search and network change; default 23456 */
    DODIV_OPT_SEARCH_MS = 9,   /* how long a LAN search listens; default 3000 */
    DODIV_OPT_FRAME_TIMEOUT_MS =
        10, /* a frame must arrive whole within this of its first byte; default 10000 */
    DODIV_OPT_HELD_MS = 11 /* how long a session stays up before its loss is reconnected at
                              once; the loss of a shorter one keeps the pauses growing;
                              default 5000 */
};

enum {
    DODIV_OPT_SEARCH_ADDRESS =
        100,                   /* target of LAN search and network change; default "127.0.0.1" */
    DODIV_OPT_PIN_STORE = 101, /* file of pinned certificate fingerprints; default: memory only */
    DODIV_OPT_FORGET_PIN = 102, /* "host:port" whose pinned fingerprint is dropped */
    DODIV_OPT_TRUST_PIN = 103   /* "host:port fingerprint": pins the certificate that address
                                   showed and was refused for, when it is that fingerprint */
};

/* ------------------------------------------------------------------------ */
/* Callbacks                                                                 */
/* ------------------------------------------------------------------------ */

struct DODivSearchRecord;

typedef void (*DODivStatusCallback)(int code, void *user);
typedef void (*DODivAlarmCallback)(int type, const void *data, int length, void *user);
typedef int (*DODivSearchCallback)(const struct DODivSearchRecord *record, void *user);
typedef void (*DODivParamCallback)(const void *data, void *user);
/* The head block of a parameter, head_size bytes, or NULL when there is none. */
typedef void (*DODivParamHeadCallback)(int param_id, const void *head, int head_size, void *user);
typedef void (*DODivRemoteReplyCallback)(int command, const void *data, int length, void *user);
typedef int (*DODivFrameCallback)(const void *data, int length, void *user);
typedef void (*DODivStreamStatusCallback)(int code, void *user);
/* Progress: for code 402, data points to a DODivProgressRecord; for other
   codes data carries a number. */
typedef void (*DODivProgressCallback)(int code, const void *data, void *user);
typedef void (*DODivProgressExCallback)(int code, const void *data, int extra, void *user);
typedef void (*DODivRecordItemCallback)(const void *item, void *user);
typedef void (*DODivTalkCallback)(const void *data, int length, void *user);
typedef void (*DODivLogCallback)(const void *data, int length, void *user);

/* ------------------------------------------------------------------------ */
/* Request records (native pointer width, original field order)             */
/* ------------------------------------------------------------------------ */

/* Login, basic form. */
typedef struct DODivConnectParam
{
    const char *address;  /* host name or IPv4 address text */
    uint32_t port;        /* device port */
    const char *user;     /* user name text */
    const char *password; /* password text; never logged */
    uint32_t reserved[2];
    void *user_data;                     /* user pointer of both callbacks */
    int32_t reconnect;                   /* 1: reconnect after a loss; 0: give up at once */
    DODivAlarmCallback alarm_callback;   /* alarm, status and data pushes */
    int32_t reserved2;                   /* 0 */
    DODivStatusCallback status_callback; /* connection status codes */
    int32_t address_kind;                /* 0 address and port; 1 P2P ID (not supported) */
} DODivConnectParam;

/* Login, extended form: the basic form followed by the P2P server and two
   mode bytes. */
typedef struct DODivConnectParamEx
{
    const char *address;
    uint32_t port;
    const char *user;
    const char *password;
    uint32_t reserved[2];
    void *user_data;
    int32_t reconnect;
    DODivAlarmCallback alarm_callback;
    int32_t reserved2;
    DODivStatusCallback status_callback;
    int32_t address_kind;
    const char *p2p_server; /* P2P server host for address kind 1, or NULL */
    uint8_t reserved3;
    uint8_t strict_login; /* 1: the device must confirm its edition byte */
    uint8_t login_mode;   /* 0 normal, 2 and 3 edition login modes; passed to the device */
    uint8_t reserved4;
} DODivConnectParamEx;

/* 36-byte channel selection block of parameter queries (also a device
   record: its size word and eight mask words). */
typedef struct DODivChannelMask
{
    int32_t size;     /* 36 */
    uint32_t mask[8]; /* bit j of word i: channel 32 * i + j */
} DODivChannelMask;
DODIV_CHECK_SIZE(DODivChannelMask, 36);

/* Parameter query, callback form. The condition block begins with its own
   size in bytes (a DODivChannelMask, or a record of the parameter). */
typedef struct DODivParamQuery
{
    int32_t param_id;
    const void *condition;
    int32_t head_size;
    DODivParamCallback head_callback;
    int32_t element_size;
    DODivParamCallback element_callback;
    void *user;
    int32_t reserved;
} DODivParamQuery;

/* Parameter query, buffer form. */
typedef struct DODivParamQueryEx
{
    int32_t param_id;
    const void *condition;
    void *head;
    int32_t head_size;
    void *elements;
    int32_t element_size;
    int32_t element_count;
    int32_t reserved;
} DODivParamQueryEx;

/* Query of a temporary parameter (a block the device builds on request). */
typedef struct DODivTemporaryQuery
{
    int32_t param_id;
    const void *condition;
    const uint32_t *input; /* one 32-bit input word, or NULL */
    int32_t reserved[4];
    int32_t element_size;
    DODivParamCallback element_callback;
    void *user;
} DODivTemporaryQuery;

/* Parameter write. The head block begins with its own size in bytes; the
   element size is the device's for that parameter. */
typedef struct DODivParamSet
{
    int32_t param_id;
    const void *head;
    const void *elements;
    int32_t element_count;
    int32_t reserved;
} DODivParamSet;

/* Parameter write with explicit sizes. */
typedef struct DODivParamSetEx
{
    int32_t param_id;
    const void *condition;
    const void *head;
    int32_t head_size;
    const void *elements;
    int32_t element_size;
    int32_t element_count;
    int32_t reserved;
} DODivParamSetEx;

/* Default-parameter queries take this as their third argument. */
#define DODIV_DEFAULT_FACTORY 217

/* Simple command: a command class and its arguments. DODivSimpleCmd(h,
   {890, 611, 0, 0}) asks for status report 611. */
typedef struct DODivSimpleCommand
{
    int32_t command;
    int32_t argument;
    int32_t value1;
    int32_t value2;
} DODivSimpleCommand;

/* Remote command; the reply comes through the callback. */
typedef struct DODivRemoteCommand
{
    uint32_t command; /* 16-bit command id */
    const void *data;
    int32_t size;
    void *user;
    DODivRemoteReplyCallback reply_callback;
    int32_t timeout_ms; /* 0: DODIV_OPT_REPLY_TIMEOUT_MS */
} DODivRemoteCommand;

/* Device-side snapshot: the device takes the picture, the library writes it
   to the path (PNG). */
#pragma pack(push, 1)
typedef struct DODivCaptureRequest
{
    int32_t channel;
    int32_t reserved;
    char path[260]; /* UTF-8, zero-terminated */
    int32_t quality;
    int16_t width_code;
    int16_t height_code;
    uint8_t reserved2[8];
} DODivCaptureRequest;
#pragma pack(pop)
DODIV_CHECK_SIZE(DODivCaptureRequest, 284);
DODIV_CHECK_OFFSET(DODivCaptureRequest, path, 8);
DODIV_CHECK_OFFSET(DODivCaptureRequest, quality, 268);
DODIV_CHECK_OFFSET(DODivCaptureRequest, width_code, 272);

/* LAN search start. */
typedef struct DODivSearchParam
{
    DODivSearchCallback callback; /* one call per device, then one with NULL */
    void *user;
} DODivSearchParam;

/* Date and time of the device's clock, 8 bytes (also inside device blocks). */
typedef struct DODivDateTime
{
    uint16_t year;
    uint8_t month; /* 1 to 12 */
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t marker; /* 0; in record items a daylight-saving marker, 1 or 2 */
} DODivDateTime;
DODIV_CHECK_SIZE(DODivDateTime, 8);

/* Live stream. Stream type 4 on channel 0 is the zero-channel stream. The
   status callback gets the DODIV_STREAM_* codes, each at most once. */
typedef struct DODivPreviewParam
{
    int32_t channel;
    int32_t stream_type; /* 0 main, 1 sub, 2 third, 4 zero channel */
    int32_t reserved;
    int32_t connect_mode; /* 1 */
    DODivFrameCallback frame_callback; /* one "RDNF" frame per call; the result is not read */
    void *user;
    void *reserved2[2];
    DODivStreamStatusCallback status_callback;
} DODivPreviewParam;

/* Record search: every callback is made in the caller's thread before the
   query returns. */
typedef struct DODivRecordQuery
{
    int32_t kind;          /* DODIV_SEARCH_DAY or DODIV_SEARCH_MONTH */
    uint8_t condition[64]; /* DODivRecordCondition */
    DODivRecordItemCallback item_callback; /* DODivRecordItem (day search) */
    DODivRecordItemCallback day_callback;  /* DODivRecordDay (month search) */
    void *user;
    uint8_t stream_kind; /* 0 main, 1 sub */
} DODivRecordQuery;

#define DODIV_SEARCH_DAY 101   /* the records of one channel on one day */
#define DODIV_SEARCH_MONTH 102 /* the days of a month with records of the chosen channels */

/* The 64 condition bytes of a record search. */
#pragma pack(push, 1)
typedef struct DODivRecordCondition
{
    uint32_t channel; /* day: the channel; month: bit n for channel n below 32 */
    DODivDateTime begin;
    DODivDateTime end;
    int32_t type_mask;       /* record types (1, 2, 4, 8, 256, ...); -1 all */
    uint32_t channel_ex[10]; /* month: bit n of word k for channel 32 (k + 1) + n */
} DODivRecordCondition;
#pragma pack(pop)
DODIV_CHECK_SIZE(DODivRecordCondition, 64);

/* Remote playback of one channel between two times. The frame callback
   returns 0 when the player is full: the library then keeps that frame and
   offers it again after DODivReqRecordData. The data ends with a type-4
   frame (docs/formats.md), also when the stream broke. */
typedef struct DODivRecordPlayParam
{
    int32_t channel;
    int32_t record_type; /* type mask; -1 all */
    DODivDateTime begin;
    DODivDateTime end;
    DODivFrameCallback frame_callback;
    void *reserved;
    void *user;
    int32_t reserved2[2];
    uint8_t stream_kind; /* 0 main, 1 sub */
} DODivRecordPlayParam;

/* Device-side speed of a playback (DODivReqRecordPlayCtrol). */
#define DODIV_PLAY_ALL_FRAMES 0
#define DODIV_PLAY_KEY_FRAMES 1    /* key frames only */
#define DODIV_PLAY_EVERY_SECOND 2  /* every second key frame only */

/* Target of a download, 264 bytes. The file extension picks the container
   (".rf", ".avi", ".mp4", ".264"); the kind decides for any other path. */
typedef struct DODivDownloadFile
{
    char path[260];          /* UTF-8, zero-terminated */
    uint32_t container_kind; /* 1 ".rf", 2 ".avi", 4 ".mp4" */
} DODivDownloadFile;
DODIV_CHECK_SIZE(DODivDownloadFile, 264);

struct DODivRecordItem;

/* Download of one record file, named by its search item. */
typedef struct DODivDownloadParam
{
    uint32_t channel;
    const struct DODivRecordItem *item; /* read during the call only */
    const DODivDownloadFile *file;      /* read during the call only */
    DODivProgressCallback callback;     /* DODIV_PROGRESS_* codes */
    void *user;
} DODivDownloadParam;

/* Download of time ranges of one channel: piece i (begin and end of the
   item) goes to file i. */
typedef struct DODivDownloadTimeParam
{
    uint32_t channel;
    const struct DODivRecordItem *items; /* count items, read during the call only */
    const DODivDownloadFile *files;      /* count files, read during the call only */
    int32_t count;
    uint8_t flag;                     /* 1 */
    DODivProgressExCallback callback; /* extra: the 0-based piece the report concerns */
    void *user;
} DODivDownloadTimeParam;

/* Progress codes of downloads. Every download ends with exactly one of
   DODIV_PROGRESS_DONE and DODIV_PROGRESS_FAILED. */
enum {
    DODIV_PROGRESS_DONE = 290,    /* every file is complete */
    DODIV_PROGRESS_FAILED = 291,  /* failed; no file of the request was left behind */
    DODIV_PROGRESS_PERCENT = 295, /* data: percentage of the whole request */
    DODIV_PROGRESS_RECORD = 402   /* data points to a DODivProgressRecord */
};

/* Firmware upgrade from a file. */
typedef struct DODivUpgradeParam
{
    const char *file_name; /* read during the call only */
    DODivProgressCallback callback; /* DODIV_UPGRADE_* codes and DODIV_PROGRESS_RECORD */
    void *user;
    int32_t type; /* 0, 1, 3: the device itself; 4, 5: its IP cameras */
    uint32_t channel_mask; /* types 4, 5: bit n for channel n + 1; else unused */
} DODivUpgradeParam;

/* Progress codes of an upgrade. Every upgrade ends with one code other than
   DODIV_UPGRADE_PROGRESS and DODIV_PROGRESS_RECORD. */
enum {
    DODIV_UPGRADE_DONE = 390,      /* the device took the firmware and restarts */
    DODIV_UPGRADE_REFUSED = 391,   /* the device refused the file: not a firmware for it */
    DODIV_UPGRADE_BROKEN = 392,    /* the transfer broke or the device sent malformed data */
    DODIV_UPGRADE_WRITE = 393,     /* the device could not write the firmware */
    DODIV_UPGRADE_PROGRESS = 394,  /* data: percentage */
    DODIV_UPGRADE_BUSY = 395,      /* another upgrade is running on the device */
    DODIV_UPGRADE_TIMEOUT = 396    /* the device stopped answering */
};

/* Two-way talk. */
typedef struct DODivTalkParam
{
    DODivTalkCallback callback; /* device audio; NULL data once when the talk ended */
    void *user;
    void *reserved[2];
} DODivTalkParam;

/* Device log query; the reply comes once through the callback, on a
   library thread: a DODivLogReply block, or NULL when there is none. */
typedef struct DODivLogQuery
{
    const void *conditions; /* DODivLogCondition */
    void *user;
    DODivLogCallback callback;
} DODivLogQuery;

/* ------------------------------------------------------------------------ */
/* Byte blocks from devices (exact offsets)                                 */
/* ------------------------------------------------------------------------ */

#pragma pack(push, 1)

/* Device information, 1232 bytes. Bits 40 to 43 of type_field are the
   device type (0 DVR, 1 mobile recorder, 3 NVR, 4 IP camera). */
typedef struct DODivDeviceInfo
{
    uint64_t type_field;       /* 0: low word model code, high word family word */
    uint8_t reserved8[72];     /* 8 */
    char ident[40];            /* 80: identification text, zero-terminated */
    uint8_t ability[40];       /* 120: capability block (DODivAbility) */
    uint32_t ipc_search_input; /* 160 */
    uint8_t reserved164[2];    /* 164 */
    uint8_t channel_count;     /* 166 */
    uint8_t video_standard;    /* 167: non-zero 30-frame standard */
    uint8_t alarm_inputs;      /* 168 */
    uint8_t reserved169[4];    /* 169 */
    uint8_t user_rights;       /* 173 */
    uint8_t second_switch;     /* 174 */
    uint8_t reserved175[2];    /* 175 */
    uint8_t max_privacy_zones; /* 177 */
    uint8_t reserved178;       /* 178 */
    uint8_t bitrate_index_min; /* 179 */
    uint8_t bitrate_index_max; /* 180 */
    uint8_t reserved181[3];    /* 181 */
    uint8_t stream_mode;       /* 184 */
    uint8_t talk_support;      /* 185 */
    uint8_t reserved186[34];   /* 186 */
    uint8_t shown_channels;    /* 220: the device wants remote command 402 */
    uint8_t reserved221;       /* 221 */
    uint8_t login_resolution;  /* 222 */
    uint8_t network_extra;     /* 223 */
    uint8_t reserved224[4];    /* 224 */
    uint8_t flags228;          /* 228 */
    uint8_t flags229;          /* 229 */
    uint8_t flags230;          /* 230 */
    uint8_t flags231;          /* 231 */
    uint8_t flags232;          /* 232 */
    uint8_t poe_channels;      /* 233 */
    uint8_t family_code;       /* 234 */
    uint8_t reserved235[2];    /* 235 */
    uint8_t flags237;          /* 237 */
    uint8_t reserved238[2];    /* 238 */
    uint8_t flags240;          /* 240: bits 0-1 status report choice */
    uint8_t reserved241[3];    /* 241 */
    uint8_t ip_channel_kind;   /* 244: low nibble 1 hybrid / channel state subscription */
    uint8_t analog_channels;   /* 245 */
    uint8_t reserved246;       /* 246 */
    uint8_t flags247;          /* 247: bit 1 zero channel, bit 2 extended reports */
    uint8_t reserved248[32];   /* 248 */
    uint8_t frame_budget;      /* 280 */
    uint8_t reserved281[4];    /* 281 */
    uint8_t edition_check;     /* 285 */
    uint8_t remote_log;        /* 286 */
    uint8_t flags287;          /* 287 */
    uint8_t reserved288[128];  /* 288 */
    uint32_t flags416;         /* 416 */
    uint8_t reserved420[92];   /* 420 */
    /* 512: the logged-in account's rights on channels 32 to 255, per right
       words 1-7 of its channel mask (bit k % 32 of word k / 32 for channel
       k), then 4 unused bytes; channels 0-31 are in the capability block. */
    uint32_t live_ex[8];       /* 512 */
    uint32_t playback_ex[8];   /* 544 */
    uint32_t backup_ex[8];     /* 576 */
    uint32_t ptz_ex[8];        /* 608 */
    uint8_t reserved640[592];  /* 640 */
} DODivDeviceInfo;

/* Capability block, bytes 120 to 159 of the device information. */
typedef struct DODivAbility
{
    uint32_t flags;           /* bit 0 parameter writes allowed, bit 9 audio */
    uint32_t live_mask;       /* 4: channels 0-31 the user may view */
    uint32_t playback_mask;   /* 8 */
    uint32_t backup_mask;     /* 12 */
    uint32_t ptz_mask;        /* 16 */
    uint8_t live_enabled;     /* 20 */
    uint8_t playback_enabled; /* 21 */
    uint8_t backup_enabled;   /* 22 */
    uint8_t ptz_enabled;      /* 23 */
    uint8_t reserved[16];     /* 24 */
} DODivAbility;

/* State of one channel, 48 bytes (inside status report 611). */
typedef struct DODivChannelState
{
    uint8_t reserved0[28];
    uint8_t state; /* 28: 2 online */
    uint8_t reserved29[4];
    uint8_t video_loss; /* 33 */
    uint8_t reserved34[4];
    uint8_t state_extra; /* 38 */
    uint8_t reserved39;
    uint32_t value40;      /* 40 */
    uint32_t capabilities; /* 44: bit 4 colours, bit 10 PTZ */
} DODivChannelState;

/* One record of status report 611: its size (including these 8 bytes),
   then the channel state. */
typedef struct DODivChannelStateReport
{
    int32_t size; /* 56 */
    int32_t channel;
    DODivChannelState state;
} DODivChannelStateReport;

/* Channel state push (190), simple form. */
typedef struct DODivChannelStateSimple
{
    int32_t channel;
    int32_t state;
    uint8_t reserved8[8];
    uint32_t value40; /* 16 */
    uint32_t value44; /* 20 */
    uint8_t reserved24[4];
    uint8_t state_extra; /* 28 */
    uint8_t reserved29[3];
} DODivChannelStateSimple;

/* Channel state push (190), extended form (byte 247 bit 2). */
typedef struct DODivChannelStateEx
{
    int32_t channel;
    int32_t state;
    uint8_t reserved8[12];
    uint32_t value40; /* 20 */
    uint32_t value44; /* 24 */
    uint8_t reserved28[64];
    uint8_t state_extra; /* 92 */
    uint8_t reserved93[11];
} DODivChannelStateEx;

/* Last status of one channel (616), 32 bytes. */
typedef struct DODivChannelStatusRecord
{
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved7[2];
    uint8_t state; /* 9 */
    uint8_t reserved10[22];
} DODivChannelStatusRecord;

/* Status block (610, 614), 896 bytes. */
typedef struct DODivStatusBlock
{
    uint16_t year;                            /* 0: device clock */
    uint8_t month, day, hour, minute, second; /* 2..6 */
    uint8_t reserved7[13];                    /* 7 */
    uint32_t motion[1];                       /* 20: channels 0-31 */
    uint8_t reserved24[4];                    /* 24 */
    uint32_t alarm_input[1];                  /* 28: channels 0-31 */
    uint32_t bits_line3;                      /* 32 */
    uint8_t disks[8];                         /* 36: non-zero present, 1 normal */
    uint8_t reserved44[256];                  /* 44 */
    uint8_t record_state[32];                 /* 300: channels 0-31 (1 R, 3 M, 4 I, 5 M+I) */
    uint8_t upgrade_state;                    /* 332: 1 available, 5 upgrade now */
    uint8_t reserved333[3];                   /* 333 */
    uint32_t bits_line5;                      /* 336 */
    uint8_t reserved340[32];                  /* 340 */
    uint32_t mark_mode;                       /* 372 */
    uint8_t reserved376[8];                   /* 376 */
    uint32_t motion_ex[3];                    /* 384: channels 32-127 */
    uint8_t reserved396[20];                  /* 396 */
    uint32_t alarm_input_ex[3];               /* 416: channels 32-127 */
    uint8_t reserved428[20];                  /* 428 */
    uint8_t record_state_ex[96];              /* 448: channels 32-127 */
    uint8_t reserved544[352];                 /* 544 */
} DODivStatusBlock;

/* Record state of channel n >= 32 lives at byte 416 + n of the status block;
   motion and alarm-input words of channels 32k.. at 380 + 4k and 412 + 4k. */
#define DODIV_STATUS_RECORD_STATE(n) ((n) < 32 ? 300 + (n) : 416 + (n))
#define DODIV_STATUS_MOTION_WORD(n) ((n) < 32 ? 20 : 380 + 4 * ((n) / 32))
#define DODIV_STATUS_ALARM_WORD(n) ((n) < 32 ? 28 : 412 + 4 * ((n) / 32))

/* Alarm record (189, 191, 192), simple form. */
typedef struct DODivAlarmRecord
{
    int32_t channel;
    int32_t status; /* 1 on, 0 off */
    uint8_t reserved[24];
} DODivAlarmRecord;

/* Alarm record, extended form (byte 247 bit 2): one bit per channel. */
typedef struct DODivAlarmRecordEx
{
    uint32_t concerned0; /* 0: channels 0-31 the report concerns */
    uint32_t status0;    /* 4: their status */
    uint8_t reserved8[16];
    uint32_t concerned[8]; /* 24 + 4k for k = 1..7 (index 0 unused) */
    uint32_t status[8];    /* 56 + 4k for k = 1..7 (index 0 unused) */
    uint8_t reserved88[16];
} DODivAlarmRecordEx;

/* FTP upgrade progress push (203). */
typedef struct DODivUpgradeState
{
    uint8_t percent;
    uint8_t state; /* 1 running, 0 done, 2 failed, 3 cancelled */
    uint8_t reserved[2];
} DODivUpgradeState;

/* Progress record of code 402 (upgrade). */
typedef struct DODivProgressRecord
{
    int32_t reserved;
    int32_t total; /* 4 */
    int8_t code;   /* 8 */
    int8_t value;  /* 9 */
    uint8_t reserved10[2];
} DODivProgressRecord;

/* LAN search answer, 448 bytes. */
typedef struct DODivSearchRecord
{
    char address[16];       /* 0 */
    uint8_t reserved16[36]; /* 16 */
    char netmask[16];       /* 52 */
    char gateway[16];       /* 68 */
    char address_a[16];     /* 84 */
    char address_b[16];     /* 100 */
    uint32_t media_port;    /* 116 (readers take the low 16 bits) */
    uint32_t web_port;      /* 120 */
    int32_t address_mode;   /* 124: 2 allows changing the address */
    char second_name[28];   /* 128 */
    uint32_t value_a;       /* 156 */
    uint32_t value_b;       /* 160 */
    char version[40];       /* 164 */
    char device_type[36];   /* 204 */
    char mac[36];           /* 240 */
    int32_t channel_count;  /* 276 */
    uint8_t reserved280[2]; /* 280 */
    char p2p_id[166];       /* 282 */
} DODivSearchRecord;

/* Network change of a found device, 116 bytes. Addresses are four octets,
   first octet first. */
typedef struct DODivNewDevInfo
{
    char code[16];          /* 0: fixed two-character code */
    char user[10];          /* 16 */
    char password[14];      /* 26: never sent in clear (docs/protocol.md) */
    uint8_t old_address[4]; /* 40 */
    uint8_t address[4];     /* 44 */
    uint8_t netmask[4];     /* 48 */
    uint8_t gateway[4];     /* 52 */
    uint8_t address_a[4];   /* 56 */
    uint8_t address_b[4];   /* 60 */
    uint16_t media_port;    /* 64 */
    uint16_t web_port;      /* 66 */
    uint32_t reserved68;    /* 68 */
    uint32_t value_a;       /* 72 */
    uint32_t value_b;       /* 76 */
    char mac[36];           /* 80 */
} DODivNewDevInfo;

/* Record item of a record search, 28 bytes. */
typedef struct DODivRecordItem
{
    int32_t size; /* 28 */
    DODivDateTime begin; /* 4 */
    DODivDateTime end;   /* 12 */
    int32_t record_type; /* 20 */
    uint32_t file_size;  /* 24: bytes */
} DODivRecordItem;

/* Device log query condition, 24 bytes. Times compare as little-endian
   64-bit numbers. */
typedef struct DODivLogTime
{
    uint8_t reserved;
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
    uint8_t day;
    uint8_t month; /* 1 to 12 */
    uint16_t year;
} DODivLogTime;

typedef struct DODivLogCondition
{
    DODivLogTime begin;
    DODivLogTime end;
    uint32_t main_type;  /* 0 to 6, 255 all */
    uint16_t minor_type; /* index within the main type, 255 all */
    uint16_t reserved;
} DODivLogCondition;

/* Reply of a device log query: the count and size of the records, then the
   records (DODivLogRecord, record_size bytes each). */
typedef struct DODivLogReply
{
    int32_t count;
    int32_t record_size;
} DODivLogReply;

/* Common part of a device log record; the detail depends on the main type. */
typedef struct DODivLogRecord
{
    DODivLogTime time;
    uint8_t reserved8;
    uint8_t main_type;   /* 9 */
    uint8_t reserved10[2];
    uint16_t type_code;  /* 12 */
    uint8_t reserved14[2];
    uint8_t detail[112]; /* 16 */
} DODivLogRecord;

/* Day item of a record search, 12 bytes. */
typedef struct DODivRecordDay
{
    int32_t reserved;
    uint16_t year; /* 4 */
    uint8_t month; /* 6 */
    uint8_t day;   /* 7 */
    int32_t reserved8;
} DODivRecordDay;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivDeviceInfo, 1232);
DODIV_CHECK_OFFSET(DODivDeviceInfo, ident, 80);
DODIV_CHECK_OFFSET(DODivDeviceInfo, ability, 120);
DODIV_CHECK_OFFSET(DODivDeviceInfo, ipc_search_input, 160);
DODIV_CHECK_OFFSET(DODivDeviceInfo, channel_count, 166);
DODIV_CHECK_OFFSET(DODivDeviceInfo, alarm_inputs, 168);
DODIV_CHECK_OFFSET(DODivDeviceInfo, user_rights, 173);
DODIV_CHECK_OFFSET(DODivDeviceInfo, max_privacy_zones, 177);
DODIV_CHECK_OFFSET(DODivDeviceInfo, bitrate_index_min, 179);
DODIV_CHECK_OFFSET(DODivDeviceInfo, stream_mode, 184);
DODIV_CHECK_OFFSET(DODivDeviceInfo, talk_support, 185);
DODIV_CHECK_OFFSET(DODivDeviceInfo, shown_channels, 220);
DODIV_CHECK_OFFSET(DODivDeviceInfo, login_resolution, 222);
DODIV_CHECK_OFFSET(DODivDeviceInfo, flags228, 228);
DODIV_CHECK_OFFSET(DODivDeviceInfo, flags232, 232);
DODIV_CHECK_OFFSET(DODivDeviceInfo, family_code, 234);
DODIV_CHECK_OFFSET(DODivDeviceInfo, flags237, 237);
DODIV_CHECK_OFFSET(DODivDeviceInfo, flags240, 240);
DODIV_CHECK_OFFSET(DODivDeviceInfo, ip_channel_kind, 244);
DODIV_CHECK_OFFSET(DODivDeviceInfo, analog_channels, 245);
DODIV_CHECK_OFFSET(DODivDeviceInfo, flags247, 247);
DODIV_CHECK_OFFSET(DODivDeviceInfo, frame_budget, 280);
DODIV_CHECK_OFFSET(DODivDeviceInfo, edition_check, 285);
DODIV_CHECK_OFFSET(DODivDeviceInfo, flags287, 287);
DODIV_CHECK_OFFSET(DODivDeviceInfo, flags416, 416);
DODIV_CHECK_OFFSET(DODivDeviceInfo, live_ex, 512);
DODIV_CHECK_OFFSET(DODivDeviceInfo, ptz_ex, 608);

DODIV_CHECK_SIZE(DODivAbility, 40);
DODIV_CHECK_OFFSET(DODivAbility, ptz_mask, 16);
DODIV_CHECK_OFFSET(DODivAbility, live_enabled, 20);
DODIV_CHECK_OFFSET(DODivAbility, ptz_enabled, 23);

DODIV_CHECK_SIZE(DODivChannelState, 48);
DODIV_CHECK_OFFSET(DODivChannelState, state, 28);
DODIV_CHECK_OFFSET(DODivChannelState, video_loss, 33);
DODIV_CHECK_OFFSET(DODivChannelState, state_extra, 38);
DODIV_CHECK_OFFSET(DODivChannelState, value40, 40);
DODIV_CHECK_OFFSET(DODivChannelState, capabilities, 44);
DODIV_CHECK_SIZE(DODivChannelStateReport, 56);
DODIV_CHECK_OFFSET(DODivChannelStateReport, state, 8);

DODIV_CHECK_SIZE(DODivChannelStateSimple, 32);
DODIV_CHECK_OFFSET(DODivChannelStateSimple, value40, 16);
DODIV_CHECK_OFFSET(DODivChannelStateSimple, value44, 20);
DODIV_CHECK_OFFSET(DODivChannelStateSimple, state_extra, 28);
DODIV_CHECK_SIZE(DODivChannelStateEx, 104);
DODIV_CHECK_OFFSET(DODivChannelStateEx, value40, 20);
DODIV_CHECK_OFFSET(DODivChannelStateEx, value44, 24);
DODIV_CHECK_OFFSET(DODivChannelStateEx, state_extra, 92);

DODIV_CHECK_SIZE(DODivChannelStatusRecord, 32);
DODIV_CHECK_OFFSET(DODivChannelStatusRecord, second, 6);
DODIV_CHECK_OFFSET(DODivChannelStatusRecord, state, 9);

DODIV_CHECK_SIZE(DODivStatusBlock, 896);
DODIV_CHECK_OFFSET(DODivStatusBlock, motion, 20);
DODIV_CHECK_OFFSET(DODivStatusBlock, alarm_input, 28);
DODIV_CHECK_OFFSET(DODivStatusBlock, bits_line3, 32);
DODIV_CHECK_OFFSET(DODivStatusBlock, disks, 36);
DODIV_CHECK_OFFSET(DODivStatusBlock, record_state, 300);
DODIV_CHECK_OFFSET(DODivStatusBlock, upgrade_state, 332);
DODIV_CHECK_OFFSET(DODivStatusBlock, bits_line5, 336);
DODIV_CHECK_OFFSET(DODivStatusBlock, mark_mode, 372);
DODIV_CHECK_OFFSET(DODivStatusBlock, motion_ex, 384);
DODIV_CHECK_OFFSET(DODivStatusBlock, alarm_input_ex, 416);
DODIV_CHECK_OFFSET(DODivStatusBlock, record_state_ex, 448);

DODIV_CHECK_SIZE(DODivAlarmRecord, 32);
DODIV_CHECK_SIZE(DODivAlarmRecordEx, 104);
DODIV_CHECK_OFFSET(DODivAlarmRecordEx, concerned, 24);
DODIV_CHECK_OFFSET(DODivAlarmRecordEx, status, 56);
DODIV_CHECK_SIZE(DODivUpgradeState, 4);
DODIV_CHECK_SIZE(DODivProgressRecord, 12);
DODIV_CHECK_OFFSET(DODivProgressRecord, code, 8);

DODIV_CHECK_SIZE(DODivSearchRecord, 448);
DODIV_CHECK_OFFSET(DODivSearchRecord, netmask, 52);
DODIV_CHECK_OFFSET(DODivSearchRecord, gateway, 68);
DODIV_CHECK_OFFSET(DODivSearchRecord, address_a, 84);
DODIV_CHECK_OFFSET(DODivSearchRecord, address_b, 100);
DODIV_CHECK_OFFSET(DODivSearchRecord, media_port, 116);
DODIV_CHECK_OFFSET(DODivSearchRecord, web_port, 120);
DODIV_CHECK_OFFSET(DODivSearchRecord, address_mode, 124);
DODIV_CHECK_OFFSET(DODivSearchRecord, second_name, 128);
DODIV_CHECK_OFFSET(DODivSearchRecord, value_a, 156);
DODIV_CHECK_OFFSET(DODivSearchRecord, version, 164);
DODIV_CHECK_OFFSET(DODivSearchRecord, device_type, 204);
DODIV_CHECK_OFFSET(DODivSearchRecord, mac, 240);
DODIV_CHECK_OFFSET(DODivSearchRecord, channel_count, 276);
DODIV_CHECK_OFFSET(DODivSearchRecord, p2p_id, 282);

DODIV_CHECK_SIZE(DODivNewDevInfo, 116);
DODIV_CHECK_OFFSET(DODivNewDevInfo, user, 16);
DODIV_CHECK_OFFSET(DODivNewDevInfo, password, 26);
DODIV_CHECK_OFFSET(DODivNewDevInfo, old_address, 40);
DODIV_CHECK_OFFSET(DODivNewDevInfo, media_port, 64);
DODIV_CHECK_OFFSET(DODivNewDevInfo, value_a, 72);
DODIV_CHECK_OFFSET(DODivNewDevInfo, mac, 80);

DODIV_CHECK_SIZE(DODivRecordItem, 28);
DODIV_CHECK_OFFSET(DODivRecordItem, begin, 4);
DODIV_CHECK_OFFSET(DODivRecordItem, end, 12);
DODIV_CHECK_OFFSET(DODivRecordItem, record_type, 20);
DODIV_CHECK_SIZE(DODivLogTime, 8);
DODIV_CHECK_SIZE(DODivLogCondition, 24);
DODIV_CHECK_OFFSET(DODivLogCondition, main_type, 16);
DODIV_CHECK_SIZE(DODivLogReply, 8);
DODIV_CHECK_SIZE(DODivLogRecord, 128);
DODIV_CHECK_OFFSET(DODivLogRecord, main_type, 9);
DODIV_CHECK_OFFSET(DODivLogRecord, type_code, 12);
DODIV_CHECK_SIZE(DODivRecordDay, 12);
DODIV_CHECK_OFFSET(DODivRecordDay, year, 4);
DODIV_CHECK_OFFSET(DODivRecordDay, day, 7);

/* ------------------------------------------------------------------------ */
/* Functions                                                                 */
/* ------------------------------------------------------------------------ */

/* Start and end. DODivInit returns 1 on success; DODivRelease stops every
   login and search (their final callbacks are made before it returns). */
int DODivInit(void);
void DODivRelease(void);
/* 1: sessions started afterwards run over TLS with fingerprint pinning. */
void DODivSetEncription(unsigned char flag);
/* Library options (extensions); 1 when the option and value were taken. */
int DODivSetOption(int option, int value);
int DODivSetOptionText(int option, const char *value);

/* Login. The handle is returned at once; the outcome arrives through the
   status callback (101 online, 103/104/110 refused, ...). 0 when the login
   cannot run: library not started, no address, or no descriptor left for
   it (or its threads cannot be started). */
DODivHandle DODivConnectionStart(const DODivConnectParam *param);
DODivHandle DODivConnectionStartEx(const DODivConnectParamEx *param);
void DODivConnectionStop(DODivHandle *login);

/* The certificate "host:port" showed last and was refused for, as it
   differs from the pinned one: both SHA-256 fingerprints in lower-case hex
   (64 characters and the terminating zero). 1 when there is such a
   refusal since the address's last good login, else 0. */
int DODivRefusedCertificate(const char *hostPort, char *pinned, int pinnedSize, char *presented,
                            int presentedSize);

/* Copies the device information block read at the last login. */
int DODivGetDevInfo(DODivHandle login, void *buffer, int size);

/* Parameters. */
int DODivQueryParam(DODivHandle login, const DODivParamQuery *query);
int DODivQueryParamEx(DODivHandle login, const DODivParamQueryEx *query);
int DODivQueryDefaultParam(DODivHandle login, const DODivParamQuery *query, int kind);
int DODivQueryDefaultParamEx(DODivHandle login, const DODivParamQueryEx *query, int kind);
int DODivQueryTemporaryParam(DODivHandle login, const DODivTemporaryQuery *query);
/* The head block of a parameter's current value without waiting: returns 1
   when the query was sent (the callback then follows once, on the login's
   thread: the head, or NULL when the device refused, did not answer in time
   or the session was lost), 0 when not (no callback follows). No callback is
   made after DODivConnectionStop returned. */
int DODivQueryParamHeadNoWait(DODivHandle login, int32_t param_id, const void *condition,
                              int32_t head_size, DODivParamHeadCallback callback, void *user);
int DODivSetParam(DODivHandle login, const DODivParamSet *request);
int DODivSetParamEx(DODivHandle login, const DODivParamSetEx *request);

/* Commands. */
int DODivSimpleCmd(DODivHandle login, const DODivSimpleCommand *command);
/* As DODivSimpleCmd, but returns at once: 1 when the command was queued, 0
   when the login is not online. The device's answer is not reported. */
int DODivSimpleCmdNoWait(DODivHandle login, const DODivSimpleCommand *command);
/* 1 sent (the reply follows), 0 not sent, DODIV_REMOTE_REFUSED refused. */
int DODivRemoteTest(DODivHandle login, const DODivRemoteCommand *command);
/* The record is 32-bit words, the channel first (3 words; 2 for presets). */
int DODivPTZControl(DODivHandle login, int code, const void *record);
int DODivAlarmSubscribe(DODivHandle login, int on);
/* As DODivAlarmSubscribe, but returns at once: 1 when the request was queued
   (or, while the login reconnects, will be sent once it is online again), 0
   for an unknown handle. The device's answer is not reported. */
int DODivAlarmSubscribeNoWait(DODivHandle login, int on);
int DODivCapture(DODivHandle login, const DODivCaptureRequest *request);

/* LAN search and network change of a found device. */
int DODivSearchDev(const DODivSearchParam *param);
int DODivSetNewDevInfo(const DODivNewDevInfo *info);

/* Live streams. The handle is returned at once; the stream opens on its own
   thread and reports through the status callback (202 when the first frame
   was handed over, 208 when the device refused it). */
DODivHandle DODivStartPreview(DODivHandle login, const DODivPreviewParam *param);
void DODivStopPreview(DODivHandle login, DODivHandle *stream);

/* Record search: 1 when the device answered (the callbacks were made). */
int DODivQueryRecordEx(DODivHandle login, const DODivRecordQuery *query);

/* Remote playback. The start returns once the device accepted the stream
   (0 when it did not). */
DODivHandle DODivStartRecordPlayEx(DODivHandle login, const DODivRecordPlayParam *param);
void DODivStopRecordPlay(DODivHandle *stream);
/* Offers the frame the player refused again and lets the data flow. */
int DODivReqRecordData(DODivHandle stream);
/* Moves the stream to the key frame at or before the time (microseconds of
   the device's wall clock); no frame is handed over until
   DODivReplayRecordData. */
int DODivReposRecordData(DODivHandle stream, int64_t time_us);
int DODivReplayRecordData(DODivHandle stream);
/* DODIV_PLAY_ALL_FRAMES, DODIV_PLAY_KEY_FRAMES or DODIV_PLAY_EVERY_SECOND. */
int DODivReqRecordPlayCtrol(DODivHandle stream, int command);

/* Downloads, written through the player library's record writers. The
   start returns once the device accepted the request (0 when it did not);
   each file is written beside its path and renamed into place when it is
   complete. */
DODivHandle DODivStartDownloadRecord(DODivHandle login, const DODivDownloadParam *param);
DODivHandle DODivStartDownloadRecordEx(DODivHandle login, const DODivDownloadTimeParam *param);
void DODivStopDownloadRecord(DODivHandle *download);

/* Firmware upgrade; 0 when the file cannot be read or the device refused. */
DODivHandle DODivStartRemoteUpgrade(DODivHandle login, const DODivUpgradeParam *param);
void DODivStopRemoteUpgrade(DODivHandle upgrade);

/* Two-way talk. Data sent is one or more "RDNF" audio frames. */
DODivHandle DODivStartDualtalk(DODivHandle login, const DODivTalkParam *param);
void DODivStopDualtalk(DODivHandle *talk);
int DODivSendDualtalkData(DODivHandle talk, int length, const void *data);

/* Device log: 1 when the query was sent; the reply follows through the
   callback (exactly once). */
int DODivQueryLog(DODivHandle login, const DODivLogQuery *query);

#ifdef __cplusplus
}
#endif

#endif /* DODIV_H */
