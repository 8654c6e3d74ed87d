#pragma once

// One player instance. Internal to the library: the C functions of rodede.h
// look instances up by number and call these.

#include "rodede/callbackguard.h"
#include "rodede/converter.h"
#include "rodede/inputqueue.h"
#include "rodede/instancesound.h"
#include "rodede/media.h"
#include "rodede/playgroup.h"
#include "rodede/recordsink.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "rodede/windowbinding.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct AVBufferPool;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace rodede {

// RODedeHoldLivePictures.
void holdLivePictures(bool hold);

// The coordinator of an instance: its thread, which takes frames from the
// network queue or from local files, plays them on the group's clock,
// decodes, shows, records and sounds them; and the state that the C
// functions set. The pieces it holds keep their own guarantees and locks
// (queue, group and clock, window, record, sound, conversion).
// Locking: m_mutex guards the play state, the user callbacks and the seek
// requests below; m_readerMutex the local files; m_frameMutex the picture
// kept for captures. None is held while a user callback runs. A piece may
// be called under m_mutex, so no piece calls into the instance under its
// own lock.
// User callbacks go through m_callbacks, whose gate is held around them
// (they may call into the instance); after shutdown() has returned none
// runs, except the one that called it.
class Instance : public std::enable_shared_from_this<Instance>
{
public:
    Instance(RODedePort port, int kind);
    ~Instance();

    void start();
    void shutdown();
    // Tells the thread to end and takes no more frames; shutdown() joins it.
    void endThread();

    RODedePort port() const { return m_port; }
    int kind() const { return m_kind; }
    InstanceStats stats();

    void setMessageFun(RODedeMessageFun fun, void *user);
    void setCrossDayFun(RODedeCrossDayFun fun, void *user);
    void setImageCallback(const RODedeImageCallbackBlock *block);
    int setWindow(QWidget *window);
    int startPlay();
    int stopPlay();
    void setCushion(bool on, int ms);
    int input(const uint8_t *data, int length);
    int addMember(const std::shared_ptr<Instance> &member);

    int setPlayMode(int mode, int parameter);
    int playMode();
    int64_t playedTime();
    int setPlayedTime(int64_t timeUs);

    int repaint();
    int setDrawFun(RODedeDrawFun fun, void *user);
    int setViewArea(int left, int right, int top, int bottom);
    int pictureSize(int *width, int *height);
    int setKeepAspect(bool keep);
    int setOsd(int slot, const RODedeOsdMark *mark);

    int startRecord(const char *path, const char *picturePath, int containerKind);
    int stopRecord(int64_t *firstUs, int64_t *lastUs);
    int switchRecord(const char *path, int containerKind);
    int switchRecordAtKey(const char *path, const char *picturePath, int containerKind,
                          int64_t *firstUs, int64_t *lastUs);
    int capture(const char *path);

    int openFiles(const std::vector<std::string> &paths, bool list);
    int closeFiles();
    int timeRange(int64_t *startUs, int64_t *endUs);

    int startConversion(const char *source, const char *target, void *receiver,
                        RODedeConvertProgressFun progress);
    int stopConversion();

    int openSound();
    int closeSound();
    int setVolume(int volume);
    int volume();
    int setMute(bool mute);
    int mute();

    int startTalk(const RODedeAudioFormat *format);
    int stopTalk();
    int setTalkCallback(RODedeTalkCaptureFun fun, void *user);

    void postMessage(int code);

private:
    void run();
    void runLive();
    void runPlayback();
    void runTalk();
    bool fetch(MediaPacket *packet);
    bool sourceEnded();
    void decode(const MediaPacket &packet, bool show);
    void present(AVFrame *frame, int64_t timeUs, bool snapshot, bool show);
    // The decoder finished rows [y, y + height) of the frame it decodes.
    static void decodedRows(AVCodecContext *decoder, const AVFrame *frame, int offset[], int y,
                            int type, int height);
    void deliverSnapshot(AVFrame *frame, const RODedeImageCallbackBlock &image);
    bool wantsDecode();
    void resetDecoder();
    // Ends the conversion in bands of a frame that will not be presented.
    void dropBands();
    void freeDecoder();
    // The decoder's copy of a packet, in a buffer from the pool.
    bool fillPacket(const MediaPacket &packet);
    void checkCrossDay(int64_t timeUs);
    // Calls a user callback set under m_mutex (read at the call) with the
    // user value last, through the gate.
    template <typename Fun, typename... Args>
    void callUser(const Fun &fun, void *const &user, Args... args)
    {
        m_callbacks.call([&] {
            Fun f;
            void *u;
            {
                std::lock_guard lock(m_mutex);
                f = fun;
                u = user;
            }
            if (f)
                f(args..., u);
        });
    }
    std::shared_ptr<PlayGroup> group();
    void notifyMembers();
    void waitFor(std::unique_lock<std::mutex> &lock, int64_t realUs);

    const RODedePort m_port;
    const int m_kind;

    CallbackGate m_callbacks;
    CallbackThread m_thread;
    InputQueue m_input;
    WindowBinding m_window;
    RecordSink m_record;
    InstanceSound m_sound;
    Converter m_converter;

    std::mutex m_mutex; // guards the fields below unless noted
    std::condition_variable m_cv;
    bool m_quit = false;
    bool m_playing = false;
    bool m_inGroup = false;
    std::shared_ptr<PlayGroup> m_group;
    std::vector<std::weak_ptr<Instance>> m_members; // of a group master

    RODedeMessageFun m_msgFun = nullptr;
    void *m_msgUser = nullptr;
    RODedeCrossDayFun m_crossFun = nullptr;
    void *m_crossUser = nullptr;
    RODedeImageCallbackBlock m_image{};
    bool m_hasImage = false;

    bool m_flushPending = false;
    bool m_cushionOn = false;
    int m_cushionMs = 0;

    // local files
    std::mutex m_readerMutex;
    std::unique_ptr<MediaReader> m_reader; // under m_readerMutex
    bool m_hasReader = false;
    bool m_seekPending = false;
    int64_t m_seekTarget = 0;
    bool m_endSent = false;

    std::atomic<int64_t> m_playedUs{0};
    std::atomic<int> m_picWidth{0}, m_picHeight{0};
    std::atomic<uint64_t> m_framesDecoded{0}, m_framesPresented{0}, m_framesHandled{0};

    // decoder state (the instance's thread only)
    AVCodecContext *m_decoder = nullptr;
    // Kept from packet to packet: the packet and the picture taken out of
    // the decoder, and a pool of packet buffers sized to the stream's
    // largest frame, so that a steady stream allocates nothing per frame.
    AVPacket *m_packet = nullptr;
    AVFrame *m_decoded = nullptr;
    AVBufferPool *m_packetPool = nullptr;
    size_t m_packetPoolSize = 0;
    bool m_needKey = true;
    bool m_showsPictures = false; // a picture went to a window (the thread runs nicer since)
    std::set<int64_t> m_snapshotTimes;
    // The window converting the frame being decoded as its rows come.
    std::shared_ptr<RenderState> m_bandRender;
    int64_t m_lastDay = INT64_MIN;
    uint64_t m_stepSeen = 0;
    int64_t m_showFrom = INT64_MIN; // after a seek: decode silently up to here

    std::mutex m_frameMutex;
    AVFrame *m_lastFrame = nullptr; // for captures
};

} // namespace rodede
