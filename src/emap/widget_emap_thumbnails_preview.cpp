/*
 * Draws a map shrunk into a small frame, with the visible part as a rectangle over it, and turns
 * drags of that rectangle into pans. The shared state is m_view, in frame units: moveView sets it
 * from outside, a mouse drag shifts it, and both then emit updateEditEmapRequest so that listeners
 * can read the new view. The frame has no class of its own; an event filter on it does its
 * painting and mouse handling. setMap starts each map afresh, loading the picture and resetting
 * the view.
 */
#include "widget_emap_thumbnails_preview.h"

#include "luemap.h"
#include "luemapobject.h"
#include "lupiclable.h"
#include "emapobjecttable.h"
#include "widget_emap_object.h"

#include "core/iconpath.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace {
// The panel's own rectangle, which the view starts as until the canvas
// lays the map out.
const QRectF PanelRect(0, 0, 230, 180);
} // namespace

widget_emap_thumbnails_preview::widget_emap_thumbnails_preview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("widget_emap_thumbnails_preview"));
    setFixedSize(230, 180);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Button and frame take 15 + 210 of the 230 pixels. The stretch takes the other 5, and more
    // once the frame is hidden, which puts the button at the right edge.
    layout->addStretch();
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("toolButton"));
    m_button->setFixedSize(15, 45);
    m_button->setCheckable(true);
    m_button->setChecked(true);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("m_Fullwidget"));
    m_frame->setFixedSize(210, 180);
    layout->addWidget(m_button);
    layout->addWidget(m_frame);
    m_frame->installEventFilter(this);
    m_view = PanelRect;
    connect(m_button, &QToolButton::clicked, this, &widget_emap_thumbnails_preview::showPanel);
    m_button->setIcon(QIcon(iconPath(QStringLiteral("show"))));
}

widget_emap_thumbnails_preview::~widget_emap_thumbnails_preview() = default;

QRectF widget_emap_thumbnails_preview::frameRect() const
{
    return QRectF(0, 0, m_frame->width(), m_frame->height());
}

void widget_emap_thumbnails_preview::setMap(LUPicLable *label)
{
    m_selected = nullptr;
    m_label = label;
    m_view = PanelRect;
    m_picture = QPixmap();
    if (label && label->emap())
        m_picture.load(label->emap()->Path);
    // Stretched without keeping the aspect ratio, so each axis has its own scale between picture
    // and frame units.
    m_scaled = m_picture.isNull() ? QPixmap()
                                  : m_picture.scaled(m_frame->size(), Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation);
    m_frame->update();
}

// The size is settled first, then the offset, so a shift is limited by the new size. Edges are
// held to the frame's size minus 1: a view at x 150 given width 80 would end at 230, past 209, so
// x becomes 129. Non-finite input leaves the view alone, yet the signal still goes out.
void widget_emap_thumbnails_preview::moveView(double w, double h, double dx, double dy)
{
    const double fw = m_frame->width();
    const double fh = m_frame->height();
    const double right = fw - 1;
    const double bottom = fh - 1;
    const bool finite = std::isfinite(w) && std::isfinite(h) && std::isfinite(dx) &&
                        std::isfinite(dy);
    if (!finite) {
        // Nothing sensible to move to.
    } else if (w > -1e-11 && w < 1e-11 && h > -1e-11 && h < 1e-11) {
        m_view = QRectF(0, 0, fw, fh);
    } else if (w > 1e-11 && h > 1e-11) {
        double x = m_view.x();
        double y = m_view.y();
        double vw = m_view.width();
        double vh = m_view.height();
        if (w != vw) {
            if (w == fw) {
                x = 0;
                vw = fw;
            } else if (x + w > right) {
                // A width of 209 or more leaves no room to shift: 209.5 would need x at -0.5, so
                // the view takes the whole width, from 0 and 210 wide.
                if (right - w < 1e-11) {
                    x = 0;
                    vw = fw;
                } else {
                    x = right - w;
                    vw = w;
                }
            } else {
                vw = w;
            }
        }
        if (h != vh) {
            if (h == fh) {
                y = 0;
                vh = fh;
            } else if (y + h > bottom) {
                if (bottom - h < 1e-9) {
                    y = 0;
                    vh = fh;
                } else {
                    y = bottom - h;
                    vh = h;
                }
            } else {
                vh = h;
            }
        }
        // A shift past the edge stops at the edge. At full width, 209 - 210 gives -1, which is
        // raised to 0.
        if (dx > 1e-9) {
            if (x + vw + dx > right)
                x = right - vw < 1e-7 ? 0 : right - vw;
            else
                x += dx;
        } else if (dx < -1e-9) {
            x += dx;
            if (x < 1e-8)
                x = 0;
        }
        if (dy < -1e-9 || dy > 1e-9) {
            if (dy > 1e-8) {
                if (y + vh + dy > bottom)
                    y = bottom - vh < 1e-7 ? 0 : bottom - vh;
                else
                    y += dy;
            } else {
                y += dy;
                if (y < 0)
                    y = 0;
            }
        }
        m_view = QRectF(x, y, vw, vh);
    }
    emit updateEditEmapRequest();
    m_frame->update();
}

void widget_emap_thumbnails_preview::refresh()
{
    emit updateEditEmapRequest();
    m_frame->update();
}

void widget_emap_thumbnails_preview::storeObjectPosition(double dx, double dy,
                                                          Widget_emap_Object *object)
{
    if (!object || !object->emapObject())
        return;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    if ((dx > -1e-14 && dx < 1e-14 && dy > -1e-14 && dy < 1e-14) || dx < -1e-14 || dy < -1e-14)
        return;
    LUEmapObject *record = object->emapObject();
    // The offsets count from the view's origin: a view at x 50 and dx 12.5 store 62.5. The view
    // must not change between measuring and storing.
    record->CoordinateX = m_view.x() + dx;
    record->CoordinateY = m_view.y() + dy;
    EmapObjectTable().updateObject(record);
}

// The frame's own hidden flag decides, not the button's state; unlike isVisible, it does not
// depend on the parents being shown.
void widget_emap_thumbnails_preview::showPanel(bool checked)
{
    Q_UNUSED(checked)
    const bool shown = !m_frame->isHidden();
    m_frame->setVisible(!shown);
    m_button->setIcon(QIcon(iconPath(shown ? QStringLiteral("hide") : QStringLiteral("show"))));
}

void widget_emap_thumbnails_preview::paintFrame()
{
    // Qt allows painting on the frame only during the frame's own paint event, so call this from
    // the filter alone.
    QPainter painter(m_frame);
    QPen pen(Qt::black);
    pen.setWidth(5);
    painter.setPen(pen);
    painter.setBrush(QBrush(QColor(248, 252, 127, 127)));
    const QRect r = m_frame->rect();
    if (!m_scaled.isNull())
        painter.drawPixmap(r, m_scaled);
    painter.drawRect(m_view);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.drawLine(r.bottomRight(), r.bottomLeft());
    painter.drawLine(r.bottomLeft(), r.topLeft());
}

// While the view is still the starting rectangle there is nothing to drag, so the event is marked
// ignored, undoing an earlier accept, and Qt offers it to the parent.
void widget_emap_thumbnails_preview::afterMouse(QEvent *event)
{
    if (m_view == PanelRect) {
        m_anchorX = 0;
        m_anchorY = 0;
        event->setAccepted(false);
    }
}

bool widget_emap_thumbnails_preview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_frame)
        return QWidget::eventFilter(watched, event);
    if (m_frame->isHidden())
        return true;
    switch (event->type()) {
    case QEvent::Paint:
        paintFrame();
        break;
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (m_view.contains(p)) {
            m_anchorX = p.x();
            m_anchorY = p.y();
            event->accept();
        }
        afterMouse(event);
        break;
    }
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (m_view.contains(p)) {
            int dx = p.x() - m_anchorX;
            int dy = p.y() - m_anchorY;
            // A step that would cross the frame's edge is dropped whole for that axis, not
            // shortened: x 100, width 80 and dx 40 would end at 220, past 210, so dx becomes 0
            // while dy can still apply.
            if ((dx > 0 && m_view.x() + dx + m_view.width() > m_frame->width()) ||
                (dx < 0 && m_view.x() + dx < 0))
                dx = 0;
            if ((dy > 0 && m_view.y() + dy + m_view.height() > m_frame->height()) ||
                (dy < 0 && m_view.y() + dy < 0))
                dy = 0;
            m_view.translate(dx, dy);
            m_frame->update();
            emit updateEditEmapRequest();
            m_anchorX = p.x();
            m_anchorY = p.y();
            event->accept();
        }
        afterMouse(event);
        break;
    }
    default:
        break;
    }
    // True for every event of the frame, so its own handlers do not run, even for types not
    // handled above.
    return true;
}
