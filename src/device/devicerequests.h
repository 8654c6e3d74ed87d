#pragma once

// The records that callers pass through the device facade (devicefacade.h).
// They keep the field order of the device family's original records; every
// pointer, and every user value (which callers may fill with an object of
// their own), has native width. Records that the maker's library reads
// unchanged are its own types.

#include "device/eventtarget.h"

#include "dodiv/dodiv.h"
#include "rodede/rodede.h"

#include <QtGlobal>

#include <atomic>
#include <cstring>

class QLUosAdapter;
class QObject;
class QWidget;

// Login: the device connection object fills the extended block; the basic
// block is its first part.
struct DevLoginBlock
{
    const char *address;
    quint32 port;
    const char *user;
    const char *password; // never logged
    qint32 reconnect;     // 1: the library reconnects after a loss
    qint32 reserved;      // 0
    qintptr userValue;    // carried in the connection, alarm and notice events
    QObject *receiver;    // of those events
};

struct DevLoginBlockEx
{
    DevLoginBlock basic;
    qint32 addressKind;    // the device's IDType
    const char *p2pServer; // or null
    quint8 strictLogin;
    quint8 loginMode;
};

// The receiver of LAN search results (event 1001).
struct SearchReceiver
{
    QObject *receiver;
    qintptr userValue;
};

// Window flags of PreviewWindow.
enum PlayWindowFlag { PlayWindowStartNow = 64, PlayWindowSyncMember = 128 };

struct PreviewRequest
{
    qint32 channel;
    qint32 streamType;  // 0 main, 1 sub, 2 third, 4 zero channel
    qint32 reserved;    // 0
    qint32 connectMode; // 1
    qintptr userValue;
    QObject *receiver; // of events 1009, 1012, 1019, 1020
    qint32 buffering;  // 0 to 8
};

struct PreviewWindow
{
    QWidget *window;       // the video window, or null
    qint32 masterInstance; // player instance of a sync-group master (playback)
    qint32 flags;          // PlayWindowFlag; 0 for a live preview
    qint32 reserved;
};

// The adapter's record of a started player. Callers take the player
// instance from it for the decoder operations.
struct PlayHandle
{
    std::atomic<quint32> networkHandle{0}; // 0 for a local file or a sync group
    qint32 playerInstance = 0;
    qint32 flags = 0;
    EventTarget target; // receiver and user value of the player's events
    QLUosAdapter *adapter = nullptr;
};

struct RemoteTestRequest
{
    quint32 command; // 16-bit command id
    const void *data;
    qint32 size;
    qint32 timeoutMs; // 0: the library's reply time-out
    qintptr userValue;
    QObject *receiver; // of the reply, event 1010
};

// Parameter requests go to the maker's library unchanged.
using ChannelMaskHeader = DODivChannelMask;
using ParamQueryRequest = DODivParamQuery;
using ParamQueryExRequest = DODivParamQueryEx;
using ParamTemporaryRequest = DODivTemporaryQuery;
using ParamSetExRequest = DODivParamSetEx;

// A parameter write. The caller's buffers are read with the sizes of the
// client's parameter table (paramsizes.h), never with sizes a device names.
struct ParamSetRequest
{
    qint32 paramId;
    const void *head; // begins with its own size
    const void *elements;
    qint32 elementCount;
    qint32 reserved;
};

// Record search; items arrive as events 1003 and 1004 before the search
// returns.
struct RecordQueryRequest
{
    qint32 kind;          // DODIV_SEARCH_DAY or DODIV_SEARCH_MONTH
    quint8 condition[64]; // DODivRecordCondition
    qintptr userValue;    // non-zero: items reach the receiver only then
    QObject *receiver;
    quint8 streamKind; // 0 main, 1 sub
};

struct RecordPlayRequest
{
    qint32 channel;
    qint32 recordType; // type mask; -1 all
    DODivDateTime begin;
    DODivDateTime end;
    qintptr userValue;
    QObject *receiver; // of events 1005 and 1009
    quint8 streamKind;
};

// A synchronous group master.
struct PlayInstanceRequest
{
    QObject *receiver;
    qintptr userValue;
};

struct DownloadRequest
{
    quint32 channel;
    const DODivRecordItem *item;   // read during the call only
    const DODivDownloadFile *file; // read during the call only
    qintptr userValue;
    QObject *receiver; // of event 1008
};

struct DownloadTimeRequest
{
    quint32 channel;
    const DODivRecordItem *items;   // count items, read during the call only
    const DODivDownloadFile *files; // count files
    qint32 count;
    quint8 flag; // 1
    qintptr userValue;
    QObject *receiver; // of event 1008
};

struct UpgradeRequest
{
    const char *fileName;
    qint32 type;
    qintptr userValue;
    QObject *receiver; // of event 1007
    quint32 channelMask = 0; // camera upgrades (4, 5): bit n for channel n + 1
};

// A snapshot: by the device (the whole record) or by the decoder (the path).
// 284 bytes, as the second family reads up to byte 280.
using CaptureRequest = DODivCaptureRequest;

// The player's two words in a capture request's reserved bytes, in the
// host's order as the adapters read them: the window that asks, and where
// the picture comes from (the facade's value for a playback or a local
// file).
inline constexpr int CaptureWindowWord = 276;
inline constexpr int CaptureSourceWord = 280;
inline void setCaptureWindow(CaptureRequest &request, qint32 window)
{
    std::memcpy(reinterpret_cast<char *>(&request) + CaptureWindowWord, &window, sizeof window);
}
inline void setCaptureSource(CaptureRequest &request, qint32 source)
{
    std::memcpy(reinterpret_cast<char *>(&request) + CaptureSourceWord, &source, sizeof source);
}
inline qint32 captureSource(const CaptureRequest &request)
{
    qint32 source = 0;
    std::memcpy(&source, reinterpret_cast<const char *>(&request) + CaptureSourceWord,
                sizeof source);
    return source;
}

// A local record file and its picture.
struct LocalRecordRequest
{
    qint32 kind; // 1, 2 or 4
    qint32 reserved;
    qint32 streamKind; // second family: 0 live stream, 1 remote playback
    qint32 sourceKind;
    char recordPath[260];  // UTF-8, zero-terminated
    char picturePath[260]; // UTF-8, zero-terminated, or empty
};
static_assert(sizeof(LocalRecordRequest) == 536, "LocalRecordRequest layout");

struct RecordFileRequest
{
    qint32 kind;
    char path[260]; // UTF-8, zero-terminated
    qint32 reserved[2];
};
static_assert(sizeof(RecordFileRequest) == 272, "RecordFileRequest layout");

// One local file, or a list of them (DevOpenPlayFileList).
struct PlayFileRequest
{
    qint32 playerInstance; // written back by the open
    QObject *receiver;     // of events 1005 and 1009
    qintptr userValue;
    union {
        char path[260]; // UTF-8, zero-terminated
        struct
        {
            const RODedeFileListItem *items;
            qint32 count;
        } list;
    };
};

struct TalkRequest
{
    QObject *receiver; // of event 1011
    qintptr userValue;
};

struct LogQueryRequest
{
    const DODivLogCondition *conditions;
    qintptr reserved;
    QObject *receiver; // of event 1017
};

// Zoom rectangle of DevAdjustViewArea, in window pixels.
struct DevRect
{
    qint32 x1, y1, x2, y2;
};

using OsdMark = RODedeOsdMark;
using DevDrawFun = RODedeDrawFun;
// Player instances and the library's own handles.
using PlayerInstance = qint32;
using DevLibHandle = quint32;
// A download or talk handle: a record of the adapter that made it.
using TransferHandle = void *;
