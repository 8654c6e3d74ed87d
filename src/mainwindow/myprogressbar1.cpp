/*
 * Paints the bar in three layers: the ground, whose colour depends on an edition flag, then the
 * filled part, then the cell lines. setValue() stores the value as given and schedules a repaint.
 */
#include "myprogressbar1.h"

#include "core/editionflags.h"
#include "core/settings.h"

#include <QPainter>

myProgressBar1::myProgressBar1(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("myProgressBar1"));
}

void myProgressBar1::setValue(double value)
{
    m_value = value;
    update();
}

QSize myProgressBar1::sizeHint() const
{
    return QSize(70, 8);
}

void myProgressBar1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    const QColor ground = Service::getSettings()->editionFlag(EditionFlag::OrangeAccent)
                              ? QColor(255, 153, 0)
                              : QColor(134, 183, 66);
    painter.fillRect(rect(), ground);
    // At a width of 70 and a value of 50 this is 70 / 100 * 50 = 35 pixels.
    const double filled = width() / (m_maximum - m_minimum) * m_value;
    painter.fillRect(QRectF(0, 0, filled, height()), QColor(248, 8, 9));

    QPen cellLine(Qt::black);
    cellLine.setCosmetic(true);
    painter.setPen(cellLine);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // At least 1: below a width of 10 the division gives 0, and the loop would never reach the
    // right edge.
    const int step = qMax(1, width() / 10);
    for (int x = step;; x += step) {
        painter.drawLine(x, 0, x, height());
        if (x >= width())
            break;
    }
}
