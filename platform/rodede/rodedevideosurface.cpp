#include "rodede/rodedevideosurface.h"

#include "rodede/launchedthread.h"
#include "rodede/pictures.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace rodede {

// Pictures of many windows arrive on their players' threads, each at its
// own pace: one queued update per picture woke the GUI thread hundreds of
// times a second and had it repaint a window or two each time. Windows with
// something new are marked instead, and the GUI thread updates all of them
// once per display frame; it ticks only while pictures keep coming.
// A player's thread only sets its window's mark and, when the ticker rests,
// wakes it: the GUI thread never waits for a player's thread here.
class RepaintTicker : public QObject
{
public:
    // Made in the GUI thread (the first surface), freed with the application.
    static RepaintTicker *make()
    {
        RepaintTicker *t = s_ticker.load();
        if (!t && QCoreApplication::instance()) {
            t = new RepaintTicker(QCoreApplication::instance());
            s_ticker = t;
        }
        return t;
    }
    static RepaintTicker *get() { return s_ticker.load(); }

    // GUI thread: the surfaces looked at on every tick.
    void add(RODedeVideoSurface *surface) { m_surfaces.push_back(surface); }
    void remove(RODedeVideoSurface *surface) { std::erase(m_surfaces, surface); }

    // Any thread, after marking a window: starts the ticks when they rest.
    void wake()
    {
        if (m_ticking.exchange(true))
            return;
        QMetaObject::invokeMethod(this, [this] { startTicking(); }, Qt::QueuedConnection);
    }

    ~RepaintTicker() override { s_ticker = nullptr; }

private:
    static constexpr int kIdleTicks = 30; // half a second at 60 Hz

    explicit RepaintTicker(QObject *parent) : QObject(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal rate = screen && screen->refreshRate() >= 20 ? screen->refreshRate() : 60.0;
        m_timer.setInterval(std::max(4, int(1000.0 / rate)));
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void startTicking()
    {
        m_idle = 0;
        if (!m_timer.isActive())
            m_timer.start();
        tick(); // the first picture after a pause is shown at once
    }

    bool updateDue()
    {
        bool any = false;
        for (RODedeVideoSurface *surface : m_surfaces)
            any |= surface->updateIfDue();
        return any;
    }

    void tick()
    {
        if (updateDue()) {
            m_idle = 0;
            return;
        }
        if (++m_idle <= kIdleTicks)
            return;
        m_timer.stop();
        m_ticking = false;
        // A mark set after the look above found the ticks still running
        // and did not wake them.
        if (updateDue())
            wake();
    }

    static inline std::atomic<RepaintTicker *> s_ticker{nullptr};
    std::vector<RODedeVideoSurface *> m_surfaces; // GUI thread
    std::atomic<bool> m_ticking{false};
    int m_idle = 0; // GUI thread
    QTimer m_timer;
};

} // namespace rodede

RODedeVideoSurface::RODedeVideoSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (rodede::RepaintTicker *ticker = rodede::RepaintTicker::make())
        ticker->add(this);
}

RODedeVideoSurface::~RODedeVideoSurface()
{
    bind(nullptr);
    if (rodede::RepaintTicker *ticker = rodede::RepaintTicker::get())
        ticker->remove(this);
}

quint64 RODedeVideoSurface::replacedFrames() const
{
    return m_state ? m_state->replaced.load() : 0;
}

bool RODedeVideoSurface::updateIfDue()
{
    if (!m_state || !m_state->m_updateDue.exchange(false))
        return false;
    update();
    return true;
}

RODedeVideoSurface *RODedeVideoSurface::forWindow(QWidget *window)
{
    if (!window)
        return nullptr;
    if (auto *s = qobject_cast<RODedeVideoSurface *>(window))
        return s;
    for (QObject *child : window->children()) {
        auto *s = qobject_cast<RODedeVideoSurface *>(child);
        if (s && s->m_autoChild)
            return s;
    }
    auto *s = new RODedeVideoSurface(window);
    s->m_autoChild = true;
    // The window keeps its mouse handling (zoom rectangles, drags, menus).
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    s->setGeometry(window->rect());
    s->hide();
    window->installEventFilter(s);
    return s;
}

void RODedeVideoSurface::bind(const std::shared_ptr<rodede::RenderState> &state)
{
    if (m_state == state)
        return;
    m_drawn = QImage();
    if (m_state) {
        std::lock_guard lock(m_state->m_mutex);
        if (m_state->m_surface == this)
            m_state->m_surface = nullptr;
    }
    m_state = state;
    if (m_state) {
        std::lock_guard lock(m_state->m_mutex);
        m_state->m_surface = this;
        m_state->m_target.width = width();
        m_state->m_target.height = height();
        m_state->m_target.visible = isVisible();
    }
    if (m_autoChild) {
        setVisible(m_state != nullptr);
        if (m_state)
            raise();
    }
    update();
}

void RODedeVideoSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_state) {
        std::lock_guard lock(m_state->m_mutex);
        m_state->m_target.width = width();
        m_state->m_target.height = height();
    }
}

void RODedeVideoSurface::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    noteShown(true);
}

void RODedeVideoSurface::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    noteShown(false);
}

void RODedeVideoSurface::noteShown(bool shown)
{
    if (m_state) {
        std::lock_guard lock(m_state->m_mutex);
        m_state->m_target.visible = shown;
    }
}

bool RODedeVideoSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (m_autoChild && watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// The picture converted to colour straight into the pixels the painter
// paints on, where those are a plain RGB32 image at one pixel per pixel
// (the raster paint of a window's backing store); false where they are not
// (a grab into a pixmap, a scaled screen), for the caller to draw an image.
// Only the parts of the target that the paint may change are written.
bool RODedeVideoSurface::paintDirect(QPainter &p, const QRect &target,
                                     const rodede::WindowPicture &picture)
{
    QPaintEngine *engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    auto *pixels = static_cast<QImage *>(engine->paintDevice());
    const QTransform transform = p.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || pixels->devicePixelRatio() != 1.0 ||
        (pixels->format() != QImage::Format_RGB32 &&
         pixels->format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QRect onDevice = target.translated(qRound(transform.dx()), qRound(transform.dy()));
    QRegion parts = engine->systemClip();
    if (parts.isEmpty())
        parts = QRect(QPoint(0, 0), pixels->size());
    parts &= onDevice & QRect(QPoint(0, 0), pixels->size());
    for (const QRect &part : parts)
        picture.toRgb32(part.translated(-onDevice.topLeft()),
                        pixels->scanLine(part.top()) + ptrdiff_t(part.left()) * 4,
                        pixels->bytesPerLine());
    return true;
}

void RODedeVideoSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_state) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    rodede::RenderState &s = *m_state;
    rodede::WindowPicturePtr picture;
    int frameWidth = 0, frameHeight = 0;
    std::shared_ptr<const std::map<int, RODedeOsdMark>> osd;
    bool keepAspect = false;
    bool shownBefore = false;
    bool convertWaiting = false;
    {
        std::lock_guard lock(s.m_mutex);
        s.m_updateDue = false;
        shownBefore = !s.m_unpainted;
        picture = s.m_picture;
        if (picture)
            convertWaiting = s.painted();
        frameWidth = s.m_frameWidth;
        frameHeight = s.m_frameHeight;
        osd = s.m_osd;
        keepAspect = s.m_target.keepAspect;
    }
    if (convertWaiting)
        s.startConvertingWaiting();
    if (!picture)
        p.fillRect(rect(), Qt::black);
    if (picture) {
        QRect target = rect();
        if (keepAspect) {
            const QSize fitted = picture->size().scaled(size(), Qt::KeepAspectRatio);
            target = QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                           fitted);
            // Only the bars beside the picture: filling the whole window
            // first would write every pixel the picture covers twice.
            for (const QRect &bar : QRegion(rect()).subtracted(target))
                p.fillRect(bar, Qt::black);
        }
        if (target.size() != picture->size() || !paintDirect(p, target, *picture)) {
            // Kept between paints: a scaled screen takes this way for every
            // picture.
            if (m_drawn.size() != picture->size())
                m_drawn = QImage(picture->size(), QImage::Format_RGB32);
            if (!m_drawn.isNull()) {
                picture->toRgb32(QRect(QPoint(0, 0), picture->size()), m_drawn.bits(),
                                 m_drawn.bytesPerLine());
                p.drawImage(target, m_drawn);
            }
        }
        ++m_painted;
        m_repainted += shownBefore;
    }
    static const std::map<int, RODedeOsdMark> noOsd;
    for (const auto &[slot, mark] : osd ? *osd : noOsd) {
        Q_UNUSED(slot);
        QFont font(QString::fromUtf8(mark.fontFace, int(strnlen(mark.fontFace, 28))));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(std::max(6, mark.fontSize));
        p.setFont(font);
        p.setPen(QColor(mark.red, mark.green, mark.blue));
        const QRect box(QPoint(mark.left, mark.top), QPoint(mark.right, mark.bottom));
        p.drawText(box.isValid() ? box : QRect(mark.left, mark.top, width(), mark.fontSize * 2),
                   Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip,
                   QString::fromUtf8(mark.text, int(strnlen(mark.text, sizeof mark.text))));
    }
    std::lock_guard gate(s.m_drawGate);
    RODedeDrawFun fun = nullptr;
    void *user = nullptr;
    {
        std::lock_guard lock(s.m_mutex);
        if (!s.m_detached) {
            fun = s.m_drawFun;
            user = s.m_drawUser;
        }
    }
    if (fun) {
        p.save();
        s.m_drawingThread = std::this_thread::get_id();
        fun(&p, width(), height(), user, frameWidth, frameHeight);
        s.m_drawingThread = std::thread::id();
        p.restore();
    }
}

namespace rodede {

namespace {

// Pictures that waited for a paint are converted here, not in the GUI
// thread that asks for them. The GUI thread hands a conversion over without
// taking a lock: it pushes it on the stack of one of a few workers, each of
// which takes its whole stack at once, and wakes that worker only when its
// stack was empty. (A thread pool's lock, which its workers take as they
// fetch and finish their tasks, held the GUI thread whenever the scheduler
// had put the worker that held it aside.)
// The workers start with the first conversion and end when the last
// window's state goes, and with them the memory the allocator kept for
// their threads; the next window's first conversion starts them again. A
// conversion is handed over by a window's state, so none can be on its way
// to workers that were told to end. Their threads are started by the
// library's launcher (LaunchedThread): started by the painting GUI thread,
// they had it wait for the address-space lock behind a storm's decoders
// (150 ms at a storm's first popups). A conversion handed over before its
// worker's thread runs waits on the worker's stack.
class Converters
{
public:
    static Converters &instance()
    {
        static Converters converters;
        return converters;
    }

    Converters(const Converters &) = delete;
    Converters &operator=(const Converters &) = delete;

    // A window's state, while it lives.
    static void hold()
    {
        if (s_gone)
            return;
        Converters &self = instance();
        std::lock_guard lock(self.m_mutex);
        ++self.m_holders;
    }

    static void release()
    {
        if (s_gone)
            return;
        Converters &self = instance();
        std::lock_guard lock(self.m_mutex);
        if (--self.m_holders > 0 || !self.m_running)
            return;
        self.m_crew.store(nullptr, std::memory_order_relaxed);
        for (const auto &worker : *self.m_running) {
            push(*worker, new Node{{}, nullptr});
            if (worker->abandoned.load())
                drain(*worker);
        }
        self.m_ending.push_back(std::move(self.m_running));
        self.joinEnded();
    }

    // By a holder.
    void hand(std::function<void()> task)
    {
        Crew *crew = m_crew.load(std::memory_order_acquire);
        if (!crew)
            crew = start();
        Worker &worker =
            *(*crew)[m_next.fetch_add(1, std::memory_order_relaxed) % crew->size()];
        push(worker, new Node{std::move(task), nullptr});
        // A worker whose thread could not be had: its conversions are done
        // here (the one just handed over, unless the launcher's drain took it).
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (worker.abandoned.load())
            drain(worker);
    }

    // Workers running now.
    static int running()
    {
        Converters &self = instance();
        std::lock_guard lock(self.m_mutex);
        return self.m_running ? int(self.m_running->size()) : 0;
    }

private:
    struct Node
    {
        std::function<void()> task; // empty: the worker ends
        Node *next;
    };
    struct Worker
    {
        std::atomic<Node *> stack{nullptr};
        std::atomic<bool> ended{false};
        std::atomic<bool> abandoned{false}; // its thread never ran
        LaunchedThread thread;
    };
    // A worker's body for the launcher; destroyed without having run (no
    // thread to be had, or joined before it started), it gives its worker up.
    struct Body
    {
        explicit Body(Worker *w) : worker(w) {}
        Body(Body &&other) noexcept : worker(std::exchange(other.worker, nullptr)) {}
        Body &operator=(Body &&) = delete;
        ~Body()
        {
            if (worker)
                abandon(*worker);
        }
        void operator()() { run(*std::exchange(worker, nullptr)); }
        Worker *worker;
    };
    using Crew = std::vector<std::unique_ptr<Worker>>;

    Converters() = default;

    ~Converters()
    {
        std::vector<std::unique_ptr<Crew>> ending;
        {
            std::lock_guard lock(m_mutex);
            s_gone = true;
            if (m_running) {
                for (const auto &worker : *m_running)
                    push(*worker, new Node{{}, nullptr});
                m_ending.push_back(std::move(m_running));
            }
            ending.swap(m_ending);
        }
        // Not under the lock: a window's state a last task lets go of
        // looks at it.
        for (const auto &crew : ending)
            for (const auto &worker : *crew)
                worker->thread.join();
    }

    Crew *start()
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return m_running.get();
        auto crew = std::make_unique<Crew>();
        const int count = std::max(2, QThread::idealThreadCount());
        for (int i = 0; i < count; ++i) {
            auto worker = std::make_unique<Worker>();
            worker->thread = LaunchedThread(Body(worker.get()));
            crew->push_back(std::move(worker));
        }
        m_running = std::move(crew);
        m_crew.store(m_running.get(), std::memory_order_release);
        return m_running.get();
    }

    // Under m_mutex: the workers of ended crews that have all returned.
    void joinEnded()
    {
        std::erase_if(m_ending, [](const std::unique_ptr<Crew> &crew) {
            for (const auto &worker : *crew)
                if (!worker->ended.load(std::memory_order_acquire))
                    return false;
            for (const auto &worker : *crew)
                worker->thread.join();
            return true;
        });
    }

    static void push(Worker &worker, Node *node)
    {
        Node *top = worker.stack.load(std::memory_order_relaxed);
        do {
            node->next = top;
        } while (!worker.stack.compare_exchange_weak(top, node, std::memory_order_release,
                                                     std::memory_order_relaxed));
        if (!top)
            worker.stack.notify_one();
    }

    // Runs the tasks on the worker's stack in the order handed over (the
    // stack holds the newest first), or drops them; whether an end was
    // among them.
    static bool runTaken(Worker &worker, bool drop = false)
    {
        Node *taken = worker.stack.exchange(nullptr);
        Node *ordered = nullptr;
        while (taken) {
            Node *next = taken->next;
            taken->next = ordered;
            ordered = taken;
            taken = next;
        }
        bool end = false;
        while (ordered) {
            std::unique_ptr<Node> node(ordered);
            ordered = node->next;
            if (!node->task)
                end = true;
            else if (!drop)
                node->task();
        }
        return end;
    }

    // The worker's conversions, done by the calling thread (dropped when
    // the process ends).
    static void drain(Worker &worker) { runTaken(worker, s_gone); }

    static void abandon(Worker &worker)
    {
        worker.abandoned.store(true);
        drain(worker);
        worker.ended.store(true, std::memory_order_release);
    }

    static void run(Worker &worker)
    {
        pthread_setname_np(pthread_self(), "rodede-convert");
        for (;;) {
            worker.stack.wait(nullptr, std::memory_order_acquire);
            if (runTaken(worker)) {
                worker.ended.store(true, std::memory_order_release);
                return;
            }
        }
    }

    static inline std::atomic<bool> s_gone{false};
    std::mutex m_mutex;
    int m_holders = 0;               // under m_mutex
    std::unique_ptr<Crew> m_running; // under m_mutex
    std::atomic<Crew *> m_crew{nullptr};
    // Crews told to end whose threads are not joined yet; under m_mutex.
    std::vector<std::unique_ptr<Crew>> m_ending;
    std::atomic<unsigned> m_next{0};
};

} // namespace

RenderState::RenderState()
{
    Converters::hold();
}

int RenderState::convertersRunning()
{
    return Converters::running();
}

RenderState::~RenderState()
{
    Converters::release();
    for (AVFrame *frame : m_waiting.takeAll())
        av_frame_free(&frame);
    AVFrame *holder = m_freeHolder.exchange(nullptr);
    av_frame_free(&holder);
    sws_freeContext(m_sws);
}

AVFrame *RenderState::takeFrameHolder()
{
    AVFrame *holder = m_freeHolder.exchange(nullptr);
    return holder ? holder : av_frame_alloc();
}

void RenderState::recycle(AVFrame *frame)
{
    if (!frame)
        return;
    av_frame_unref(frame);
    frame = m_freeHolder.exchange(frame);
    av_frame_free(&frame);
}

bool RenderState::offer(const AVFrame *frame)
{
    ++offered;
    if (m_bands.active()) {
        // A picture the decoder concealed parts of had those parts
        // rewritten after their rows were converted: converted again.
        const bool whole = m_bands.isFrame(frame) && frame->decode_error_flags == 0 &&
                           !(frame->flags & AV_FRAME_FLAG_CORRUPT);
        bool same = false;
        if (whole) {
            std::lock_guard lock(m_mutex);
            same = m_target == m_bandTarget;
        }
        if (same) {
            publish(m_bands.finish(), frame);
            return true;
        }
        dropBands();
    }
    bool now = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_detached)
            return false;
        if (!m_unpainted && !m_converting)
            now = m_converting = true;
    }
    if (!now) {
        // Converting it now would be wasted if another picture comes
        // before the window paints: a reference to it waits. The reference
        // is made, and the one it replaces dropped, outside the lock.
        AVFrame *held = takeFrameHolder();
        if (!held || av_frame_ref(held, frame) < 0) {
            recycle(held);
            return false;
        }
        ShedFrames shed{};
        {
            std::lock_guard lock(m_mutex);
            if (!m_detached) {
                if (m_unpainted || m_converting) {
                    // A hidden window paints nothing: only the newest
                    // picture waits, for the paint that shows it again.
                    shedWaiting(m_target.visible ? WaitingFrames::kRoom - 1 : 0, &shed);
                    m_waiting.push(std::exchange(held, nullptr));
                } else { // the window painted meanwhile and nothing converts
                    now = m_converting = true;
                }
            }
        }
        recycle(held);
        for (AVFrame *dropped : shed)
            recycle(dropped);
        if (!now)
            return false;
    }
    convert(frame);
    return true;
}

void RenderState::convert(const AVFrame *frame)
{
    Target t;
    WindowPicturePtr spare; // the picture replaced last time, to draw into again
    {
        std::lock_guard lock(m_mutex);
        t = m_target;
        spare = std::move(m_spare);
    }
    WindowPicturePtr picture;
    if (t.width > 0 && t.height > 0)
        picture = toWindowPicture(frame, &m_sws, t.cutLeft, t.cutRight, t.cutTop, t.cutBottom,
                                  t.width, t.height, t.keepAspect, std::move(spare));
    publish(std::move(picture), frame);
}

void RenderState::publish(WindowPicturePtr picture, const AVFrame *frame)
{
    WindowPicturePtr unused; // freed after the lock is let go
    ShedFrames shed{};
    bool shown = false;
    {
        std::lock_guard lock(m_mutex);
        m_converting = false;
        if (!picture || m_detached) {
            // Nothing to show (a window of no size, or one let go): the
            // pictures behind this one would wait for a paint that takes
            // nothing.
            shedWaiting(0, &shed);
            unused = std::move(picture);
        } else {
            replaced += m_unpainted;
            unused = std::move(m_spare);
            m_spare = std::move(m_picture);
            m_picture = std::move(picture);
            m_frameWidth = frame->width;
            m_frameHeight = frame->height;
            m_unpainted = true;
            shown = true;
        }
    }
    for (AVFrame *dropped : shed)
        recycle(dropped);
    if (!shown)
        return;
    ++presented;
    requestUpdate();
}

void RenderState::shedWaiting(int keep, ShedFrames *out)
{
    size_t n = 0;
    while (m_waiting.size() > keep) {
        (*out)[n++] = m_waiting.pop();
        ++replaced;
    }
}

void RenderState::band(const AVFrame *frame, int rows, bool first)
{
    if (first) {
        dropBands();
        Target t;
        WindowPicturePtr spare;
        {
            std::lock_guard lock(m_mutex);
            if (m_detached || m_unpainted || m_converting || !m_waiting.empty() ||
                m_target.width <= 0 || m_target.height <= 0)
                return;
            m_converting = true;
            t = m_target;
            spare = std::move(m_spare);
        }
        if (!m_bands.start(frame, t.cutLeft, t.cutRight, t.cutTop, t.cutBottom, t.width, t.height,
                           t.keepAspect, std::move(spare))) {
            std::lock_guard lock(m_mutex);
            m_converting = false;
            return;
        }
        m_bandTarget = t;
    } else if (!m_bands.isFrame(frame)) {
        return;
    }
    m_bands.advance(rows);
}

void RenderState::dropBands()
{
    if (!m_bands.active())
        return;
    WindowPicturePtr picture = m_bands.drop();
    std::lock_guard lock(m_mutex);
    m_converting = false;
    if (!m_spare)
        m_spare = std::move(picture);
}

void RenderState::convertWaiting()
{
    AVFrame *frame = nullptr;
    {
        std::lock_guard lock(m_mutex);
        frame = m_waiting.pop();
        if (!frame) {
            m_converting = false;
            return;
        }
    }
    convert(frame);
    recycle(frame);
}

bool RenderState::painted()
{
    m_unpainted = false;
    if (m_waiting.empty() || m_converting || m_detached)
        return false;
    m_converting = true;
    return true;
}

void RenderState::startConvertingWaiting()
{
    Converters::instance().hand([self = shared_from_this()] { self->convertWaiting(); });
}

bool RenderState::hasPicture()
{
    std::lock_guard lock(m_mutex);
    return m_picture != nullptr;
}

void RenderState::requestUpdate()
{
    // At most one wake-up per paint; the ticker finds the window through
    // its surface, so nothing here has to keep the surface alive.
    if (m_detached || m_updateDue.exchange(true))
        return;
    if (RepaintTicker *ticker = RepaintTicker::get())
        ticker->wake();
}

void RenderState::setDrawFun(RODedeDrawFun fun, void *user)
{
    {
        std::lock_guard lock(m_mutex);
        m_drawFun = fun;
        m_drawUser = user;
    }
    requestUpdate();
}

void RenderState::setOsd(int slot, const RODedeOsdMark *mark)
{
    // The texts are copied and changed outside the state's lock. Writers
    // take turns on a lock of their own, so the texts they copy are the
    // ones in force; the paint only reads them.
    std::lock_guard writers(m_osdWriters);
    auto texts = m_osd ? std::make_shared<std::map<int, RODedeOsdMark>>(*m_osd)
                       : std::make_shared<std::map<int, RODedeOsdMark>>();
    if (mark)
        (*texts)[slot] = *mark;
    else
        texts->erase(slot);
    std::shared_ptr<const std::map<int, RODedeOsdMark>> replaced; // freed after the lock
    {
        std::lock_guard lock(m_mutex);
        replaced = std::exchange(m_osd, std::move(texts));
    }
    requestUpdate();
}

void RenderState::setCuts(int left, int right, int top, int bottom)
{
    std::lock_guard lock(m_mutex);
    m_target.cutLeft = left;
    m_target.cutRight = right;
    m_target.cutTop = top;
    m_target.cutBottom = bottom;
}

void RenderState::setKeepAspect(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_target.keepAspect = keep;
}

void RenderState::clear()
{
    WindowPicturePtr picture;
    ShedFrames waiting{};
    {
        std::lock_guard lock(m_mutex);
        picture = std::move(m_picture);
        m_unpainted = false;
        waiting = m_waiting.takeAll();
    }
    for (AVFrame *frame : waiting)
        recycle(frame);
    requestUpdate();
}

RenderState::Target RenderState::target()
{
    std::lock_guard lock(m_mutex);
    return m_target;
}

void RenderState::detach()
{
    if (m_drawingThread.load() == std::this_thread::get_id()) {
        detachFromDrawCallback();
        return;
    }
    ShedFrames waiting{}; // dropped after the locks are let go
    std::lock_guard gate(m_drawGate);
    RODedeVideoSurface *surface = nullptr;
    bool direct = false;
    {
        std::lock_guard lock(m_mutex);
        m_detached = true;
        m_drawFun = nullptr;
        m_drawUser = nullptr;
        waiting = m_waiting.takeAll();
        surface = m_surface;
        direct = surface && surface->thread() == QThread::currentThread();
        if (surface && !direct) {
            // Posted under the lock: the surface cannot be deleted meanwhile.
            QMetaObject::invokeMethod(
                surface,
                [surface, self = this] {
                    if (surface->boundState().get() == self)
                        surface->bind(nullptr);
                },
                Qt::QueuedConnection);
        }
    }
    if (direct && surface->boundState().get() == this)
        surface->bind(nullptr);
    for (AVFrame *&frame : waiting)
        av_frame_free(&frame);
}

void RenderState::detachFromDrawCallback()
{
    // The gate is ours already, and the paint that called us still uses
    // this state through the surface: unbinding now could free it under
    // that paint, so the surface lets go once the paint has returned.
    std::lock_guard lock(m_mutex);
    m_detached = true;
    m_drawFun = nullptr;
    m_drawUser = nullptr;
    for (AVFrame *frame : m_waiting.takeAll())
        av_frame_free(&frame);
    if (RODedeVideoSurface *surface = m_surface) {
        QMetaObject::invokeMethod(
            surface,
            [surface, self = this] {
                if (surface->boundState().get() == self)
                    surface->bind(nullptr);
            },
            Qt::QueuedConnection);
    }
}

} // namespace rodede
