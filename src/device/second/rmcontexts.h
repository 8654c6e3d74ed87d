#pragma once

#include "device/devicerequests.h"
#include "device/eventtarget.h"

#include <QMutex>

#include <array>
#include <atomic>
#include <memory>

class QFile;
class QRMWin;

// One login, live stream, remote playback or opened local file of the
// second family. Its address is the user pointer of the library callbacks,
// which run on the libraries' threads until the command that ends the
// stream has returned; the adapter frees it only after that.
struct StreamContext
{
    enum Mode { Login = 0, Live = 1, Playback = 2, SyncPlayback = 3, LocalFile = 4 };
    static constexpr int RecordFileSlots = 16;

    StreamContext(QRMWin *owner, Mode m) : adapter(owner), mode(m) {}
    ~StreamContext();
    StreamContext(const StreamContext &) = delete;
    StreamContext &operator=(const StreamContext &) = delete;

    quint32 handle = 0;
    quint32 decoder = 0; // fetched once; for a local file the player itself
    QRMWin *adapter = nullptr;
    EventTarget target; // receiver and user value of the events posted
    const Mode mode;
    // Written by the callback thread, read by the caller's.
    std::atomic<quint64> playTime{0}; // microseconds
    std::atomic<quint32> totalSeconds{0};
    std::atomic<quint32> currentSecond{0};

    // Raw recording files of a playback: slot 0 for one channel, the
    // channel for a group. The callback appends while the caller's thread
    // opens and closes, so they are reached under filesMutex only.
    QMutex filesMutex;
    std::array<QFile *, RecordFileSlots> recordFiles{};
    void closeRecordFiles();
};

// An overlay registration: the file player's draw notice reaches the
// receiver as event 1018.
struct DrawCallbackRecord
{
    QObject *receiver = nullptr;
    DevDrawFun callback = nullptr;
};

// One channel of a synchronous playback group.
struct SyncSlot
{
    PlayHandle *handle = nullptr;
    QWidget *window = nullptr;
    int windowIndex = 0;
    QByteArray startTime; // "yyyyMMddHHmmss"
};

// A download of the family: the library's command handle and the receiver
// of its progress.
struct RmDownload
{
    quint32 command = 0;
    QObject *receiver = nullptr;
    qintptr userValue = 0;
};

// The talk handle callers hold; the family's library carries the audio.
struct RmTalk
{
    quint32 words[4] = {0x01010101u, 0x01010101u, 0x01010101u, 0x01010101u};
};
