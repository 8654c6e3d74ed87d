#include "instance.h"

#include "rodede/audio.h"
#include "rodede/rodedevideosurface.h"

#include <QImage>
#include <QThread>

#include <chrono>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace rodede {

std::atomic<uint64_t> g_overloadGeneration{0};

namespace {

std::atomic<int64_t (*)()> g_monotonic{nullptr};

constexpr int64_t kDayUs = 86400LL * 1000000LL;
constexpr size_t kLiveMaxFrames = 100;
constexpr size_t kPlaybackMaxFrames = 200;
constexpr size_t kMaxQueueBytes = 24u << 20;
constexpr int64_t kLateUs = 1000000; // behind the clock by this much: skip to a key frame
constexpr int64_t kGapUs = 1000000;  // a gap in every member's data longer than this is skipped
constexpr int64_t kPollUs = 20000;   // longest wait before looking at the state again
constexpr int64_t kAnchorWaitUs = 500000; // how long a group waits for all first frames

void rateOfMode(int mode, int *num, int *den)
{
    *num = 1;
    *den = 1;
    if (mode >= RODEDE_MODE_SLOW2 && mode <= RODEDE_MODE_SLOW16)
        *den = 1 << (mode - RODEDE_MODE_SLOW2 + 1);
    else if (mode >= RODEDE_MODE_FAST2 && mode <= RODEDE_MODE_FAST32)
        *num = 1 << (mode - RODEDE_MODE_FAST2 + 1);
}

bool validMode(int mode)
{
    return mode == RODEDE_MODE_PLAY || mode == RODEDE_MODE_PAUSE || mode == RODEDE_MODE_SINGLE ||
           (mode >= RODEDE_MODE_SLOW2 && mode <= RODEDE_MODE_SLOW16) ||
           (mode >= RODEDE_MODE_FAST2 && mode <= RODEDE_MODE_FAST32);
}

// RGB32 picture of a frame, cut and scaled as asked (0 size: the cut size).
QImage toImage(AVFrame *f, SwsContext **sws, int cutLeft, int cutRight, int cutTop, int cutBottom,
               int width, int height, bool keepAspect, RenderState *reuse = nullptr)
{
    const bool planar420 = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
    cutLeft = std::max(0, cutLeft) & ~1;
    cutTop = std::max(0, cutTop) & ~1;
    cutRight = std::max(0, cutRight);
    cutBottom = std::max(0, cutBottom);
    if (!planar420 || cutLeft + cutRight > f->width - 16 || cutTop + cutBottom > f->height - 16)
        cutLeft = cutRight = cutTop = cutBottom = 0;
    const int srcW = f->width - cutLeft - cutRight;
    const int srcH = f->height - cutTop - cutBottom;
    int dstW = width > 0 ? width : srcW;
    int dstH = height > 0 ? height : srcH;
    if (keepAspect && width > 0 && height > 0) {
        if (int64_t(dstW) * srcH > int64_t(dstH) * srcW)
            dstW = std::max(1, int(int64_t(dstH) * srcW / srcH));
        else
            dstH = std::max(1, int(int64_t(dstW) * srcH / srcW));
    }
    // Pictures for windows are scaled the cheap way; full-size ones are not scaled.
    const int flags = (dstW == srcW && dstH == srcH) ? SWS_POINT : SWS_FAST_BILINEAR;
    *sws = sws_getCachedContext(*sws, srcW, srcH, AVPixelFormat(f->format), dstW, dstH,
                                AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (!*sws)
        return {};
    QImage image = reuse ? reuse->spare(dstW, dstH) : QImage(dstW, dstH, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const uint8_t *src[4] = {f->data[0], f->data[1], f->data[2], nullptr};
    if (cutLeft || cutTop) {
        src[0] += cutTop * f->linesize[0] + cutLeft;
        src[1] += (cutTop / 2) * f->linesize[1] + cutLeft / 2;
        src[2] += (cutTop / 2) * f->linesize[2] + cutLeft / 2;
    }
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(*sws, src, f->linesize, 0, srcH, dst, dstStride);
    return image;
}

} // namespace

int64_t monotonicUs()
{
    if (auto fn = g_monotonic.load())
        return fn();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setMonotonicSource(int64_t (*source)())
{
    g_monotonic = source;
}

// ---- clock ----

void PlayClock::rebase()
{
    const int64_t real = monotonicUs();
    if (m_anchored && !m_paused)
        m_baseMedia += (real - m_baseReal) * m_num / m_den;
    m_baseReal = real;
}

bool PlayClock::anchored()
{
    std::lock_guard lock(m_mutex);
    return m_anchored;
}

int64_t PlayClock::now()
{
    std::lock_guard lock(m_mutex);
    if (!m_anchored)
        return INT64_MIN;
    if (m_paused)
        return m_baseMedia;
    return m_baseMedia + (monotonicUs() - m_baseReal) * m_num / m_den;
}

void PlayClock::anchor(int64_t mediaUs)
{
    std::lock_guard lock(m_mutex);
    if (m_anchored)
        return;
    m_anchored = true;
    m_baseMedia = mediaUs;
    m_baseReal = monotonicUs();
}

void PlayClock::seek(int64_t mediaUs)
{
    std::lock_guard lock(m_mutex);
    m_anchored = true;
    m_baseMedia = mediaUs;
    m_baseReal = monotonicUs();
}

void PlayClock::reset()
{
    std::lock_guard lock(m_mutex);
    m_anchored = false;
}

void PlayClock::setRate(int num, int den)
{
    std::lock_guard lock(m_mutex);
    rebase();
    m_num = num;
    m_den = den;
}

void PlayClock::setPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    rebase();
    m_paused = paused;
}

int64_t PlayClock::realUntil(int64_t mediaUs)
{
    std::lock_guard lock(m_mutex);
    if (!m_anchored || m_paused)
        return kPollUs;
    const int64_t now = m_baseMedia + (monotonicUs() - m_baseReal) * m_num / m_den;
    if (mediaUs <= now)
        return 0;
    return (mediaUs - now) * m_den / m_num;
}

// ---- group ----

bool Group::wait(Instance *member, int64_t nextUs)
{
    std::lock_guard lock(mutex);
    waiting[member] = nextUs;
    if (waiting.size() < members.size())
        return false;
    int64_t earliest = INT64_MAX;
    for (const auto &[m, t] : waiting)
        earliest = std::min(earliest, t);
    const int64_t now = clock.now();
    if (earliest == INT64_MAX || now == INT64_MIN || earliest - now <= kGapUs)
        return false;
    clock.seek(earliest);
    return true;
}

bool Group::proposeAnchor(Instance *member, int64_t firstUs)
{
    std::lock_guard lock(mutex);
    if (clock.anchored())
        return true;
    waiting[member] = firstUs;
    const int64_t now = monotonicUs();
    if (firstProposalReal == 0)
        firstProposalReal = now;
    if (waiting.size() < members.size() && now - firstProposalReal < kAnchorWaitUs)
        return false;
    int64_t earliest = INT64_MAX;
    for (const auto &[m, t] : waiting)
        earliest = std::min(earliest, t);
    clock.anchor(earliest == INT64_MAX ? firstUs : earliest);
    firstProposalReal = 0;
    return true;
}

void Group::ready(Instance *member)
{
    std::lock_guard lock(mutex);
    waiting.erase(member);
}

void Group::ended(Instance *member)
{
    std::shared_ptr<Instance> m;
    {
        std::lock_guard lock(mutex);
        waiting[member] = INT64_MAX;
        if (endReported || waiting.size() < members.size())
            return;
        for (const auto &[i, t] : waiting)
            if (t != INT64_MAX)
                return;
        endReported = true;
        m = master.lock();
    }
    if (m)
        m->postMessage(RODEDE_MSG_END);
}

void Group::leave(Instance *member)
{
    std::lock_guard lock(mutex);
    waiting.erase(member);
    members.erase(member);
}

// ---- instance ----

Instance::Instance(RODedePort port, int kind) : m_port(port), m_kind(kind)
{
    m_group = std::make_shared<Group>();
    m_group->members.insert(this);
}

Instance::~Instance()
{
    shutdown();
}

void Instance::start()
{
    if (m_kind == RODEDE_KIND_SYNCGROUP)
        return;
    m_thread = std::thread([this] {
        run();
        // Destroyed from one of its own callbacks: the last reference ends
        // with this thread, once nothing here touches the instance any more.
        std::shared_ptr<Instance> keep;
        {
            std::lock_guard lock(m_mutex);
            keep = std::move(m_keepAlive);
        }
    });
}

void Instance::shutdown()
{
    stopConversion();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) {
            // Destroyed from its own callback; it ends by itself.
            {
                std::lock_guard lock(m_mutex);
                m_keepAlive = weak_from_this().lock();
            }
            m_thread.detach();
        } else
            m_thread.join();
    }
    stopTalk();
    std::shared_ptr<RenderState> render;
    std::shared_ptr<Group> group;
    {
        std::lock_guard lock(m_mutex);
        render = std::move(m_render);
        group = m_group;
        m_msgFun = nullptr;
        m_crossFun = nullptr;
        m_hasImage = false;
        m_sound.reset();
    }
    {
        // Waits for a callback that another thread is making right now.
        std::lock_guard cb(m_callbackMutex);
    }
    if (render)
        render->detach();
    if (group)
        group->leave(this);
    {
        std::lock_guard lock(m_recordMutex);
        if (m_recorder)
            m_recorder->close();
        m_recorder.reset();
    }
    {
        std::lock_guard lock(m_frameMutex);
        av_frame_free(&m_lastFrame);
    }
    if (m_decoder)
        avcodec_free_context(&m_decoder);
    if (m_sws) {
        sws_freeContext(m_sws);
        m_sws = nullptr;
    }
}

void Instance::postMessage(int code)
{
    std::lock_guard cb(m_callbackMutex);
    RODedeMessageFun fun;
    void *user;
    {
        std::lock_guard lock(m_mutex);
        fun = m_msgFun;
        user = m_msgUser;
    }
    if (fun)
        fun(code, user);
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
    {
        std::lock_guard lock(m_mutex);
        if (m_window == window && m_render)
            return RODEDE_OK;
        m_window = window;
    }
    std::shared_ptr<RenderState> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::move(m_render);
    }
    if (old)
        old->detach();
    if (window)
        bindSurface();
    return RODEDE_OK;
}

// Makes a fresh binding to the window, in the window's thread.
void Instance::bindSurface()
{
    QWidget *window;
    auto state = std::make_shared<RenderState>();
    {
        std::lock_guard lock(m_mutex);
        window = m_window.data();
        if (!window || m_render)
            return;
        state->setDrawFun(m_drawFun, m_drawUser);
        state->setCuts(m_cuts[0], m_cuts[1], m_cuts[2], m_cuts[3]);
        state->setKeepAspect(m_keepAspect);
        for (const auto &[slot, mark] : m_osd)
            state->setOsd(slot, &mark);
        m_render = state;
    }
    auto bind = [window, state] {
        if (RODedeVideoSurface *s = RODedeVideoSurface::forWindow(window))
            s->bind(state);
    };
    if (window->thread() == QThread::currentThread())
        bind();
    else
        QMetaObject::invokeMethod(window, bind, Qt::BlockingQueuedConnection);
}

int Instance::startPlay()
{
    std::shared_ptr<Group> g;
    bool inGroup;
    {
        std::lock_guard lock(m_mutex);
        m_playing = true;
        g = m_group;
        inGroup = m_inGroup;
    }
    if (m_kind == RODEDE_KIND_SYNCGROUP || !inGroup) {
        std::lock_guard lock(g->mutex);
        g->running = true;
        g->clock.setPaused(g->mode == RODEDE_MODE_PAUSE || g->mode == RODEDE_MODE_SINGLE);
    }
    bindSurface();
    if (m_kind == RODEDE_KIND_SYNCGROUP) {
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
    m_cv.notify_all();
    return RODEDE_OK;
}

int Instance::stopPlay()
{
    std::shared_ptr<RenderState> render;
    std::shared_ptr<Group> g;
    bool inGroup;
    {
        std::lock_guard lock(m_mutex);
        m_playing = false;
        render = std::move(m_render);
        g = m_group;
        inGroup = m_inGroup;
    }
    if (m_kind == RODEDE_KIND_SYNCGROUP || !inGroup) {
        std::lock_guard lock(g->mutex);
        g->running = false;
        g->clock.setPaused(true);
    }
    if (render)
        render->detach();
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
    if (!data || length <= 0)
        return RODEDE_E_BADFRAME;
    if (m_kind != RODEDE_KIND_LIVE && m_kind != RODEDE_KIND_PLAYBACK && m_kind != RODEDE_KIND_TALK)
        return RODEDE_FAIL;
    int result = RODEDE_OK;
    int offset = 0;
    bool overload = false;
    while (offset < length) {
        RODedeFrameHeader h;
        if (length - offset < int(sizeof h))
            return RODEDE_E_BADFRAME;
        std::memcpy(&h, data + offset, sizeof h);
        if (h.magic != RODEDE_FRAME_MAGIC || h.headerSize < sizeof h ||
            int64_t(h.headerSize) + h.payloadSize > int64_t(length - offset))
            return RODEDE_E_BADFRAME;
        const uint8_t *payload = data + offset + h.headerSize;
        offset += int(h.headerSize + h.payloadSize);
        MediaPacket p;
        if (h.type == RODEDE_FRAME_END) {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(MediaPacket{{}, h.timeUs, PacketType(0), false, false});
            continue;
        }
        if (h.type != RODEDE_FRAME_VIDEO_H264 && h.type != RODEDE_FRAME_AUDIO_PCMU &&
            h.type != RODEDE_FRAME_AUDIO_PCMA)
            continue; // a later kind of frame: not ours to read
        if (h.payloadSize > kMaxFramePayload) {
            // Larger than the buffer could ever hold: "full" would have the
            // network side offer it again for ever.
            qCDebug(lcRodede, "port %d: a frame of %u bytes is dropped", m_port, h.payloadSize);
            return RODEDE_E_BADFRAME;
        }
        if (h.payloadSize == 0) {
            qCDebug(lcRodede, "port %d: an empty frame is left out", m_port);
            continue;
        }
        p.type = PacketType(h.type);
        p.timeUs = h.timeUs;
        p.key = (h.flags & RODEDE_FRAME_FLAG_KEY) != 0;
        p.snapshot = (h.flags & RODEDE_FRAME_FLAG_SNAPSHOT) != 0;
        p.data.assign(payload, payload + h.payloadSize);
        if (p.isVideo() && h.width && h.height && m_picWidth == 0) {
            m_decoderThreads = int(h.width) * h.height > 720 * 576 ? 3 : 1;
        }
        ++framesIn;
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return RODEDE_E_NOINSTANCE;
        const size_t maxFrames =
            m_kind == RODEDE_KIND_PLAYBACK ? kPlaybackMaxFrames : kLiveMaxFrames;
        if (m_queue.size() >= maxFrames || m_queueBytes + p.data.size() > kMaxQueueBytes) {
            ++framesDropped;
            m_reportedFull = true;
            result = RODEDE_E_FULL;
            if (m_kind == RODEDE_KIND_LIVE && m_overloadGeneration != g_overloadGeneration.load()) {
                m_overloadGeneration = g_overloadGeneration.load();
                overload = true;
            }
            break;
        }
        if (p.isVideo())
            m_receivedUs = p.timeUs;
        m_queueBytes += p.data.size();
        m_queue.push_back(std::move(p));
    }
    m_cv.notify_all();
    if (overload) {
        // Reported from the worker thread, where message callbacks run.
        std::lock_guard lock(m_mutex);
        m_queue.push_front(MediaPacket{{}, -RODEDE_MSG_OVERLOAD, PacketType(0), true, false});
    }
    return result;
}

int Instance::addMember(const std::shared_ptr<Instance> &member)
{
    if (m_kind != RODEDE_KIND_SYNCGROUP || !member || member.get() == this ||
        member->m_kind == RODEDE_KIND_SYNCGROUP)
        return RODEDE_FAIL;
    std::shared_ptr<Group> g;
    {
        std::lock_guard lock(m_mutex);
        g = m_group;
        m_members.push_back(member);
        std::lock_guard gl(g->mutex);
        g->master = weak_from_this();
        g->members.erase(this);
    }
    std::shared_ptr<Group> old;
    {
        std::lock_guard lock(member->m_mutex);
        old = member->m_group;
        member->m_group = g;
        member->m_inGroup = true;
    }
    if (old)
        old->leave(member.get());
    {
        std::lock_guard gl(g->mutex);
        g->members.insert(member.get());
        g->endReported = false;
    }
    member->m_cv.notify_all();
    return RODEDE_OK;
}

std::shared_ptr<Group> Instance::group()
{
    std::lock_guard lock(m_mutex);
    return m_group;
}

int Instance::setPlayMode(int mode, int parameter)
{
    if (mode == RODEDE_MODE_STOP) {
        // After a reposition of the stream: drop what is buffered and start
        // the clock again at the next frame.
        std::shared_ptr<Group> g;
        {
            std::lock_guard lock(m_mutex);
            m_queue.clear();
            m_queueBytes = 0;
            m_sourceEnd = false;
            m_endSent = false;
            m_flushPending = true;
            g = m_group;
        }
        g->clock.reset();
        {
            std::lock_guard gl(g->mutex);
            g->endReported = false;
            g->waiting.clear();
            g->firstProposalReal = 0;
        }
        m_cv.notify_all();
        return RODEDE_OK;
    }
    if (!validMode(mode))
        return RODEDE_FAIL;
    std::shared_ptr<Group> g = group();
    {
        std::lock_guard gl(g->mutex);
        g->mode = mode;
        g->parameter = parameter;
        int num, den;
        rateOfMode(mode, &num, &den);
        g->clock.setRate(num, den);
        g->clock.setPaused(!g->running || mode == RODEDE_MODE_PAUSE || mode == RODEDE_MODE_SINGLE);
        if (mode == RODEDE_MODE_SINGLE)
            ++g->stepGeneration;
    }
    if (m_kind == RODEDE_KIND_SYNCGROUP) {
        std::lock_guard lock(m_mutex);
        for (auto &w : m_members)
            if (auto m = w.lock())
                m->m_cv.notify_all();
    }
    m_cv.notify_all();
    return RODEDE_OK;
}

int Instance::playMode()
{
    std::shared_ptr<Group> g = group();
    std::lock_guard gl(g->mutex);
    if (!g->running)
        return RODEDE_MODE_STOP;
    return g->mode;
}

int64_t Instance::playedTime()
{
    if (m_kind == RODEDE_KIND_LIVE)
        return m_receivedUs;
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
    std::shared_ptr<Group> g;
    {
        std::lock_guard lock(m_mutex);
        if (!m_hasReader)
            return RODEDE_FAIL;
        m_seekPending = true;
        m_seekTarget = timeUs;
        m_endSent = false;
        g = m_group;
    }
    g->clock.seek(timeUs);
    {
        std::lock_guard gl(g->mutex);
        g->endReported = false;
        g->waiting.clear();
    }
    m_playedUs = timeUs;
    m_cv.notify_all();
    return RODEDE_OK;
}

int Instance::repaint()
{
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        r = m_render;
    }
    if (!r)
        return 0;
    r->requestUpdate();
    return r->hasPicture() ? 1 : 0;
}

int Instance::setDrawFun(RODedeDrawFun fun, void *user)
{
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        m_drawFun = fun;
        m_drawUser = user;
        r = m_render;
    }
    if (r)
        r->setDrawFun(fun, user);
    return RODEDE_OK;
}

int Instance::setViewArea(int left, int right, int top, int bottom)
{
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        m_cuts[0] = left;
        m_cuts[1] = right;
        m_cuts[2] = top;
        m_cuts[3] = bottom;
        r = m_render;
    }
    if (r) {
        r->setCuts(left, right, top, bottom);
        r->requestUpdate();
    }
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
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        m_keepAspect = keep;
        r = m_render;
    }
    if (r)
        r->setKeepAspect(keep);
    return RODEDE_OK;
}

int Instance::setOsd(int slot, const RODedeOsdMark *mark)
{
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        if (mark)
            m_osd[slot] = *mark;
        else if (!m_osd.erase(slot))
            return RODEDE_FAIL;
        r = m_render;
    }
    if (r)
        r->setOsd(slot, mark);
    return RODEDE_OK;
}

int Instance::startRecord(const char *path, const char *picturePath, int containerKind)
{
    if (!path || !*path || m_kind == RODEDE_KIND_SYNCGROUP || m_kind == RODEDE_KIND_TALK)
        return RODEDE_FAIL;
    std::lock_guard lock(m_recordMutex);
    if (m_recorder)
        return RODEDE_FAIL; // one record at a time; switch files to continue
    m_recorder = Recorder::create(path, containerKind);
    if (!m_recorder)
        return RODEDE_FAIL;
    m_snapshotPath = picturePath ? picturePath : "";
    return RODEDE_OK;
}

int Instance::stopRecord(int64_t *firstUs, int64_t *lastUs)
{
    std::unique_ptr<Recorder> r;
    {
        std::lock_guard lock(m_recordMutex);
        r = std::move(m_recorder);
        m_snapshotPath.clear();
    }
    if (!r)
        return RODEDE_FAIL;
    const bool ok = r->close();
    if (firstUs)
        *firstUs = r->firstUs();
    if (lastUs)
        *lastUs = r->lastUs();
    return ok ? RODEDE_OK : RODEDE_FAIL;
}

int Instance::switchRecord(const char *path, int containerKind)
{
    if (!path || !*path)
        return RODEDE_FAIL;
    {
        // Creating the next file empties it: nothing to switch must not cost
        // the file at that path.
        std::lock_guard lock(m_recordMutex);
        if (!m_recorder)
            return RODEDE_FAIL;
    }
    auto next = Recorder::create(path, containerKind);
    if (!next)
        return RODEDE_FAIL;
    std::unique_ptr<Recorder> old;
    {
        std::lock_guard lock(m_recordMutex);
        if (!m_recorder)
            return RODEDE_FAIL;
        old = std::move(m_recorder);
        m_recorder = std::move(next);
    }
    old->close();
    return RODEDE_OK;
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
    }
    m_playedUs = s;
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

// ---- worker ----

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
    std::lock_guard lock(m_mutex);
    if ((m_render && m_playing) || m_hasImage)
        return true;
    std::lock_guard rl(m_recordMutex);
    return !m_snapshotPath.empty();
}

void Instance::runLive()
{
    int64_t anchorReal = 0, anchorMedia = INT64_MIN;
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_queue.empty()) {
            m_cv.wait(lock);
            continue;
        }
        MediaPacket p = std::move(m_queue.front());
        m_queue.pop_front();
        m_queueBytes -= std::min(m_queueBytes, p.data.size());
        const bool cushion = m_cushionOn;
        const int64_t cushionUs = int64_t(m_cushionMs) * 1000;
        const bool soundOpen = m_soundOpen;
        lock.unlock();
        if (p.type == PacketType(0)) {
            if (p.timeUs == -RODEDE_MSG_OVERLOAD)
                postMessage(RODEDE_MSG_OVERLOAD);
            lock.lock();
            continue;
        }
        record(p);
        if (p.isVideo()) {
            checkCrossDay(p.timeUs);
            if (cushion) {
                // Frames are shown at their own pace, a cushion behind the
                // first one; a stream that fell far behind starts again.
                const int64_t now = monotonicUs();
                if (anchorMedia == INT64_MIN ||
                    now - (anchorReal + (p.timeUs - anchorMedia) + cushionUs) >
                        cushionUs + 1000000 ||
                    p.timeUs < anchorMedia) {
                    anchorMedia = p.timeUs;
                    anchorReal = now;
                }
                const int64_t due = anchorReal + (p.timeUs - anchorMedia) + cushionUs;
                lock.lock();
                while (!m_quit && monotonicUs() < due)
                    waitFor(lock, due - monotonicUs());
                lock.unlock();
            }
            if (wantsDecode())
                decode(p, true);
            else
                m_needKey = true;
        } else if (soundOpen) {
            audio(p);
        }
        ++framesHandled;
        lock.lock();
    }
}

void Instance::runTalk()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_queue.empty()) {
            m_cv.wait(lock);
            continue;
        }
        MediaPacket p = std::move(m_queue.front());
        m_queue.pop_front();
        m_queueBytes -= std::min(m_queueBytes, p.data.size());
        lock.unlock();
        if (!p.isVideo() && p.type != PacketType(0))
            audio(p);
        lock.lock();
    }
}

bool Instance::fetch(MediaPacket *packet)
{
    if (m_kind == RODEDE_KIND_FILE) {
        std::lock_guard rl(m_readerMutex);
        return m_reader && m_reader->next(packet);
    }
    bool needData = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            return false;
        *packet = std::move(m_queue.front());
        m_queue.pop_front();
        m_queueBytes -= std::min(m_queueBytes, packet->data.size());
        if (packet->type == PacketType(0)) {
            m_sourceEnd = true;
            return false;
        }
        if (m_reportedFull && m_queue.size() < kPlaybackMaxFrames / 4) {
            m_reportedFull = false;
            needData = true;
        }
    }
    if (needData)
        postMessage(RODEDE_MSG_NEED_DATA);
    return true;
}

bool Instance::sourceEnded()
{
    if (m_kind == RODEDE_KIND_FILE) {
        std::lock_guard rl(m_readerMutex);
        return m_reader != nullptr;
    }
    std::lock_guard lock(m_mutex);
    return m_sourceEnd && m_queue.empty();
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
        std::shared_ptr<Group> g = m_group;
        const bool member = m_inGroup;
        const bool playing = m_playing || member;
        lock.unlock();

        bool running;
        uint64_t step;
        {
            std::lock_guard gl(g->mutex);
            running = g->running;
            step = g->stepGeneration;
        }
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
            int num, den;
            {
                std::lock_guard gl(g->mutex);
                rateOfMode(g->mode, &num, &den);
            }
            bool sound;
            {
                std::lock_guard l(m_mutex);
                sound = m_soundOpen;
            }
            // Sound plays at normal speed only.
            if (sound && num == 1 && den == 1 && g->clock.now() != INT64_MIN)
                audio(p);
            record(p);
            have = false;
            lock.lock();
            continue;
        }
        if (p.timeUs < m_showFrom) {
            // Between the key frame before a seek target and the target. Far
            // before it (files read from their start) only key frames count.
            if (p.key || m_showFrom - p.timeUs <= kLateUs)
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
        const bool late = now != INT64_MIN && now - p.timeUs > kLateUs;
        if (late && !p.key)
            m_needKey = true; // catch up at the next key frame
        else
            decode(p, !late);
        if (m_needKey)
            m_playedUs = p.timeUs; // the position moves on while waiting for a key frame
        record(p);
        have = false;
        lock.lock();
    }
}

void Instance::resetDecoder()
{
    if (m_decoder)
        avcodec_flush_buffers(m_decoder);
    m_needKey = true;
    m_snapshotTimes.clear();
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
        m_decoder->thread_count = m_decoderThreads;
        m_decoder->thread_type = FF_THREAD_FRAME;
        m_decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (avcodec_open2(m_decoder, codec, nullptr) < 0) {
            avcodec_free_context(&m_decoder);
            return;
        }
    }
    m_needKey = false;
    AVPacket *pkt = av_packet_alloc();
    if (av_new_packet(pkt, int(packet.data.size())) < 0) {
        av_packet_free(&pkt);
        return;
    }
    std::memcpy(pkt->data, packet.data.data(), packet.data.size());
    pkt->pts = pkt->dts = packet.timeUs;
    if (packet.key)
        pkt->flags |= AV_PKT_FLAG_KEY;
    if (packet.snapshot)
        m_snapshotTimes.insert(packet.timeUs);
    const int sent = avcodec_send_packet(m_decoder, pkt);
    av_packet_free(&pkt);
    if (sent < 0) {
        m_needKey = true;
        return;
    }
    AVFrame *frame = av_frame_alloc();
    while (avcodec_receive_frame(m_decoder, frame) == 0) {
        ++framesDecoded;
        const int64_t t = frame->best_effort_timestamp != AV_NOPTS_VALUE
                              ? frame->best_effort_timestamp
                              : packet.timeUs;
        const bool snap = m_snapshotTimes.erase(t) > 0;
        present(frame, t, snap, show);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

void Instance::present(AVFrame *frame, int64_t timeUs, bool snapshot, bool show)
{
    m_picWidth = frame->width;
    m_picHeight = frame->height;
    // Pictures decoded on the way to a seek target leave the position alone.
    if (m_kind != RODEDE_KIND_LIVE && (m_showFrom == INT64_MIN || timeUs >= m_showFrom))
        m_playedUs = timeUs;
    {
        std::lock_guard lock(m_frameMutex);
        if (!m_lastFrame)
            m_lastFrame = av_frame_alloc();
        av_frame_unref(m_lastFrame);
        av_frame_ref(m_lastFrame, frame);
    }
    std::string picture;
    {
        std::lock_guard lock(m_recordMutex);
        if (!m_snapshotPath.empty() && frame->key_frame) {
            picture.swap(m_snapshotPath);
        }
    }
    if (!picture.empty())
        saveImage(frame, picture);
    if (!show)
        return;

    RODedeImageCallbackBlock image{};
    bool hasImage;
    std::shared_ptr<RenderState> render;
    {
        std::lock_guard lock(m_mutex);
        hasImage = m_hasImage;
        image = m_image;
        if (m_playing || m_inGroup)
            render = m_render;
    }
    if (hasImage && snapshot) {
        std::lock_guard cb(m_callbackMutex);
        RODedeImageBuffer *buffer = image.alloc(frame->width, frame->height, image.receiver);
        if (buffer) {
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
        }
    }
    if (render) {
        const RenderState::Target t = render->target();
        if (t.width > 0 && t.height > 0) {
            QImage img = toImage(frame, &m_sws, t.cutLeft, t.cutRight, t.cutTop, t.cutBottom,
                                 t.width, t.height, t.keepAspect, render.get());
            if (!img.isNull()) {
                render->setPicture(std::move(img), frame->width, frame->height);
                ++framesPresented;
            }
        }
    }
}

void Instance::record(const MediaPacket &packet)
{
    std::lock_guard lock(m_recordMutex);
    if (m_recorder)
        m_recorder->write(packet);
}

void Instance::audio(const MediaPacket &packet)
{
    std::lock_guard lock(m_mutex);
    if (!m_sound)
        m_sound = std::make_unique<SoundOutput>();
    m_sound->setVolume(m_volume);
    m_sound->setMute(m_mute);
    m_sound->play(packet);
}

void Instance::checkCrossDay(int64_t timeUs)
{
    const int64_t day = timeUs >= 0 ? timeUs / kDayUs : (timeUs - kDayUs + 1) / kDayUs;
    const bool crossed = m_lastDay != INT64_MIN && day > m_lastDay;
    m_lastDay = day;
    if (!crossed)
        return;
    std::lock_guard cb(m_callbackMutex);
    RODedeCrossDayFun fun;
    void *user;
    {
        std::lock_guard lock(m_mutex);
        fun = m_crossFun;
        user = m_crossUser;
    }
    if (fun)
        fun(RODEDE_CROSSDAY_MIDNIGHT, user);
}

// ---- conversion ----

int Instance::startConversion(const char *source, const char *target, void *receiver,
                              RODedeConvertProgressFun progress)
{
    if (m_kind != RODEDE_KIND_FILE || !source || !target || !*source || !*target)
        return RODEDE_FAIL;
    // Held until the thread is stored: its first progress callback may stop it.
    std::lock_guard convertLock(m_convertMutex);
    if (m_converting)
        return RODEDE_FAIL;
    if (std::string(source) == std::string(target))
        return RODEDE_FAIL;
    auto reader = MediaReader::open(source);
    if (!reader)
        return RODEDE_FAIL;
    int64_t s = 0, e = 0;
    reader->timeRange(&s, &e);
    auto recorder = Recorder::create(target, 0);
    if (!recorder)
        return RODEDE_FAIL;
    m_converting = true;
    m_convertStop = false;
    m_convertThread =
        std::thread([this, reader = std::move(reader), recorder = std::move(recorder), receiver,
                     progress, s, e, targetPath = std::string(target)]() mutable {
            // Stopped from its own progress callback: the instance may have
            // lost its last other reference, which then ends with this thread.
            struct Release
            {
                Instance *self;
                ~Release() { std::shared_ptr<Instance> keep = std::move(self->m_convertKeepAlive); }
            } release{this};
            int last = -1;
            auto report = [&](int percent) {
                if (percent != last && progress && !m_convertStop) {
                    last = percent;
                    progress(percent, receiver);
                }
            };
            report(0);
            MediaPacket p;
            bool ok = true;
            while (!m_convertStop && reader->next(&p)) {
                if (!recorder->write(p)) {
                    ok = false;
                    break;
                }
                if (e > s && p.isVideo())
                    report(int(std::clamp<int64_t>((p.timeUs - s) * 99 / (e - s), 0, 99)));
            }
            ok = recorder->close() && ok && recorder->started();
            if (m_convertStop)
                return;
            if (!ok)
                std::remove(targetPath.c_str());
            // 100 only once the target is complete; a failure ends with -1.
            report(ok ? 100 : -1);
        });
    return RODEDE_OK;
}

int Instance::stopConversion()
{
    std::thread thread;
    {
        std::lock_guard lock(m_convertMutex);
        if (!m_converting)
            return RODEDE_FAIL;
        m_convertStop = true;
        thread = std::move(m_convertThread);
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) {
            m_convertKeepAlive = weak_from_this().lock();
            thread.detach();
        } else
            thread.join();
    }
    std::lock_guard lock(m_convertMutex);
    m_converting = false;
    return RODEDE_OK;
}

// ---- sound ----

int Instance::openSound()
{
    std::lock_guard lock(m_mutex);
    m_soundOpen = true;
    return RODEDE_OK;
}

int Instance::closeSound()
{
    std::unique_ptr<SoundOutput> old;
    {
        std::lock_guard lock(m_mutex);
        m_soundOpen = false;
        old = std::move(m_sound);
    }
    return RODEDE_OK;
}

int Instance::setVolume(int volume)
{
    if (volume < 0 || volume > 100)
        return RODEDE_FAIL;
    std::lock_guard lock(m_mutex);
    m_volume = volume;
    return RODEDE_OK;
}

int Instance::volume()
{
    std::lock_guard lock(m_mutex);
    return m_volume;
}

int Instance::setMute(bool mute)
{
    std::lock_guard lock(m_mutex);
    m_mute = mute;
    return RODEDE_OK;
}

int Instance::mute()
{
    std::lock_guard lock(m_mutex);
    return m_mute ? 1 : 0;
}

int Instance::startTalk(const RODedeAudioFormat *format)
{
    if (m_kind != RODEDE_KIND_TALK)
        return RODEDE_FAIL;
    const bool alaw = format && format->formatCode == RODEDE_AUDIO_PCMA;
    {
        std::lock_guard lock(m_mutex);
        if (m_talk)
            return RODEDE_FAIL;
        m_soundOpen = true;
        m_talkFormat = alaw ? RODEDE_AUDIO_PCMA : RODEDE_AUDIO_PCMU;
    }
    auto talk = std::make_unique<TalkCapture>(
        alaw, [weak = weak_from_this()](const std::vector<uint8_t> &frame) {
            // Holds the instance while its callback runs: the callback may destroy it.
            const std::shared_ptr<Instance> self = weak.lock();
            if (!self)
                return;
            std::lock_guard cb(self->m_callbackMutex);
            RODedeTalkCaptureFun fun;
            void *user;
            {
                std::lock_guard lock(self->m_mutex);
                fun = self->m_talkFun;
                user = self->m_talkUser;
            }
            if (fun)
                fun(frame.data(), int32_t(frame.size()), user);
        });
    std::lock_guard lock(m_mutex);
    m_talk = std::move(talk);
    return RODEDE_OK;
}

int Instance::stopTalk()
{
    std::unique_ptr<TalkCapture> talk;
    {
        std::lock_guard lock(m_mutex);
        talk = std::move(m_talk);
    }
    return talk ? RODEDE_OK : RODEDE_FAIL;
}

int Instance::setTalkCallback(RODedeTalkCaptureFun fun, void *user)
{
    std::lock_guard lock(m_mutex);
    m_talkFun = fun;
    m_talkUser = user;
    return RODEDE_OK;
}

// ---- pictures ----

bool saveImage(AVFrame *frame, const std::string &path)
{
    SwsContext *sws = nullptr;
    QImage image = toImage(frame, &sws, 0, 0, 0, 0, 0, 0, false);
    sws_freeContext(sws);
    if (image.isNull())
        return false;
    const std::string ext = extensionOf(path);
    const char *format = (ext == "jpg" || ext == "jpeg") ? "JPG" : "PNG";
    return image.save(QString::fromStdString(path), format, format[0] == 'J' ? 90 : -1);
}

bool saveFirstPicture(MediaReader *reader, const std::string &path)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!reader || !codec)
        return false;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool saved = false;
    bool started = false;
    MediaPacket p;
    for (int n = 0; !saved && n < 500 && reader->next(&p);) {
        if (!p.isVideo() || p.data.empty() || (!started && !p.key))
            continue;
        started = true;
        ++n;
        if (av_new_packet(pkt, int(p.data.size())) < 0)
            break;
        std::memcpy(pkt->data, p.data.data(), p.data.size());
        if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0)
            saved = saveImage(frame, path);
        av_packet_unref(pkt);
    }
    if (!saved && avcodec_send_packet(ctx, nullptr) == 0 && avcodec_receive_frame(ctx, frame) == 0)
        saved = saveImage(frame, path);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return saved;
}

} // namespace rodede
