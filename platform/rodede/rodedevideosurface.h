#pragma once

#include "rodede/pictures.h"
#include "rodede/rodede.h"

#include <QImage>
#include <QWidget>

class QPainter;

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

struct AVFrame;
struct SwsContext;

namespace rodede {

class RenderState;
class RepaintTicker;

} // namespace rodede

// A video window of the player: paints the latest picture of the instance
// bound to it, then the on-screen texts and the draw callback, in the GUI
// thread. Pictures arrive from the player's threads through RenderState.
class RODedeVideoSurface : public QWidget
{
    Q_OBJECT
public:
    explicit RODedeVideoSurface(QWidget *parent = nullptr);
    ~RODedeVideoSurface() override;

    // The surface that shows video in `window`: the window itself when it is
    // a surface, else a child surface that covers it (made on first use).
    static RODedeVideoSurface *forWindow(QWidget *window);

    // Binds the picture source (GUI thread); null unbinds and shows black.
    void bind(const std::shared_ptr<rodede::RenderState> &state);
    std::shared_ptr<rodede::RenderState> boundState() const { return m_state; }
    // Pictures painted since construction (for tests and benchmarks).
    quint64 paintedFrames() const { return m_painted; }
    // Of those, paints of a picture shown before (an exposed or overdrawn
    // part, a text or callback that changed).
    quint64 repaintedFrames() const { return m_repainted; }
    // Pictures of the bound player that a newer one replaced before they
    // were painted.
    quint64 replacedFrames() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class rodede::RepaintTicker;
    void noteShown(bool shown);
    bool paintDirect(QPainter &p, const QRect &target, const rodede::WindowPicture &picture);
    // The ticker's turn: schedules a paint when the bound state asked for
    // one since the last paint; true when it did.
    bool updateIfDue();

    std::shared_ptr<rodede::RenderState> m_state;
    QImage m_drawn; // the picture in colour, where the paint draws an image
    bool m_autoChild = false;
    quint64 m_painted = 0;
    quint64 m_repainted = 0;
};

namespace rodede {

// Frames that wait for their window's paint, oldest first. The room is
// fixed, so taking or putting one under the state's lock allocates nothing.
class WaitingFrames
{
public:
    // A decoder that was held back (or a paint pass that was) hands over
    // the pictures it owes in a burst: the window paints them in turn, one
    // per display frame, as long as no more than this many wait.
    static constexpr int kRoom = 3;

    bool empty() const { return m_count == 0; }
    int size() const { return m_count; }
    // The caller makes room first.
    void push(AVFrame *frame)
    {
        m_frames[size_t((m_first + m_count) % kRoom)] = frame;
        ++m_count;
    }
    AVFrame *pop()
    {
        if (m_count == 0)
            return nullptr;
        AVFrame *frame = std::exchange(m_frames[size_t(m_first)], nullptr);
        m_first = (m_first + 1) % kRoom;
        --m_count;
        return frame;
    }
    // Every waiting frame, oldest first, the rest of the array null: for
    // the caller to free once the lock is let go.
    std::array<AVFrame *, kRoom> takeAll()
    {
        std::array<AVFrame *, kRoom> frames{};
        for (AVFrame *&frame : frames)
            frame = pop();
        return frames;
    }

private:
    std::array<AVFrame *, kRoom> m_frames{};
    int m_first = 0;
    int m_count = 0;
};

// What the player shares with the surface that shows it.
// A decoded picture is scaled to the window's size once, off the GUI
// thread, and only if it will be painted (the paint converts it to colour
// as it writes it into the window): while the window has not painted the
// last picture, newer ones wait unconverted, and the paint that takes the
// last picture has the oldest waiting one converted on the conversion pool,
// so a shown window paints every picture, in turn, after a burst. A hidden
// window (another page of the grid) keeps only the newest waiting picture,
// and a shown window whose waiting room is full lets its oldest go: those
// are counted as replaced. At most one conversion of a window runs at a
// time, so the pictures reach it in their order.
// The GUI thread takes the lock of this state to read the finished picture,
// so no thread allocates, frees or calls out while it holds it: with many
// streams on few cores, any of that could keep the paint waiting for a
// decoder the scheduler put aside.
class RenderState : public std::enable_shared_from_this<RenderState>
{
public:
    RenderState();
    ~RenderState();
    // The threads that convert pictures for windows, running now: they run
    // while any window's state lives, from its first conversion on.
    static int convertersRunning();
    // Player side (any thread): hands a decoded picture over (a reference of
    // its own is taken). True when it was converted at once.
    bool offer(const AVFrame *frame);
    // Player side, the decoding thread: the top `rows` rows of the frame
    // being decoded are final. The first rows of a frame start its
    // conversion when the window could take a picture now; offer() of that
    // frame finishes it. A frame whose conversion will not be finished
    // (another frame came first, the window changed) is dropped.
    void band(const AVFrame *frame, int rows, bool first);
    void dropBands();
    bool hasPicture();
    void requestUpdate();
    void setDrawFun(RODedeDrawFun fun, void *user);
    void setOsd(int slot, const RODedeOsdMark *mark);
    void setCuts(int left, int right, int top, int bottom);
    void setKeepAspect(bool keep);
    void clear();
    // Ends the binding; waits for a draw callback that is running. Called
    // from inside that callback (the player stopped or destroyed from a
    // draw callback, or a slot its paint reaches) it cannot wait for
    // itself: the callback ends at once and the surface lets go afterwards.
    void detach();

    // Where and how large the next picture should be: the target size, the
    // part of the frame to show (cuts) and the aspect ratio rule.
    struct Target
    {
        int width = 0, height = 0;
        int cutLeft = 0, cutRight = 0, cutTop = 0, cutBottom = 0;
        bool keepAspect = false;
        bool visible = false;
        bool operator==(const Target &) const = default;
    };
    Target target();

    std::atomic<quint64> presented{0}; // pictures converted for the window
    // Pictures handed over, shown or not: a window that is not painted
    // (another page of the grid) converts nothing, but its stream lives.
    std::atomic<quint64> offered{0};
    // Pictures a newer one replaced before the window painted them.
    std::atomic<quint64> replaced{0};

private:
    friend class ::RODedeVideoSurface;
    void detachFromDrawCallback();
    // Called by the one conversion in progress (m_converting is set).
    void convert(const AVFrame *frame);
    // Ends a conversion (m_converting) with its picture.
    void publish(WindowPicturePtr picture, const AVFrame *frame);
    void convertWaiting();
    // Under m_mutex: lets the oldest waiting pictures go, counted as
    // replaced, until at most `keep` wait; they are put in `out` for the
    // caller to drop once the lock is let go.
    using ShedFrames = std::array<AVFrame *, WaitingFrames::kRoom>;
    void shedWaiting(int keep, ShedFrames *out);
    // The surface took the picture (GUI thread, under m_mutex); true when
    // the waiting picture is to be converted now (the caller starts that,
    // after letting the lock go).
    bool painted();
    void startConvertingWaiting();
    // A frame holder for the waiting picture: the one given back last, else
    // a new one. recycle() drops the frame's references and keeps the holder.
    AVFrame *takeFrameHolder();
    void recycle(AVFrame *frame);
    std::mutex m_mutex;
    RODedeVideoSurface *m_surface = nullptr;
    std::atomic<bool> m_detached{false};
    // A paint was asked for since the last one: read by the ticker, set by
    // any thread without a lock.
    std::atomic<bool> m_updateDue{false};
    std::atomic<AVFrame *> m_freeHolder{nullptr};
    WindowPicturePtr m_picture;
    WindowPicturePtr m_spare;
    bool m_unpainted = false;     // m_picture has not been painted yet
    bool m_converting = false;    // a thread converts; only it uses m_sws
    WaitingFrames m_waiting; // pictures not converted yet, oldest first
    SwsContext *m_sws = nullptr;
    int m_frameWidth = 0, m_frameHeight = 0;
    RODedeDrawFun m_drawFun = nullptr;
    void *m_drawUser = nullptr;
    // Replaced whole on a change, so a paint takes it without a copy.
    std::shared_ptr<const std::map<int, RODedeOsdMark>> m_osd;
    std::mutex m_osdWriters; // setOsd callers, one at a time
    Target m_target;
    // The conversion in bands: the decoding thread's alone; while it is
    // active, m_converting is set for it.
    BandConverter m_bands;
    Target m_bandTarget;
    std::mutex m_drawGate;                          // held while the draw callback runs
    std::atomic<std::thread::id> m_drawingThread{}; // the thread inside it
};

} // namespace rodede
