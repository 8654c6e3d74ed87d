/*
 * Draws one row of the time line and turns mouse actions on it into seek signals. The start, the
 * step and the pixel width set from outside define the mapping between x and time that painting,
 * hovering and seeking share. A seek only emits SendChangePos; the play pointer moves when
 * setPointerTime is called. setPixels has to run before the row can react, because it sets the
 * rectangle that spans and clicks are checked against.
 */
#include "localplayback/localrectimelabel.h"

#include "localplayback/timelinemath.h"
#include "localrecord/lutreemodel.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

using namespace TimelineMath;

namespace {
constexpr int RowHeight = 25;
} // namespace

LocalRecTimeLabel::LocalRecTimeLabel(int windowNumber, QWidget *parent)
    : QLabel(parent), m_window(windowNumber), m_pressX(RowMargin), m_pointerX(RowMargin)
{
    setObjectName(QStringLiteral("ProgressBarLable"));
    // Without tracking, Qt sends moves only while a button is held, and there would be no hover
    // time.
    setMouseTracking(true);
}

const QList<LocalPlayFileItem> *LocalRecTimeLabel::files() const
{
    // Null while the row is unbound, so callers must test the result.
    return m_bound ? LUTreeModel::instance()->filesOfWindow(m_window) : nullptr;
}

void LocalRecTimeLabel::setBound(bool bound)
{
    m_bound = bound;
    update();
}

int LocalRecTimeLabel::fileCount() const
{
    const QList<LocalPlayFileItem> *list = files();
    return list ? int(list->size()) : 0;
}

QTime LocalRecTimeLabel::timeAt(int x) const
{
    return timeOf(TimelineMath::timeAt(x, RowMargin, m_start, m_step, m_pixels));
}

int LocalRecTimeLabel::xOfTime(const QTime &time) const
{
    return TimelineMath::xOfTime(secondsOf(time), RowMargin, m_start, m_step, m_pixels);
}

void LocalRecTimeLabel::setScale(int step, const QTime &start)
{
    m_step = step;
    m_start = secondsOf(start);
    // The pointer is kept as a time, so its x is worked out again once the new step and start are
    // set. Until a time has been set there is nothing to move.
    if (m_pointerTime.isValid())
        m_pointerX = xOfTime(m_pointerTime);
    update();
}

void LocalRecTimeLabel::setStart(const QTime &start)
{
    m_start = secondsOf(start);
    update();
}

void LocalRecTimeLabel::setPixels(int pixels)
{
    m_pixels = pixels;
    // A QRect made from two points includes both. With 10 pixels per division it spans 10 *
    // Divisions + 1 columns, and the rows 0 to 24.
    m_rect = QRect(QPoint(RowMargin, 0), QPoint(RowMargin + Divisions * pixels, RowHeight - 1));
    if (m_pointerTime.isValid())
        m_pointerX = xOfTime(m_pointerTime);
    update();
}

void LocalRecTimeLabel::setPlaying(bool playing, bool synchronous)
{
    m_playing = playing;
    m_synchronous = synchronous;
    // Starting and stopping both put the pointer back to the left edge, and its time is set to
    // match, so that a later change of scale keeps the two together.
    m_pressX = m_pointerX = RowMargin;
    m_pointerTime = timeAt(RowMargin);
    update();
}

void LocalRecTimeLabel::setPointerTime(const QTime &time)
{
    m_pointerTime = time;
    m_pointerX = xOfTime(time);
    update();
}

void LocalRecTimeLabel::setPressLine(int x, bool shown)
{
    m_pressX = x;
    m_pressLine = shown;
    update();
}

void LocalRecTimeLabel::clearFlags()
{
    // Scale and pointer time are kept; only the states are reset.
    m_bound = false;
    m_playing = m_synchronous = m_pressed = m_pressLine = false;
    update();
}

QList<QPair<int, int>> LocalRecTimeLabel::spanRects() const
{
    QList<QPair<int, int>> spans;
    const QList<LocalPlayFileItem> *list = files();
    if (!list)
        return spans;
    for (const LocalPlayFileItem &file : *list) {
        const int x1 = TimelineMath::xOfTime(secondsOf(file.startTime.time()), RowMargin, m_start,
                                             m_step, m_pixels);
        // x2 is the first column after the span, hence the x2 - 1 below.
        const int x2 = TimelineMath::xOfTime(spanEnd(file.startTime, file.endTime), RowMargin,
                                             m_start, m_step, m_pixels);
        if (x2 < x1)
            continue;
        QRect r = QRect(QPoint(x1, 1), QPoint(x2 - 1, RowHeight - 2)).intersected(m_rect);
        // An empty intersection alone is no reason to skip: a file too short for one pixel gives
        // an empty rectangle too. Only a span wholly outside the area is dropped.
        if (r.isEmpty() && (x1 > m_rect.right() || x2 - 1 < m_rect.left()))
            continue;
        int left = std::max(x1, m_rect.left());
        int right = std::min(x2 - 1, m_rect.right());
        // Keeps short files visible. With x1 = x2 = 100 the right end would be 99, and the span
        // becomes 100 to 101.
        if (left >= right)
            right = left + 1;
        spans.append({left, right});
    }
    return spans;
}

bool LocalRecTimeLabel::inside(const QPoint &p) const
{
    // Until setPixels is called the rectangle is null, with its right edge left of its left edge,
    // so no point is inside.
    return p.x() >= m_rect.left() && p.x() <= m_rect.right() && p.y() >= m_rect.top() &&
           p.y() <= m_rect.bottom();
}

void LocalRecTimeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool lightRuler = Settings::instance()->editionFlag(EditionFlag::PlainTimeline);
    // The white pointer needs the dark ground the scale has.
    if (!lightRuler)
        painter.fillRect(rect(), Qt::black);
    QLinearGradient green(0, 1, 0, RowHeight - 2);
    green.setColorAt(0, QColor(0, 255, 0));
    green.setColorAt(1, Qt::black);
    for (const auto &[left, right] : spanRects())
        painter.fillRect(QRect(QPoint(left, 1), QPoint(right, RowHeight - 2)), green);
    // The spans are drawn in any case, the pointer and the press line only during playback.
    if (!m_playing)
        return;
    auto line = [&](int x, int top, int bottom) {
        if (x < m_rect.left() || x > m_rect.right())
            return;
        painter.drawLine(x, top, x, bottom);
        // The two short strokes form an arrow tip at the top, which synchronous rows leave out.
        if (!m_synchronous) {
            painter.drawLine(x - 3, 3, x, 0);
            painter.drawLine(x + 3, 3, x, 0);
        }
    };
    painter.setPen(lightRuler ? Qt::black : Qt::white);
    line(m_pointerX, -1, RowHeight);
    // Drawn last, so the red line covers the pointer where they meet.
    if (m_pressLine) {
        painter.setPen(Qt::red);
        line(m_pressX, 0, RowHeight - 1);
    }
}

void LocalRecTimeLabel::mousePressEvent(QMouseEvent *event)
{
    // A plain press only reports itself. m_pressed is set by a double click, so a single click
    // does not seek.
    if (inside(event->position().toPoint()))
        emit progressBarPress();
    update();
}

void LocalRecTimeLabel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (inside(p)) {
        m_hover = timeAt(p.x());
        emit mouseMove(m_hover);
    }
    // Follows the mouse outside the area too; the line is simply not painted there.
    m_pressX = p.x();
    if (m_pressed && m_synchronous)
        emit showSynMouseSignal(p.x(), m_pressLine);
    update();
}

void LocalRecTimeLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (!inside(p))
        return;
    // Seeks at once and also starts a drag: the release that follows seeks again, to the place
    // where the button is let go.
    m_pressed = m_pressLine = true;
    m_pressX = p.x();
    emit SendChangePos(timeAt(p.x()), m_window);
}

void LocalRecTimeLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (m_pressed && inside(p)) {
        const QTime t = timeAt(p.x());
        qCDebug(lcPlayback) << "time line seek to" << t;
        emit SendChangePos(t, m_window);
    }
    // Sent even when the release is outside the area, so the shared press line is hidden either
    // way.
    if (m_synchronous)
        emit showSynMouseSignal(p.x(), false);
    m_pressed = m_pressLine = false;
    update();
}

widget_Localplayback_ProgressBar::widget_Localplayback_ProgressBar(int windowNumber,
                                                                   QWidget *parent)
    : QFrame(parent), m_label(new QLabel(this)), m_area(new LocalRecTimeLabel(windowNumber, this))
{
    setObjectName(QStringLiteral("progressBar"));
    setFixedHeight(RowHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_label->setFixedWidth(80);
    // Windows count from 0 but are shown from 1 with two digits: window 0 reads "01".
    m_label->setText(QStringLiteral("%1%2").arg(languageText(1143)).arg(windowNumber + 1, 2, 10,
                                                                          QLatin1Char('0')));
    layout->addWidget(m_label);
    layout->addWidget(m_area, 1);
    setSelected(false);
}

void widget_Localplayback_ProgressBar::setSelected(bool selected)
{
    m_selected = selected;
    // The selector uses the object name set in the constructor, because a plain QFrame rule would
    // also put a border on the labels inside, which are QFrames themselves. Both borders are 1px
    // wide, so selecting a row does not shift its content.
    setStyleSheet(selected ? QStringLiteral("QFrame#progressBar {border: 1px solid rgba(255,255, 0, 150);}")
                           : QStringLiteral("QFrame#progressBar {border: 1px solid rgb(0,0,0);}"));
}
