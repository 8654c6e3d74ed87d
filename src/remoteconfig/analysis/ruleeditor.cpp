/*
 * Draws the marks the rule editors share (number label, selection tick, direction arrow) with the
 * caller's painter, and packs points and rectangles into a preview overlay's key. The drawing
 * helpers do not restore the painter, so their last pen, brush and font stay set for whatever is
 * drawn next.
 */
#include "ruleeditor.h"

#include "rulegeometry.h"

#include "remoteconfig/framework/previewoverlay.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace RuleEditing {

QFont ruleFont(int points)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    return font;
}

void drawTextAt(QPainter &painter, QPoint origin, const QString &text)
{
    // The rectangle only anchors the text: with TextDontClip a longer text runs past 200 by 100
    // instead of being cut.
    painter.drawText(QRect(origin, QSize(200, 100)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     text);
}

void drawLabel(QPainter &painter, QPoint box, QPoint circle, QPoint disc, QPoint text, int number,
               const QFont &font)
{
    painter.setPen(QPen(QColor::fromRgba(Red), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(box, QSize(17, 17)));
    painter.drawEllipse(QRect(circle, QSize(16, 16)));
    // The filled disc must come before the number, which it would otherwise cover.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(White));
    painter.drawEllipse(QRect(disc, QSize(15, 15)));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor::fromRgba(Red));
    painter.setFont(font);
    drawTextAt(painter, text, QString::number(number));
}

void drawTick(QPainter &painter, const QRect &hit)
{
    const int left = hit.left(), top = hit.top(), right = hit.right(), bottom = hit.bottom();
    const QPoint a(left + 2, top + (bottom - top) / 2);
    const QPoint b(left + (right - left) / 2, bottom - 2);
    const QPoint c(right - 2, top + 2);
    painter.setPen(QPen(QColor::fromRgba(Yellow), 2.0));
    painter.drawLine(a, b);
    painter.drawLine(b, c);
}

void drawArrow(QPainter &painter, QPoint mid, QPoint m)
{
    painter.setPen(QPen(QColor::fromRgba(ArrowColour), 1.0));
    painter.drawLine(mid, m);
    // h lies seven eighths of the way from mid to m, which makes each head stroke about an eighth
    // of the arrow: mid (100, 100) and m (100, 60) give h (100, 65), then turned about m to either
    // side.
    const QPoint h(int(std::trunc(mid.x() + (m.x() - mid.x()) * 7 * 0.125)),
                   int(std::trunc(mid.y() + (m.y() - mid.y()) * 7 * 0.125)));
    painter.drawLine(m, RuleGeometry::PointRotate(h, m, 45));
    painter.drawLine(m, RuleGeometry::PointRotate(h, m, 315));
}

void appendKey(QByteArray &key, QPoint p)
{
    PreviewOverlay::append(key, {p.x(), p.y()});
}

void appendKey(QByteArray &key, const QRect &r)
{
    PreviewOverlay::append(key, {r.x(), r.y(), r.width(), r.height()});
}

} // namespace RuleEditing
