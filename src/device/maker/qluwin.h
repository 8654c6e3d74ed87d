#pragma once

#include "device/eventtarget.h"
#include "device/maker/makerhandles.h"
#include "device/qluosadapter.h"

#include <QMutex>

#include <map>
#include <memory>
#include <vector>

// The adapter of the maker's family over the network library DODiv and the
// player library RODede. It fills the records the libraries expect from the
// caller's requests and its own callbacks (makercallbacks.h), and keeps the
// receivers those callbacks post to.
//
// Threads: operations run in the caller's thread; callbacks on the
// libraries' threads. The callbacks share with the caller only the reply
// receivers (under mReplyMutex), the pending log queries (under mLogMutex)
// and the event targets, which lock themselves.
class QLUWin : public QLUosAdapter
{
public:
    QLUWin() = default;
    ~QLUWin() override;

    DevLibHandle connectionStart(const DevLoginBlock *block) override;
    DevLibHandle connectionStartEx(const DevLoginBlockEx *block) override;
    void connectionStop(DevLibHandle *login) override;
    int getDevInfo(DevLibHandle login, void *buffer, int size) override;
    PlayHandle *startPreview(DevLibHandle login, const PreviewRequest *request,
                             const PreviewWindow *window) override;
    void stopPreview(DevLibHandle login, PlayHandle *handle) override;
    int ptzControl(DevLibHandle login, int code, const void *record) override;
    int queryParam(DevLibHandle login, const ParamQueryRequest *request) override;
    int queryParamEx(DevLibHandle login, const ParamQueryExRequest *request) override;
    int queryDefaultParam(DevLibHandle login, const ParamQueryRequest *request) override;
    int queryDefaultParamEx(DevLibHandle login, const ParamQueryExRequest *request) override;
    int queryTemporaryParam(DevLibHandle login, const ParamTemporaryRequest *request) override;
    int setParam(DevLibHandle login, const ParamSetRequest *request) override;
    int setParamEx(DevLibHandle login, const ParamSetExRequest *request) override;
    ParamWriteStatus lastParamWrite(int result) const override;
    int remoteTest(DevLibHandle login, const RemoteTestRequest *request) override;
    void detachReplyReceiver(DevLibHandle login, int command) override;
    int attachReplyReceiver(DevLibHandle login, qintptr userValue, QObject *receiver,
                            int command) override;
    DevLibHandle startRemoteUpgrade(DevLibHandle login, const UpgradeRequest *request) override;
    void stopRemoteUpgrade(DevLibHandle upgrade) override;
    TransferHandle startDownloadRecord(DevLibHandle login, const DownloadRequest *request) override;
    TransferHandle startDownloadRecordEx(DevLibHandle login,
                                         const DownloadTimeRequest *request) override;
    void stopDownloadRecord(TransferHandle download) override;
    void alarmSubscribe(DevLibHandle login, int on) override;
    int netCapture(DevLibHandle login, const CaptureRequest *request) override;
    std::function<int(const CaptureRequest &)> detachedNetCapture(DevLibHandle login) override;
    int capturePicture(PlayerInstance instance, const CaptureRequest *request) override;
    int startLocalRecord(PlayerInstance instance, const RecordFileRequest *request) override;
    int startLocalRecordFile(PlayerInstance instance, const LocalRecordRequest *request,
                             DevLibHandle login) override;
    int stopLocalRecord(PlayerInstance instance, qint64 *firstUs, qint64 *lastUs, int value1,
                        int value2) override;
    int switchRecordFile(PlayerInstance instance, const RecordFileRequest *request) override;
    int switchLocalRecordFile(PlayerInstance instance, const LocalRecordRequest *request,
                              qint64 *firstUs, qint64 *lastUs) override;
    int queryRecord(DevLibHandle login, const RecordQueryRequest *request) override;
    PlayHandle *startRecordPlay(DevLibHandle login, const RecordPlayRequest *request,
                                const PreviewWindow *window) override;
    void stopRecordPlay(PlayHandle *handle, int value) override;
    PlayHandle *createPlayInstance(const PlayInstanceRequest *request, int mode) override;
    int startPlay(DevLibHandle login, PlayHandle *handle, int mode) override;
    void stopPlay(PlayHandle *handle, int value) override;
    int destroyPlayInstance(PlayHandle *handle, int mode) override;
    void reposRecordData(PlayHandle *handle, qint64 timeUs) override;
    void recordPlayControl(PlayHandle *handle, int command) override;
    qint64 getCurPlayedTime(DevLibHandle login, PlayerInstance instance, int value1,
                            int value2) override;
    int setPlayMode(PlayerInstance instance, int mode, int value1, int value2,
                    int parameter) override;
    int getPlayMode(PlayerInstance instance, int value1, int value2) override;
    int rePaint(PlayerInstance instance) override;
    int nSynchroRePaint(PlayerInstance instance) override;
    int registerDrawFun(PlayerInstance instance, DevDrawFun fun, void *user,
                        QWidget *window) override;
    TransferHandle startDualTalk(DevLibHandle login, const TalkRequest *request) override;
    void stopDualTalk(DevLibHandle login, TransferHandle talk) override;
    int openSound(PlayerInstance instance, int value1, int value2) override;
    int closeSound(PlayerInstance instance, int value1, int value2) override;
    int setPlayVolume(PlayerInstance instance, int volume, int value1, int value2) override;
    int getPlayVolume(PlayerInstance instance, int value1, int value2) override;
    int setMute(PlayerInstance instance, int mute, int value1, int value2) override;
    int getMute(PlayerInstance instance, int value1, int value2) override;
    int setMicPlayVolume(int volume) override;
    int getMicPlayVolume() override;
    int setMicMute(int mute) override;
    int getMicMute() override;
    PlayHandle *openPlayFile(const PreviewWindow *window, PlayFileRequest *request) override;
    PlayHandle *openPlayFileList(const PreviewWindow *window, PlayFileRequest *request) override;
    int getPlayFileTimeRange(PlayerInstance instance, qint64 *startUs, qint64 *endUs) override;
    int setCurPlayedTime(PlayerInstance instance, qint64 timeUs, int flags) override;
    int setCurPlayedTimeEx(PlayerInstance instance, qint64 timeUs, int flags) override;
    void closePlayFile(PlayHandle *handle) override;
    int adjustViewArea(PlayerInstance instance, const DevRect *rect, int width, int height,
                       int reserved) override;
    int getPlayPicSize(PlayerInstance instance, int *width, int *height, int *bits,
                       int reserved) override;
    int getPosImage(PlayerInstance instance, int value1, int value2, int value3, int value4,
                    int value5) override;
    int renderActualProportion(PlayerInstance instance, int keepAspect) override;
    int setOsdString(PlayerInstance instance, int slot, const OsdMark *mark) override;
    int removeOsdString(PlayerInstance instance, int slot) override;
    int simpleCmd(DevLibHandle login, int a, int b, int c, int d) override;
    void simpleCmdNoWait(DevLibHandle login, int a, int b, int c, int d) override;
    bool queryLog(DevLibHandle login, const LogQueryRequest *request) override;
    bool queryParamHeadNoWait(DevLibHandle login, int paramId, int headSize) override;

    // For the callbacks (library threads).
    EventTarget &connectionTarget() { return mConnTarget; }
    // Posts event 1010 to the receiver registered for the command, then
    // forgets the entry; a reply nobody waits for is dropped.
    void dispatchReply(int command, const void *data, int length);
    // Posts event 1017 and forgets the query: each gets one reply.
    void deliverLogReply(LogQuery *query, const void *data, int length);

private:
    template <typename Block> void fillConnection(Block *out, const DevLoginBlock &in);
    void clearReceivers();
    void stopUpgrades();
    PlayHandle *openFile(const PreviewWindow *window, PlayFileRequest *request, bool list);
    void destroyPlayer(PlayHandle *handle);
    static RODedeImageCallbackBlock imageCallbacks(const PreviewWindow &window, PlayHandle *handle);

    QMutex mReplyMutex;
    // At most one entry per command id. An entry whose receiver is null was
    // detached: its late reply is swallowed.
    std::map<quint16, std::unique_ptr<EventTarget>> mReplyReceivers;
    EventTarget mConnTarget; // connection, alarm and play-notice events

    QMutex mLogMutex;
    std::vector<std::unique_ptr<LogQuery>> mLogQueries; // awaiting their reply
    // Upgrades still running, each with the target of its own progress (the
    // callbacks' user pointer): a later upgrade on this login must not
    // receive what an earlier one still reports. Stopped at logout; the
    // target goes once the library has stopped calling it. Touched in the
    // caller's thread only.
    std::map<DevLibHandle, std::unique_ptr<EventTarget>> mUpgrades;
};
