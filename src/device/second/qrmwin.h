#pragma once

#include "device/qluosadapter.h"
#include "device/second/rmcontexts.h"

#include <QMap>
#include <QMutex>

#include <array>
#include <functional>

class QFile;
class QThreadWorker;

// The adapter of the second device family: a JSON command per operation
// through the family's library (rmcommand.h), its file player for local
// files, and its own discovery and progress worker (qthreadworker.h).
//
// Threads: operations run in the caller's thread (the GUI thread, the local
// record operator's for local recording). The library callback
// (onJsonCallback) runs on the library's threads and touches only the
// context it is given. Handles and contexts live until the operation that
// ends them; the logout frees what is left.
class QRMWin : public QLUosAdapter
{
public:
    // Channel slots of a synchronous group are channel + 1, so 1 to 16.
    static constexpr int SyncSlotCount = 17;
    // A group's player value before it started.
    static constexpr qint32 GroupNotStarted = 1;
    // Local-file marker of the sound, play-mode and position operations.
    static constexpr int LocalFileMarker = 256;

    QRMWin() = default;
    ~QRMWin() override;

    DevLibHandle connectionStart(const DevLoginBlock *) override { return 0; }
    DevLibHandle connectionStartEx(const DevLoginBlockEx *block) override;
    void connectionStop(DevLibHandle *login) override;
    int getDevInfo(DevLibHandle login, void *buffer, int size) override;

    PlayHandle *startPreview(DevLibHandle login, const PreviewRequest *request,
                             const PreviewWindow *window) override;
    void stopPreview(DevLibHandle login, PlayHandle *handle) override;
    int ptzControl(DevLibHandle login, int code, const void *record) override;
    int queryParam(DevLibHandle login, const ParamQueryRequest *request) override;
    int queryParamEx(DevLibHandle, const ParamQueryExRequest *) override { return 0; }
    int queryDefaultParam(DevLibHandle, const ParamQueryRequest *) override { return 0; }
    int queryDefaultParamEx(DevLibHandle, const ParamQueryExRequest *) override { return 0; }
    int queryTemporaryParam(DevLibHandle, const ParamTemporaryRequest *) override { return 1; }
    int setParam(DevLibHandle login, const ParamSetRequest *request) override;
    int setParamEx(DevLibHandle, const ParamSetExRequest *) override { return 0; }
    int remoteTest(DevLibHandle, const RemoteTestRequest *) override { return 1; }
    void detachReplyReceiver(DevLibHandle, int) override {}
    int attachReplyReceiver(DevLibHandle, qintptr, QObject *, int) override { return 1; }
    DevLibHandle startRemoteUpgrade(DevLibHandle, const UpgradeRequest *) override { return 0; }
    void stopRemoteUpgrade(DevLibHandle) override {}
    TransferHandle startDownloadRecord(DevLibHandle login, const DownloadRequest *request) override;
    TransferHandle startDownloadRecordEx(DevLibHandle, const DownloadTimeRequest *) override
    {
        return nullptr;
    }
    void stopDownloadRecord(TransferHandle download) override;
    void alarmSubscribe(DevLibHandle, int) override {}
    int netCapture(DevLibHandle, const CaptureRequest *) override { return 1; }
    int capturePicture(PlayerInstance instance, const CaptureRequest *request) override;
    int startLocalRecord(PlayerInstance, const RecordFileRequest *) override { return 1; }
    int startLocalRecordFile(PlayerInstance instance, const LocalRecordRequest *request,
                             DevLibHandle login) override;
    int stopLocalRecord(PlayerInstance instance, qint64 *firstUs, qint64 *lastUs, int kind,
                        int value) override;
    int switchRecordFile(PlayerInstance, const RecordFileRequest *) override { return 1; }

    int queryRecord(DevLibHandle login, const RecordQueryRequest *request) override;
    PlayHandle *startRecordPlay(DevLibHandle login, const RecordPlayRequest *request,
                                const PreviewWindow *window) override;
    void stopRecordPlay(PlayHandle *handle, int value) override;
    PlayHandle *createPlayInstance(const PlayInstanceRequest *request, int mode) override;
    int startPlay(DevLibHandle login, PlayHandle *handle, int mode) override;
    void stopPlay(PlayHandle *handle, int mode) override;
    int destroyPlayInstance(PlayHandle *handle, int mode) override;
    void reposRecordData(PlayHandle *handle, qint64 timeUs) override;
    void recordPlayControl(PlayHandle *, int) override {}
    qint64 getCurPlayedTime(DevLibHandle login, PlayerInstance instance, int kind,
                            int value) override;
    int setPlayMode(PlayerInstance instance, int mode, int marker, int value,
                    int parameter) override;
    int getPlayMode(PlayerInstance, int, int) override { return 1; }
    int rePaint(PlayerInstance) override { return 1; }
    int nSynchroRePaint(PlayerInstance) override { return 1; }
    int registerDrawFun(PlayerInstance instance, DevDrawFun fun, void *user,
                        QWidget *window) override;

    TransferHandle startDualTalk(DevLibHandle login, const TalkRequest *request) override;
    void stopDualTalk(DevLibHandle login, TransferHandle talk) override;
    int openSound(PlayerInstance instance, int marker, int value) override;
    int closeSound(PlayerInstance instance, int marker, int value) override;
    int setPlayVolume(PlayerInstance instance, int volume, int value1, int value2) override;
    int getPlayVolume(PlayerInstance, int, int) override { return 1; }
    int setMute(PlayerInstance, int, int, int) override { return 1; }
    int getMute(PlayerInstance, int, int) override { return 1; }
    int setMicPlayVolume(int) override { return 1; }
    int getMicPlayVolume() override { return 1; }
    int setMicMute(int) override { return 1; }
    int getMicMute() override { return 1; }

    PlayHandle *openPlayFile(const PreviewWindow *window, PlayFileRequest *request) override;
    PlayHandle *openPlayFileList(const PreviewWindow *, PlayFileRequest *) override
    {
        return nullptr;
    }
    int getPlayFileTimeRange(PlayerInstance instance, qint64 *startUs, qint64 *endUs) override;
    int setCurPlayedTime(PlayerInstance instance, qint64 timeUs, int flags) override;
    int setCurPlayedTimeEx(PlayerInstance instance, qint64 timeUs, int flags) override;
    void closePlayFile(PlayHandle *handle) override;

    int adjustViewArea(PlayerInstance instance, const DevRect *rect, int width, int height,
                       int reserved) override;
    int getPlayPicSize(PlayerInstance, int *, int *, int *, int) override { return 1; }
    int getPosImage(PlayerInstance, int, int, int, int, int) override { return 1; }
    int renderActualProportion(PlayerInstance, int) override { return 0; }
    int setOsdString(PlayerInstance, int, const OsdMark *) override { return 1; }
    int removeOsdString(PlayerInstance, int) override { return 1; }
    // Nothing to do for this family: a failure, never a fake success.
    int simpleCmd(DevLibHandle, int, int, int, int) override { return 1; }
    bool queryLog(DevLibHandle, const LogQueryRequest *) override { return false; }

    // The library callback: the user pointer is a StreamContext.
    static int32_t onJsonCallback(int32_t type, void *context, const void *data, int32_t length,
                                  int32_t index);
    // The decoder of a play handle (or, in a synchronous group, of the
    // group), fetched once; 0 when there is none.
    quint32 decoderOf(qint32 player);

private:
    quint32 queryDecoder(quint32 play);
    void releaseAll();
    void addStream(StreamContext *context);
    void dropStream(quint32 handle);
    // The synchronous slot of a player, or null (slots 1 to 16 only).
    SyncSlot *syncSlot(qint32 player) const;
    // The window index a player addresses: 0, or its slot's in a group;
    // -1 when a group has no such slot.
    int windowIndexOf(qint32 player) const;
    bool groupStarted() const;
    // Runs use on the raw recording slot of a player (its stream's slot 0,
    // or its channel's in a group) under the locks; false when there is none.
    bool withRecordFile(qint32 player, const std::function<bool(QFile *&)> &use);
    bool hasDrawRegistration(qint32 player);

    QMap<quint32, DrawCallbackRecord *> mDrawCallbacks;
    QMutex mDrawMutex;
    QMap<quint32, StreamContext *> mStreams;
    QMutex mStreamMutex;
    StreamContext *mLoginContext = nullptr;
    QThreadWorker *mProgressWorker = nullptr;
    PlayHandle *mSyncHandle = nullptr;
    std::array<SyncSlot *, SyncSlotCount> mSyncSlots{};
    bool mSyncMode = false;
    std::array<DrawCallbackRecord *, SyncSlotCount> mSyncDrawCallbacks{};
    QMutex mSyncDrawMutex;
};
