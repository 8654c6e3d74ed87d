#pragma once

// One player instance and the clock it plays on. Internal to the library;
// the C functions of rodede.h look instances up by number and call these.

#include "rodede/media.h"
#include "rodede/rodede.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

struct AVFrame;
struct AVCodecContext;
struct SwsContext;
class RODedeVideoSurface;

namespace rodede {

class RenderState;
class SoundOutput;
class TalkCapture;
class Instance;

// Monotonic microseconds; tests may replace the source.
int64_t monotonicUs();
void setMonotonicSource(int64_t (*source)());

// Media time of a player or a synchronous group: runs at the play speed from
// an anchor, stands still while paused.
class PlayClock
{
public:
    bool anchored();
    int64_t now();                // INT64_MIN while not anchored
    void anchor(int64_t mediaUs); // first time only
    void seek(int64_t mediaUs);
    void reset();
    void setRate(int num, int den);
    void setPaused(bool paused);
    // Real microseconds until the media time reaches t (0 when passed).
    int64_t realUntil(int64_t mediaUs);

private:
    void rebase();
    std::mutex m_mutex;
    bool m_anchored = false;
    bool m_paused = false;
    int64_t m_baseMedia = 0;
    int64_t m_baseReal = 0;
    int m_num = 1, m_den = 1;
};

// The shared state of the players that run on one clock: a single player,
// or the members of a synchronous group and their master.
class Group
{
public:
    PlayClock clock;
    std::mutex mutex;
    bool running = false;
    int mode = RODEDE_MODE_PLAY;
    int parameter = 0;
    uint64_t stepGeneration = 0;
    // Members waiting for the clock, with the time of their next frame
    // (INT64_MAX when ended); a member without a frame at hand is absent.
    std::map<Instance *, int64_t> waiting;
    std::set<Instance *> members;
    std::weak_ptr<Instance> master;
    bool endReported = false;

    // Returns true when the clock jumped over a gap that no member has data in.
    bool wait(Instance *member, int64_t nextUs);
    // Anchors the clock at the earliest first frame of the members, once all
    // of them have one at hand or a short while has passed; true when anchored.
    bool proposeAnchor(Instance *member, int64_t firstUs);
    int64_t firstProposalReal = 0;
    void ready(Instance *member);
    void ended(Instance *member);
    void leave(Instance *member);
};

class Instance : public std::enable_shared_from_this<Instance>
{
public:
    Instance(RODedePort port, int kind);
    ~Instance();

    void start();
    void shutdown();

    RODedePort port() const { return m_port; }
    int kind() const { return m_kind; }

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

    // Counters for tests and benchmarks.
    std::atomic<quint64> framesIn{0}, framesDecoded{0}, framesDropped{0}, framesPresented{0},
        framesHandled{0};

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
    void record(const MediaPacket &packet);
    void audio(const MediaPacket &packet);
    bool wantsDecode();
    void resetDecoder();
    void checkCrossDay(int64_t timeUs);
    void bindSurface();
    std::shared_ptr<Group> group();
    void waitFor(std::unique_lock<std::mutex> &lock, int64_t realUs);

    const RODedePort m_port;
    const int m_kind;

    std::mutex m_mutex; // guards the fields below unless noted
    std::condition_variable m_cv;
    std::thread m_thread;
    std::shared_ptr<Instance> m_keepAlive; // while a detached worker finishes
    bool m_quit = false;
    bool m_playing = false;
    bool m_inGroup = false;
    std::shared_ptr<Group> m_group;
    std::vector<std::weak_ptr<Instance>> m_members; // of a group master

    RODedeMessageFun m_msgFun = nullptr;
    void *m_msgUser = nullptr;
    RODedeCrossDayFun m_crossFun = nullptr;
    void *m_crossUser = nullptr;
    RODedeImageCallbackBlock m_image{};
    bool m_hasImage = false;
    std::recursive_mutex m_callbackMutex; // held while a library-thread callback runs

    // network input
    std::deque<MediaPacket> m_queue;
    size_t m_queueBytes = 0;
    bool m_reportedFull = false;
    bool m_sourceEnd = false;
    bool m_flushPending = false;
    uint64_t m_overloadGeneration = ~0ull;
    bool m_cushionOn = false;
    int m_cushionMs = 0;

    // local files
    std::mutex m_readerMutex;
    std::unique_ptr<MediaReader> m_reader;
    bool m_hasReader = false; // under m_mutex
    bool m_seekPending = false;
    int64_t m_seekTarget = 0;
    bool m_endSent = false;

    // rendering
    QPointer<QWidget> m_window;
    std::shared_ptr<RenderState> m_render;
    RODedeDrawFun m_drawFun = nullptr;
    void *m_drawUser = nullptr;
    int m_cuts[4] = {0, 0, 0, 0};
    bool m_keepAspect = false;
    std::map<int, RODedeOsdMark> m_osd;

    std::atomic<int64_t> m_playedUs{0};
    std::atomic<int64_t> m_receivedUs{0};
    std::atomic<int> m_picWidth{0}, m_picHeight{0};

    // decoder state (worker thread only)
    AVCodecContext *m_decoder = nullptr;
    SwsContext *m_sws = nullptr;
    bool m_needKey = true;
    std::atomic<int> m_decoderThreads{1};
    std::set<int64_t> m_snapshotTimes;
    int64_t m_lastDay = INT64_MIN;
    uint64_t m_stepSeen = 0;
    int64_t m_showFrom = INT64_MIN; // after a seek: decode silently up to here

    std::mutex m_frameMutex;
    AVFrame *m_lastFrame = nullptr; // for captures

    std::mutex m_recordMutex;
    std::unique_ptr<Recorder> m_recorder;
    std::string m_snapshotPath;

    // conversion
    std::thread m_convertThread;
    std::atomic<bool> m_convertStop{false};
    std::shared_ptr<Instance> m_convertKeepAlive; // conversion thread only
    std::mutex m_convertMutex;                    // guards the thread object and m_converting
    bool m_converting = false;

    // sound and talk
    std::unique_ptr<SoundOutput> m_sound;
    bool m_soundOpen = false;
    int m_volume = 50;
    bool m_mute = false;
    std::unique_ptr<TalkCapture> m_talk;
    RODedeTalkCaptureFun m_talkFun = nullptr;
    void *m_talkUser = nullptr;
    int m_talkFormat = RODEDE_AUDIO_PCMU;
};

// Bumped by RODedeClearFlag(1): instances report an overload again.
extern std::atomic<uint64_t> g_overloadGeneration;

// Decoded picture of an H.264 key frame; used for pictures of local files.
bool saveFirstPicture(MediaReader *reader, const std::string &path);
bool saveImage(AVFrame *frame, const std::string &path);

} // namespace rodede
