#include "rodede/instance.h"

#include "rodede/pictures.h"
#include "rodede/rodedevideosurface.h"
#include "rodede/saturating.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace rodede {

namespace {

constexpr int64_t kDayUs = 86400LL * 1000000LL;
constexpr int64_t kLateUs = 1000000; // behind the clock by this much: skip to a key frame

// How much lower than the rest of the client a player's thread is
// scheduled once it shows pictures in a window. When every core is busy, a
// decoder that falls behind skips to its next key frame in one window, while
// a GUI thread waiting for a core holds every window, the alarm list and the
// pointer alike: the GUI thread must win. A storm's 32 popups decode beside
// the records, the captures and the streams on the cores the client has:
// four steps of niceness (a player's weight 2.4 times below the GUI
// thread's) left the GUI thread on a run queue for 100 to 140 ms of a
// 150 ms stall once the machine's other cores were busy too. Ten steps
// give the GUI thread about nine times a player's share. A thread that only
// records (and decodes just the picture of each record file) keeps its
// priority: held back, it would leave frames out of the record.
constexpr int kPlayerNiceness = 10;

// RODedeHoldLivePictures: the holds not yet released.
std::atomic<int> g_pictureHolds{0};

void lowerThisThreadsPriority()
{
    // On Linux a thread's niceness and policy are its own, set through its
    // thread id.
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(current + kPlayerNiceness, 19));
    // A batch thread woken by its next frame waits for the running one's
    // turn to end instead of taking the core from it: a paint of the GUI
    // thread is no longer cut up by every decoder a frame wakes. (Nothing
    // is asked that an unprivileged thread may not do.)
    const sched_param none{};
    sched_setscheduler(pid_t(self), SCHED_BATCH, &none);
}

} // namespace

void holdLivePictures(bool hold)
{
    g_pictureHolds.fetch_add(hold ? 1 : -1);
}

bool livePicturesHeld()
{
    return g_pictureHolds.load() > 0;
}

Instance::Instance(RODedePort port, int kind)
    : m_port(port), m_kind(kind),
      // Live and talk threads wait on the queue itself; woken here as well,
      // a live thread held back by its cushion would wake for every frame
      // that arrives and go back to sleep.
      m_input(kind, kind == RODEDE_KIND_PLAYBACK ? std::function<void()>([this] { m_cv.notify_all(); })
                                                 : std::function<void()>()),
      m_group(std::make_shared<PlayGroup>(this))
{}

Instance::~Instance()
{
    shutdown();
    // A thread that ended after a stop from its own callback may have kept
    // a picture or a decoder past that stop.
    freeDecoder();
    av_frame_free(&m_lastFrame);
}

void Instance::start()
{
    if (m_kind == RODEDE_KIND_SYNCGROUP)
        return;
    m_thread.start([this] {
        // Named so a profile tells the players' work from other threads'.
        pthread_setname_np(pthread_self(),
                           m_kind == RODEDE_KIND_LIVE ? "rodede-live" : "rodede-play");
        run();
        // Freed here, not by shutdown(): shut down from one of this thread's
        // callbacks, the decoder is still in use below that callback.
        freeDecoder();
    });
}

void Instance::endThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_input.close();
    m_cv.notify_all();
}

void Instance::shutdown()
{
    stopConversion();
    endThread();
    m_thread.stop(weak_from_this().lock());
    m_sound.stopTalk();
    m_callbacks.close();
    m_window.unbind();
    group()->leave(this);
    m_record.close();
    m_sound.shutdown();
    std::lock_guard lock(m_frameMutex);
    av_frame_free(&m_lastFrame);
}

InstanceStats Instance::stats()
{
    InstanceStats s;
    s.framesIn = m_input.framesIn;
    s.framesDropped = m_input.framesDropped;
    s.framesOverBudget = m_input.framesOverBudget;
    s.framesDecoded = m_framesDecoded;
    s.framesPresented = m_framesPresented;
    s.framesHandled = m_framesHandled;
    return s;
}

void Instance::postMessage(int code)
{
    callUser(m_msgFun, m_msgUser, code);
}

void Instance::setMessageFun(RODedeMessageFun fun, void *user)
{
    std::lock_guard lock(m_mutex);
    m_msgFun = fun;
    m_msgUser = user;
}

void Instance::setCrossDayFun(RODedeCrossDayFun fun, void *user)
{
    std::lock_guard lock(m_mutex);
    m_crossFun = fun;
    m_crossUser = user;
}

void Instance::setImageCallback(const RODedeImageCallbackBlock *block)
{
    std::lock_guard lock(m_mutex);
    m_hasImage = block && block->alloc && block->ready;
    if (m_hasImage)
        m_image = *block;
}

int Instance::setWindow(QWidget *window)
{
    return m_window.setWindow(window);
}

void Instance::notifyMembers()
{
    std::vector<std::shared_ptr<Instance>> members;
    {
        std::lock_guard lock(m_mutex);
        for (auto &w : m_members)
            if (auto m = w.lock())
                members.push_back(m);
    }
    for (auto &m : members)
        m->m_cv.notify_all();
}

int Instance::startPlay()
{
    std::shared_ptr<PlayGroup> g;
    bool inGroup;
    {
        std::lock_guard lock(m_mutex);
        m_playing = true;
        g = m_group;
        inGroup = m_inGroup;
    }
    if (m_kind == RODEDE_KIND_SYNCGROUP || !inGroup)
        g->start();
    m_window.bind();
    if (m_kind == RODEDE_KIND_SYNCGROUP)
        notifyMembers();
    m_cv.notify_all();
    return RODEDE_OK;
}

int Instance::stopPlay()
{
    std::shared_ptr<PlayGroup> g;
    bool inGroup;
    {
        std::lock_guard lock(m_mutex);
        m_playing = false;
        g = m_group;
        inGroup = m_inGroup;
    }
    if (m_kind == RODEDE_KIND_SYNCGROUP || !inGroup)
        g->stop();
    m_window.unbind();
    m_cv.notify_all();
    return RODEDE_OK;
}

void Instance::setCushion(bool on, int ms)
{
    std::lock_guard lock(m_mutex);
    m_cushionOn = on && ms > 0;
    m_cushionMs = std::clamp(ms, 0, 10000);
}

int Instance::input(const uint8_t *data, int length)
{
    return m_input.input(m_port, data, length);
}

int Instance::addMember(const std::shared_ptr<Instance> &member)
{
    if (m_kind != RODEDE_KIND_SYNCGROUP || !member || member.get() == this ||
        member->m_kind == RODEDE_KIND_SYNCGROUP)
        return RODEDE_FAIL;
    std::shared_ptr<PlayGroup> g;
    {
        std::lock_guard lock(m_mutex);
        g = m_group;
        m_members.push_back(member);
    }
    g->setMaster(weak_from_this(), this);
    std::shared_ptr<PlayGroup> old;
    {
        std::lock_guard lock(member->m_mutex);
        old = member->m_group;
        member->m_group = g;
        member->m_inGroup = true;
    }
    if (old)
        old->leave(member.get());
    g->join(member.get());
    member->m_cv.notify_all();
    return RODEDE_OK;
}

std::shared_ptr<PlayGroup> Instance::group()
{
    std::lock_guard lock(m_mutex);
    return m_group;
}

int Instance::setPlayMode(int mode, int)
{
    if (mode == RODEDE_MODE_STOP) {
        // After a reposition of the stream: drop what is buffered and start
        // the clock again at the next frame.
        std::shared_ptr<PlayGroup> g;
        {
            std::lock_guard lock(m_mutex);
            m_input.clear();
            m_endSent = false;
            m_flushPending = true;
            g = m_group;
        }
        g->restart();
        m_cv.notify_all();
        return RODEDE_OK;
    }
    if (!validMode(mode))
        return RODEDE_FAIL;
    group()->setMode(mode);
    if (m_kind == RODEDE_KIND_SYNCGROUP)
        notifyMembers();
    m_cv.notify_all();
    return RODEDE_OK;
}

int Instance::playMode()
{
    return group()->reportedMode();
}

int64_t Instance::playedTime()
{
    if (m_kind == RODEDE_KIND_LIVE)
        return m_input.receivedUs();
    if (m_kind == RODEDE_KIND_SYNCGROUP) {
        const int64_t t = group()->clock.now();
        return t == INT64_MIN ? 0 : t;
    }
    return m_playedUs;
}

int Instance::setPlayedTime(int64_t timeUs)
{
    if (m_kind == RODEDE_KIND_SYNCGROUP) {
        group()->clock.seek(timeUs);
        return RODEDE_OK;
    }
    std::shared_ptr<PlayGroup> g;
    {
        std::lock_guard lock(m_mutex);
        if (!m_hasReader)
            return RODEDE_FAIL;
        m_seekPending = true;
        m_seekTarget = timeUs;
        m_endSent = false;
        // Before the decode thread can see the seek: the picture it shows
        // at the target sets the position, and must not be overwritten.
        m_playedUs = timeUs;
        g = m_group;
    }
    g->moveTo(timeUs);
    m_cv.notify_all();
    return RODEDE_OK;
}

int Instance::repaint()
{
    return m_window.repaint();
}

int Instance::setDrawFun(RODedeDrawFun fun, void *user)
{
    m_window.setDrawFun(fun, user);
    return RODEDE_OK;
}

int Instance::setViewArea(int left, int right, int top, int bottom)
{
    m_window.setCuts(left, right, top, bottom);
    return m_picWidth > 0 ? RODEDE_OK : RODEDE_FAIL;
}

int Instance::pictureSize(int *width, int *height)
{
    if (m_picWidth <= 0)
        return RODEDE_FAIL;
    if (width)
        *width = m_picWidth;
    if (height)
        *height = m_picHeight;
    return RODEDE_OK;
}

int Instance::setKeepAspect(bool keep)
{
    m_window.setKeepAspect(keep);
    return RODEDE_OK;
}

int Instance::setOsd(int slot, const RODedeOsdMark *mark)
{
    return m_window.setOsd(slot, mark);
}

int Instance::startRecord(const char *path, const char *picturePath, int containerKind)
{
    if (m_kind == RODEDE_KIND_SYNCGROUP || m_kind == RODEDE_KIND_TALK)
        return RODEDE_FAIL;
    return m_record.start(path, picturePath, containerKind);
}

int Instance::stopRecord(int64_t *firstUs, int64_t *lastUs)
{
    return m_record.stop(firstUs, lastUs);
}

int Instance::switchRecord(const char *path, int containerKind)
{
    return m_record.switchTo(path, containerKind);
}

int Instance::switchRecordAtKey(const char *path, const char *picturePath, int containerKind,
                                int64_t *firstUs, int64_t *lastUs)
{
    return m_record.switchAtKey(path, picturePath, containerKind, firstUs, lastUs);
}

int Instance::capture(const char *path)
{
    if (!path || !*path)
        return RODEDE_FAIL;
    AVFrame *copy = av_frame_alloc();
    {
        std::lock_guard lock(m_frameMutex);
        if (!m_lastFrame || av_frame_ref(copy, m_lastFrame) < 0) {
            av_frame_free(&copy);
            return RODEDE_FAIL;
        }
    }
    const bool ok = saveImage(copy, path);
    av_frame_free(&copy);
    return ok ? RODEDE_OK : RODEDE_FAIL;
}

int Instance::openFiles(const std::vector<std::string> &paths, bool list)
{
    if (m_kind != RODEDE_KIND_FILE || paths.empty())
        return RODEDE_FAIL;
    auto reader = list ? MediaReader::openList(paths) : MediaReader::open(paths.front());
    if (!reader)
        return RODEDE_FAIL;
    int64_t s = 0, e = 0;
    reader->timeRange(&s, &e);
    {
        std::lock_guard rl(m_readerMutex);
        m_reader = std::move(reader);
    }
    {
        std::lock_guard lock(m_mutex);
        m_hasReader = true;
        m_seekPending = true;
        m_seekTarget = s;
        m_endSent = false;
        m_playedUs = s; // as for a seek: before the decode thread can move it
    }
    m_cv.notify_all();
    return RODEDE_OK;
}

int Instance::closeFiles()
{
    std::unique_ptr<MediaReader> old;
    {
        std::lock_guard rl(m_readerMutex);
        old = std::move(m_reader);
    }
    {
        std::lock_guard lock(m_mutex);
        m_hasReader = false;
    }
    stopPlay();
    return old ? RODEDE_OK : RODEDE_FAIL;
}

int Instance::timeRange(int64_t *startUs, int64_t *endUs)
{
    std::lock_guard rl(m_readerMutex);
    int64_t s = 0, e = 0;
    if (!m_reader || !m_reader->timeRange(&s, &e))
        return RODEDE_FAIL;
    if (startUs)
        *startUs = s;
    if (endUs)
        *endUs = e;
    return RODEDE_OK;
}

int Instance::startConversion(const char *source, const char *target, void *receiver,
                              RODedeConvertProgressFun progress)
{
    if (m_kind != RODEDE_KIND_FILE)
        return RODEDE_FAIL;
    return m_converter.start(source, target, receiver, progress);
}

int Instance::stopConversion()
{
    return m_converter.stop(weak_from_this().lock());
}

int Instance::openSound()
{
    return m_sound.open();
}

int Instance::closeSound()
{
    return m_sound.close();
}

int Instance::setVolume(int volume)
{
    return m_sound.setVolume(volume);
}

int Instance::volume()
{
    return m_sound.volume();
}

int Instance::setMute(bool mute)
{
    return m_sound.setMute(mute);
}

int Instance::mute()
{
    return m_sound.mute();
}

int Instance::startTalk(const RODedeAudioFormat *format)
{
    if (m_kind != RODEDE_KIND_TALK)
        return RODEDE_FAIL;
    const bool alaw = format && format->formatCode == RODEDE_AUDIO_PCMA;
    return m_sound.startTalk(alaw, [weak = weak_from_this()](const std::vector<uint8_t> &frame) {
        // Holds the instance while its callback runs: the callback may destroy it.
        const std::shared_ptr<Instance> self = weak.lock();
        if (!self)
            return;
        self->m_callbacks.call([&] {
            const auto [fun, user] = self->m_sound.talkCallback();
            if (fun)
                fun(frame.data(), int32_t(frame.size()), user);
        });
    });
}

int Instance::stopTalk()
{
    return m_sound.stopTalk();
}

int Instance::setTalkCallback(RODedeTalkCaptureFun fun, void *user)
{
    m_sound.setTalkCallback(fun, user);
    return RODEDE_OK;
}

// ---- the instance's thread ----

void Instance::waitFor(std::unique_lock<std::mutex> &lock, int64_t realUs)
{
    realUs = std::clamp<int64_t>(realUs, 0, kPollUs);
    if (realUs > 0)
        m_cv.wait_for(lock, std::chrono::microseconds(realUs));
}

void Instance::run()
{
    if (m_kind == RODEDE_KIND_LIVE)
        runLive();
    else if (m_kind == RODEDE_KIND_TALK)
        runTalk();
    else
        runPlayback();
}

bool Instance::wantsDecode()
{
    // Held: a record's picture only.
    if (livePicturesHeld())
        return m_record.wantsPicture();
    bool playing, hasImage;
    {
        std::lock_guard lock(m_mutex);
        playing = m_playing;
        hasImage = m_hasImage;
    }
    return (playing && m_window.current()) || hasImage || m_record.wantsPicture();
}

void Instance::runLive()
{
    int64_t anchorReal = 0, anchorMedia = INT64_MIN;
    MediaPacket p;
    for (;;) {
        const InputQueue::Taken taken = m_input.waitTake(&p);
        if (taken == InputQueue::Taken::Closed)
            return;
        if (taken == InputQueue::Taken::Overload)
            postMessage(RODEDE_MSG_OVERLOAD);
        if (taken != InputQueue::Taken::Frame)
            continue;
        bool cushion;
        int64_t cushionUs;
        {
            std::lock_guard lock(m_mutex);
            cushion = m_cushionOn;
            cushionUs = int64_t(m_cushionMs) * 1000;
        }
        const bool soundOpen = m_sound.isOpen();
        // A frame nothing here reads again goes to the record without a
        // copy; one the window or the sound still needs is copied.
        if (p.isVideo() ? wantsDecode() : soundOpen)
            m_record.write(p);
        else
            m_record.writeTaking(p);
        if (p.isVideo()) {
            checkCrossDay(p.timeUs);
            if (cushion) {
                // Frames are shown at their own pace, a cushion behind the
                // first one; a stream that fell far behind starts again, and
                // so does one whose time leapt ahead (a device clock set
                // forward would hold its pictures back for the whole leap).
                const int64_t now = monotonicUs();
                const auto offPace = [&] {
                    const int64_t paced =
                        satAdd(satAdd(anchorReal, satSub(p.timeUs, anchorMedia)), cushionUs);
                    return satSub(now, paced) > cushionUs + 1000000 ||
                           satSub(paced, now) > cushionUs + 1000000;
                };
                if (anchorMedia == INT64_MIN || p.timeUs < anchorMedia || offPace()) {
                    anchorMedia = p.timeUs;
                    anchorReal = now;
                }
                const int64_t due =
                    satAdd(satAdd(anchorReal, satSub(p.timeUs, anchorMedia)), cushionUs);
                // One sleep to the frame's time: a shutdown wakes it, and
                // nothing else here needs a look before then.
                const bool realClock = monotonicIsReal();
                std::unique_lock lock(m_mutex);
                for (int64_t left; !m_quit && (left = satSub(due, monotonicUs())) > 0;)
                    m_cv.wait_for(lock, std::chrono::microseconds(realClock ? left
                                                                            : std::min(left, kPollUs)));
            }
            // A frame given to the record while no window wanted it has no
            // data left: a window that came meanwhile waits for a key frame.
            if (!p.data.empty() && wantsDecode())
                decode(p, true);
            else
                m_needKey = true;
        } else if (soundOpen) {
            m_sound.play(p);
        }
        ++m_framesHandled;
    }
}

void Instance::runTalk()
{
    MediaPacket p;
    for (;;) {
        const InputQueue::Taken taken = m_input.waitTake(&p);
        if (taken == InputQueue::Taken::Closed)
            return;
        if (taken == InputQueue::Taken::Frame && !p.isVideo())
            m_sound.play(p);
    }
}

bool Instance::fetch(MediaPacket *packet)
{
    if (m_kind == RODEDE_KIND_FILE) {
        std::lock_guard rl(m_readerMutex);
        return m_reader && m_reader->next(packet);
    }
    bool needData = false;
    const bool taken = m_input.takeFrame(packet, &needData);
    if (needData)
        postMessage(RODEDE_MSG_NEED_DATA);
    return taken;
}

bool Instance::sourceEnded()
{
    if (m_kind == RODEDE_KIND_FILE) {
        std::lock_guard rl(m_readerMutex);
        return m_reader != nullptr;
    }
    return m_input.ended();
}

void Instance::runPlayback()
{
    MediaPacket p;
    bool have = false;
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_seekPending) {
            const int64_t target = m_seekTarget;
            m_seekPending = false;
            lock.unlock();
            {
                std::lock_guard rl(m_readerMutex);
                if (m_reader)
                    m_reader->seek(target);
            }
            resetDecoder();
            m_showFrom = target;
            have = false;
            lock.lock();
            continue;
        }
        if (m_flushPending) {
            m_flushPending = false;
            have = false;
            lock.unlock();
            resetDecoder();
            lock.lock();
            continue;
        }
        std::shared_ptr<PlayGroup> g = m_group;
        const bool member = m_inGroup;
        const bool playing = m_playing || member;
        lock.unlock();

        bool running;
        uint64_t step;
        g->runState(&running, &step);
        if (!playing || !running) {
            lock.lock();
            waitFor(lock, kPollUs);
            continue;
        }
        if (!have) {
            have = fetch(&p);
            if (!have) {
                if (sourceEnded()) {
                    bool send = false;
                    {
                        std::lock_guard l(m_mutex);
                        send = !m_endSent;
                        m_endSent = true;
                    }
                    if (send) {
                        g->ended(this);
                        postMessage(RODEDE_MSG_END);
                    }
                } else {
                    g->ready(this); // nothing at hand: no gap may be skipped
                }
                lock.lock();
                waitFor(lock, kPollUs);
                continue;
            }
        }
        if (!p.isVideo()) {
            // Sound plays at normal speed only.
            if (m_sound.isOpen() && g->normalSpeed() && g->clock.now() != INT64_MIN)
                m_sound.play(p);
            m_record.writeTaking(p);
            have = false;
            lock.lock();
            continue;
        }
        if (p.timeUs < m_showFrom) {
            // Between the key frame before a seek target and the target. Far
            // before it (files read from their start) only key frames count.
            if (p.key || satSub(m_showFrom, p.timeUs) <= kLateUs)
                decode(p, false);
            else
                m_needKey = true;
            have = false;
            lock.lock();
            continue;
        }
        if (!g->proposeAnchor(this, p.timeUs)) {
            lock.lock();
            waitFor(lock, kPollUs);
            continue;
        }
        const bool stepping = step != m_stepSeen;
        const bool afterSeek = m_showFrom != INT64_MIN;
        if (!stepping && !afterSeek) {
            const int64_t wait = g->clock.realUntil(p.timeUs);
            if (wait > 0) {
                if (!g->wait(this, p.timeUs)) {
                    lock.lock();
                    waitFor(lock, wait);
                } else
                    lock.lock();
                continue;
            }
        }
        g->ready(this);
        if (stepping) {
            m_stepSeen = step;
            g->clock.seek(p.timeUs);
        }
        m_showFrom = INT64_MIN;
        const int64_t now = g->clock.now();
        const bool late = now != INT64_MIN && satSub(now, p.timeUs) > kLateUs;
        if (late && !p.key)
            m_needKey = true; // catch up at the next key frame
        else
            decode(p, !late);
        if (m_needKey)
            m_playedUs = p.timeUs; // the position moves on while waiting for a key frame
        m_record.writeTaking(p);
        have = false;
        lock.lock();
    }
}

void Instance::dropBands()
{
    if (m_bandRender)
        m_bandRender->dropBands();
    m_bandRender.reset();
}

void Instance::resetDecoder()
{
    dropBands();
    if (m_decoder)
        avcodec_flush_buffers(m_decoder);
    m_needKey = true;
    m_snapshotTimes.clear();
}

void Instance::freeDecoder()
{
    dropBands();
    if (m_decoder)
        avcodec_free_context(&m_decoder);
    av_packet_free(&m_packet);
    av_frame_free(&m_decoded);
    // Buffers still referenced elsewhere keep the pool until they go back.
    av_buffer_pool_uninit(&m_packetPool);
    m_packetPoolSize = 0;
}

bool Instance::fillPacket(const MediaPacket &packet)
{
    const size_t size = packet.data.size();
    if (size > size_t(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return false;
    if (size + AV_INPUT_BUFFER_PADDING_SIZE > m_packetPoolSize) {
        // Grown in steps, so a stream whose key frames creep up does not
        // make a new pool for every one.
        const size_t grown = (size + AV_INPUT_BUFFER_PADDING_SIZE + (64u << 10)) & ~size_t(0xffff);
        av_buffer_pool_uninit(&m_packetPool);
        m_packetPoolSize = 0;
        m_packetPool = av_buffer_pool_init(grown, nullptr);
        if (!m_packetPool)
            return false;
        m_packetPoolSize = grown;
    }
    if (!m_packet && !(m_packet = av_packet_alloc()))
        return false;
    av_packet_unref(m_packet);
    m_packet->buf = av_buffer_pool_get(m_packetPool);
    if (!m_packet->buf)
        return false;
    m_packet->data = m_packet->buf->data;
    m_packet->size = int(size);
    std::memcpy(m_packet->data, packet.data.data(), size);
    // The decoder's readers may look past the end; a pooled buffer still
    // holds an earlier frame's bytes there.
    std::memset(m_packet->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_packet->pts = m_packet->dts = packet.timeUs;
    if (packet.key)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    return true;
}

void Instance::decode(const MediaPacket &packet, bool show)
{
    // An empty packet would put the decoder into draining, and it would
    // take no frame after it.
    if ((m_needKey && !packet.key) || packet.data.empty())
        return;
    if (!m_decoder) {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!codec)
            return;
        m_decoder = avcodec_alloc_context3(codec);
        // Small streams decode on this thread alone; large ones get a few.
        m_decoder->thread_count = m_input.announcedArea() > 720 * 576 ? 3 : 1;
        m_decoder->thread_type = FF_THREAD_FRAME;
        m_decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
        // A live picture decoded on this thread is converted for its
        // window row band by row band, as the decoder finishes them.
        if (m_kind == RODEDE_KIND_LIVE && m_decoder->thread_count == 1) {
            m_decoder->opaque = this;
            m_decoder->draw_horiz_band = &Instance::decodedRows;
        }
        if (avcodec_open2(m_decoder, codec, nullptr) < 0) {
            avcodec_free_context(&m_decoder);
            return;
        }
    }
    m_needKey = false;
    if (!fillPacket(packet))
        return;
    if (packet.snapshot)
        m_snapshotTimes.insert(packet.timeUs);
    const int sent = avcodec_send_packet(m_decoder, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0) {
        dropBands();
        m_needKey = true;
        return;
    }
    if (!m_decoded && !(m_decoded = av_frame_alloc()))
        return;
    AVFrame *frame = m_decoded;
    while (avcodec_receive_frame(m_decoder, frame) == 0) {
        ++m_framesDecoded;
        const int64_t t = frame->best_effort_timestamp != AV_NOPTS_VALUE
                              ? frame->best_effort_timestamp
                              : packet.timeUs;
        const bool snap = m_snapshotTimes.erase(t) > 0;
        present(frame, t, snap, show);
        av_frame_unref(frame);
    }
}

void Instance::decodedRows(AVCodecContext *decoder, const AVFrame *frame, int *, int y, int type,
                           int height)
{
    // Fields (type 1 and 2) are left to the conversion of the whole frame.
    constexpr int kWholeFrame = 3;
    auto *self = static_cast<Instance *>(decoder->opaque);
    if (type != kWholeFrame || !self)
        return;
    if (y == 0) {
        self->dropBands();
        bool showing;
        {
            std::lock_guard lock(self->m_mutex);
            showing = self->m_playing || self->m_inGroup;
        }
        self->m_bandRender = showing ? self->m_window.current() : nullptr;
    }
    if (self->m_bandRender)
        self->m_bandRender->band(frame, y + height, y == 0);
}

void Instance::present(AVFrame *frame, int64_t timeUs, bool snapshot, bool show)
{
    m_picWidth = frame->width;
    m_picHeight = frame->height;
    // Pictures decoded on the way to a seek target leave the position alone.
    if (m_kind != RODEDE_KIND_LIVE && (m_showFrom == INT64_MIN || timeUs >= m_showFrom))
        m_playedUs = timeUs;
    // Kept for captures once shown: the picture moves there at the end, so
    // no reference is taken and dropped again for every frame.
    struct KeepForCapture
    {
        Instance *self;
        AVFrame *frame;
        ~KeepForCapture()
        {
            std::lock_guard lock(self->m_frameMutex);
            if (!self->m_lastFrame)
                self->m_lastFrame = av_frame_alloc();
            if (self->m_lastFrame) {
                av_frame_unref(self->m_lastFrame);
                av_frame_move_ref(self->m_lastFrame, frame);
            }
        }
    } keep{this, frame};
    if (frame->key_frame) {
        const std::string picture = m_record.takePicturePath();
        if (!picture.empty())
            saveImage(frame, picture, PictureEffort::Fast);
    }
    const std::shared_ptr<RenderState> banded = std::move(m_bandRender);
    if (!show) {
        if (banded)
            banded->dropBands();
        return;
    }

    RODedeImageCallbackBlock image{};
    bool hasImage, showing;
    {
        std::lock_guard lock(m_mutex);
        hasImage = m_hasImage;
        image = m_image;
        showing = m_playing || m_inGroup;
    }
    if (hasImage && snapshot)
        deliverSnapshot(frame, image);
    const std::shared_ptr<RenderState> render = showing ? m_window.current() : nullptr;
    // A window that began converting this picture and is no longer shown.
    if (banded && banded != render)
        banded->dropBands();
    if (render) {
        // Niceness can only grow: from its first picture in a window on,
        // this thread runs nicer.
        if (!m_showsPictures) {
            m_showsPictures = true;
            lowerThisThreadsPriority();
        }
        render->offer(frame);
        ++m_framesPresented;
    }
}

void Instance::deliverSnapshot(AVFrame *frame, const RODedeImageCallbackBlock &image)
{
    m_callbacks.call([&] {
        RODedeImageBuffer *buffer = image.alloc(frame->width, frame->height, image.receiver);
        if (!buffer)
            return;
        if (buffer->pixels) {
            SwsContext *sws = nullptr;
            QImage img = toImage(frame, &sws, 0, 0, 0, 0, 0, 0, false);
            sws_freeContext(sws);
            if (!img.isNull()) {
                std::memcpy(buffer->pixels, img.constBits(), size_t(img.sizeInBytes()));
                uint32_t value = RODEDE_FRAMEVALUE_SNAPSHOT;
                if (frame->key_frame)
                    value |= RODEDE_FRAMEVALUE_KEY;
                image.ready(buffer->event, value, 0, image.user);
            }
        }
        std::free(buffer);
    });
}

void Instance::checkCrossDay(int64_t timeUs)
{
    // Rounded down, also for times before 1970, without passing the limits.
    const int64_t day = timeUs / kDayUs - (timeUs % kDayUs < 0 ? 1 : 0);
    const bool crossed = m_lastDay != INT64_MIN && day > m_lastDay;
    m_lastDay = day;
    if (!crossed)
        return;
    callUser(m_crossFun, m_crossUser, RODEDE_CROSSDAY_MIDNIGHT);
}

} // namespace rodede
