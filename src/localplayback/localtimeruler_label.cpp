/*
 * Keeps a span of the day in whole seconds, twelve divisions of m_step from m_start, and paints it
 * as ticks, tick labels, a red centre time and the hover time. Buttons, zooming, fitting and
 * dragging change m_start and then emit ZoomChangeSignal, so listeners learn the new step and
 * start. The TimelineMath functions convert between seconds and pixels, using the m_pixels per
 * division that each resize sets.
 */
#include "localplayback/localtimeruler_label.h"

#include "localplayback/timelinemath.h"

#include "core/logcategories.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

using namespace TimelineMath;

LocalTimeRuler_label::LocalTimeRuler_label(QWidget *parent) : QLabel(parent)
{
    // Without tracking, moves arrive only while a button is held, and the hover time would not
    // follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
}

QTime LocalTimeRuler_label::start() const
{
    return timeOf(m_start);
}

QTime LocalTimeRuler_label::centre() const
{
    return timeOf(m_centre);
}

QTime LocalTimeRuler_label::timeAt(int x) const
{
    // The qualified name is needed, as plain timeAt would find this method first.
    return timeOf(TimelineMath::timeAt(x, ScaleMargin, m_start, m_step, m_pixels));
}

int LocalTimeRuler_label::xOfTime(const QTime &time) const
{
    return TimelineMath::xOfTime(secondsOf(time), ScaleMargin, m_start, m_step, m_pixels);
}

void LocalTimeRuler_label::announce()
{
    emit ZoomChangeSignal(m_step, timeOf(m_start));
    update();
}

void LocalTimeRuler_label::fit(const QTime &dayStart, int step)
{
    m_step = step;
    m_start = secondsOf(dayStart);
    // Half of the twelve divisions: from 00:00 with a step of 7200 the centre is 43200, which is
    // 12:00.
    m_centre = m_start + 6 * m_step;
    announce();
}

void LocalTimeRuler_label::ZoomChange()
{
    m_step = stepOfLevel(m_level);
    // The zoom turns about m_centre, which is left as it is even when the start is held at 0.
    // Centre 43200 with step 3600 starts at 21600, 06:00; centre 10800 with step 7200 would start
    // at -32400 and gets 0.
    m_start = std::max(0, m_centre - 6 * m_step);
    announce();
}

void LocalTimeRuler_label::zoomout()
{
    m_level = std::min(m_level + 1, LevelCount - 1);
    ZoomChange();
}

void LocalTimeRuler_label::zoomin()
{
    m_level = std::max(m_level - 1, 0);
    ZoomChange();
}

void LocalTimeRuler_label::forward()
{
    m_start = moveStart(m_start, -1, m_step);
    m_centre = m_start + 6 * m_step;
    announce();
}

void LocalTimeRuler_label::back()
{
    m_start = moveStart(m_start, 1, m_step);
    m_centre = m_start + 6 * m_step;
    announce();
}

void LocalTimeRuler_label::mouseMoveRes(QTime hover)
{
    m_hover = hover;
    update();
}

void LocalTimeRuler_label::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Integer division: 965 usable pixels give 80 per division and leave 5 unused at the right.
    m_pixels = std::max(0, (width() - 2 * ScaleMargin) / Divisions);
    emit RulerWidthChange(m_pixels);
}

void LocalTimeRuler_label::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_lastPos = event->position().toPoint();
}

void LocalTimeRuler_label::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}

void LocalTimeRuler_label::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_pressed) {
        m_start = dragStart(m_start, pos.x() - m_lastPos.x(), m_step, m_pixels);
        m_centre = m_start + 6 * m_step;
        qCDebug(lcPlayback) << "time line scale starts at" << timeOf(m_start);
        emit ZoomChangeSignal(m_step, timeOf(m_start));
    }
    // Stored on every move, so a drag adds only the distance since the last event.
    m_lastPos = pos;
    // Outside the scale the last hover time stays.
    if (pos.x() >= ScaleMargin && pos.x() <= ScaleMargin + Divisions * m_pixels)
        m_hover = timeAt(pos.x());
    update();
}

QList<int> LocalTimeRuler_label::tickPositions() const
{
    QList<int> xs;
    // An offset of 1800 in a step of 7200 is a quarter division, 20 pixels at 80 each; integer
    // division would make it 0.
    const double x0 = ScaleMargin + double(firstTickOffset(m_start, m_step)) / m_step * m_pixels;
    for (int i = 0; i < tickCount(m_start, m_step); ++i)
        xs << int(x0 + i * m_pixels);
    return xs;
}

void LocalTimeRuler_label::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 174, 151), 1));
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    const int bottom = height() - 1;
    const int first = m_start + firstTickOffset(m_start, m_step);
    const QList<int> xs = tickPositions();
    for (int i = 0; i < xs.size(); ++i) {
        const int x = xs[i];
        painter.drawLine(x, bottom, x, bottom - 6);
        painter.drawText(QRect(x - 18, bottom - 18, 36, 9), Qt::AlignCenter,
                         timeOf(first + i * m_step).toString(QStringLiteral("hh:mm")));
    }
    painter.setPen(QColor(255, 0, 0));
    QFont big = font();
    big.setPixelSize(12);
    painter.setFont(big);
    painter.drawText(QRect(6 * m_pixels - 43, 0, 120, 12), Qt::AlignCenter,
                     timeOf(m_centre).toString(QStringLiteral("hh:mm:ss")));
    if (m_hover.isValid()) {
        painter.setFont(small);
        const int hx = xOfTime(m_hover);
        painter.drawText(QRect(hx - 30, bottom - 18, 60, 9), Qt::AlignCenter,
                         m_hover.toString(QStringLiteral("hh:mm:ss")));
    }
}
