#pragma once

#include "device/devicerequests.h"
#include "device/paramwrite.h"

#include <functional>

// One device family's implementation of every device operation. The facade
// (devicefacade.h) checks its arguments and reaches the family only through
// the session's adapter; the adapter belongs to its session for the
// session's whole life. Handles an adapter returns are valid for that adapter
// only and are freed by its matching stop, close or destroy operation.
//
// The operations keep the order of the family libraries' calls, one
// operation per call. "login" is the session's login handle.
class QLUosAdapter
{
public:
    QLUosAdapter() = default;
    virtual ~QLUosAdapter() = default;
    QLUosAdapter(const QLUosAdapter &) = delete;
    QLUosAdapter &operator=(const QLUosAdapter &) = delete;

    // Login; the outcome arrives as connection events.
    virtual DevLibHandle connectionStart(const DevLoginBlock *block) = 0;
    virtual DevLibHandle connectionStartEx(const DevLoginBlockEx *block) = 0;
    // Takes the address of the session's login handle and clears it.
    virtual void connectionStop(DevLibHandle *login) = 0;
    // 0 success, 1 failure.
    virtual int getDevInfo(DevLibHandle login, void *buffer, int size) = 0;

    virtual PlayHandle *startPreview(DevLibHandle login, const PreviewRequest *request,
                                     const PreviewWindow *window) = 0;
    virtual void stopPreview(DevLibHandle login, PlayHandle *handle) = 0;
    // 0 success, 1 failure.
    virtual int ptzControl(DevLibHandle login, int code, const void *record) = 0;

    // Parameters: non-zero is success.
    virtual int queryParam(DevLibHandle login, const ParamQueryRequest *request) = 0;
    virtual int queryParamEx(DevLibHandle login, const ParamQueryExRequest *request) = 0;
    virtual int queryDefaultParam(DevLibHandle login, const ParamQueryRequest *request) = 0;
    virtual int queryDefaultParamEx(DevLibHandle login, const ParamQueryExRequest *request) = 0;
    virtual int queryTemporaryParam(DevLibHandle login, const ParamTemporaryRequest *request) = 0;
    virtual int setParam(DevLibHandle login, const ParamSetRequest *request) = 0;
    virtual int setParamEx(DevLibHandle login, const ParamSetExRequest *request) = 0;
    // What the calling thread's last setParam or setParamEx met; a family
    // that cannot tell reports only the result.
    virtual ParamWriteStatus lastParamWrite(int result) const
    {
        return result ? ParamWriteStatus{ParamWriteStatus::Done, 0}
                      : ParamWriteStatus{ParamWriteStatus::Refused, 0};
    }

    // Remote commands: 0 sent; the reply arrives as event 1010 at the
    // receiver registered for the command id.
    virtual int remoteTest(DevLibHandle login, const RemoteTestRequest *request) = 0;
    virtual void detachReplyReceiver(DevLibHandle login, int command) = 0;
    // 1 attached, 0 not.
    virtual int attachReplyReceiver(DevLibHandle login, qintptr userValue, QObject *receiver,
                                    int command) = 0;

    virtual DevLibHandle startRemoteUpgrade(DevLibHandle login, const UpgradeRequest *request) = 0;
    virtual void stopRemoteUpgrade(DevLibHandle upgrade) = 0;
    virtual TransferHandle startDownloadRecord(DevLibHandle login,
                                               const DownloadRequest *request) = 0;
    virtual TransferHandle startDownloadRecordEx(DevLibHandle login,
                                                 const DownloadTimeRequest *request) = 0;
    virtual void stopDownloadRecord(TransferHandle download) = 0;
    virtual void alarmSubscribe(DevLibHandle login, int on) = 0;

    // Non-zero is success.
    virtual int netCapture(DevLibHandle login, const CaptureRequest *request) = 0;
    // netCapture as a call that may run on any thread and outlive this
    // adapter: it keeps only the login handle, so a logout meanwhile makes
    // it fail. Empty when the family has no such call.
    virtual std::function<int(const CaptureRequest &)> detachedNetCapture(DevLibHandle login)
    {
        (void)login;
        return {};
    }
    // 0 is success.
    virtual int capturePicture(PlayerInstance instance, const CaptureRequest *request) = 0;
    virtual int startLocalRecord(PlayerInstance instance, const RecordFileRequest *request) = 0;
    virtual int startLocalRecordFile(PlayerInstance instance, const LocalRecordRequest *request,
                                     DevLibHandle login) = 0;
    virtual int stopLocalRecord(PlayerInstance instance, qint64 *firstUs, qint64 *lastUs,
                                int value1, int value2) = 0;
    virtual int switchRecordFile(PlayerInstance instance, const RecordFileRequest *request) = 0;
    // Continues the record in the request's file from the next key frame on,
    // handing back the finished file's span; a family that cannot returns 1
    // and its caller stops and starts instead.
    virtual int switchLocalRecordFile(PlayerInstance, const LocalRecordRequest *, qint64 *,
                                      qint64 *)
    {
        return 1;
    }

    // Non-zero is success.
    virtual int queryRecord(DevLibHandle login, const RecordQueryRequest *request) = 0;
    virtual PlayHandle *startRecordPlay(DevLibHandle login, const RecordPlayRequest *request,
                                        const PreviewWindow *window) = 0;
    virtual void stopRecordPlay(PlayHandle *handle, int value) = 0;
    virtual PlayHandle *createPlayInstance(const PlayInstanceRequest *request, int mode) = 0;
    virtual int startPlay(DevLibHandle login, PlayHandle *handle, int mode) = 0;
    virtual void stopPlay(PlayHandle *handle, int value) = 0;
    // 0 success (the handle is freed), 1 failure (the handle stays).
    virtual int destroyPlayInstance(PlayHandle *handle, int mode) = 0;
    virtual void reposRecordData(PlayHandle *handle, qint64 timeUs) = 0;
    virtual void recordPlayControl(PlayHandle *handle, int command) = 0;

    virtual qint64 getCurPlayedTime(DevLibHandle login, PlayerInstance instance, int value1,
                                    int value2) = 0;
    virtual int setPlayMode(PlayerInstance instance, int mode, int value1, int value2,
                            int parameter) = 0;
    virtual int getPlayMode(PlayerInstance instance, int value1, int value2) = 0;
    virtual int rePaint(PlayerInstance instance) = 0;
    virtual int nSynchroRePaint(PlayerInstance instance) = 0;
    virtual int registerDrawFun(PlayerInstance instance, DevDrawFun fun, void *user,
                                QWidget *window) = 0;

    virtual TransferHandle startDualTalk(DevLibHandle login, const TalkRequest *request) = 0;
    virtual void stopDualTalk(DevLibHandle login, TransferHandle talk) = 0;

    virtual int openSound(PlayerInstance instance, int value1, int value2) = 0;
    virtual int closeSound(PlayerInstance instance, int value1, int value2) = 0;
    virtual int setPlayVolume(PlayerInstance instance, int volume, int value1, int value2) = 0;
    virtual int getPlayVolume(PlayerInstance instance, int value1, int value2) = 0;
    virtual int setMute(PlayerInstance instance, int mute, int value1, int value2) = 0;
    virtual int getMute(PlayerInstance instance, int value1, int value2) = 0;
    virtual int setMicPlayVolume(int volume) = 0;
    virtual int getMicPlayVolume() = 0;
    virtual int setMicMute(int mute) = 0;
    virtual int getMicMute() = 0;

    // Local files; the open writes the player instance into the request.
    virtual PlayHandle *openPlayFile(const PreviewWindow *window, PlayFileRequest *request) = 0;
    virtual PlayHandle *openPlayFileList(const PreviewWindow *window, PlayFileRequest *request) = 0;
    virtual int getPlayFileTimeRange(PlayerInstance instance, qint64 *startUs, qint64 *endUs) = 0;
    virtual int setCurPlayedTime(PlayerInstance instance, qint64 timeUs, int flags) = 0;
    virtual int setCurPlayedTimeEx(PlayerInstance instance, qint64 timeUs, int flags) = 0;
    virtual void closePlayFile(PlayHandle *handle) = 0;

    virtual int adjustViewArea(PlayerInstance instance, const DevRect *rect, int width, int height,
                               int reserved) = 0;
    virtual int getPlayPicSize(PlayerInstance instance, int *width, int *height, int *bits,
                               int reserved) = 0;
    virtual int getPosImage(PlayerInstance instance, int value1, int value2, int value3, int value4,
                            int value5);
    virtual int renderActualProportion(PlayerInstance instance, int keepAspect) = 0;
    virtual int setOsdString(PlayerInstance instance, int slot, const OsdMark *mark) = 0;
    virtual int removeOsdString(PlayerInstance instance, int slot) = 0;

    virtual int simpleCmd(DevLibHandle login, int a, int b, int c, int d) = 0;
    // As simpleCmd without waiting for the answer, where the family can.
    virtual void simpleCmdNoWait(DevLibHandle login, int a, int b, int c, int d)
    {
        simpleCmd(login, a, b, c, d);
    }
    // Asks for the head block of a parameter without waiting: the answer
    // reaches the login's receiver as event 1021. False when it was not sent
    // (no event follows), as for a family that cannot.
    virtual bool queryParamHeadNoWait(DevLibHandle login, int paramId, int headSize)
    {
        (void)login;
        (void)paramId;
        (void)headSize;
        return false;
    }
    // The reply arrives as event 1017.
    virtual bool queryLog(DevLibHandle login, const LogQueryRequest *request) = 0;
};
