#pragma once

#include <QEvent>
#include <QMouseEvent>

// Tells a plain left click on a picture from a drag over it (the zoom's own
// selection): fed every mouse event of the picture, it answers true for the
// release that ends a left click with no move since its press.
class PlainClick
{
public:
    bool endsPlainClick(const QEvent *event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_pressed = true;
            m_moved = false;
            return false;
        case QEvent::MouseMove:
            if (m_pressed)
                m_moved = true;
            return false;
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton && !m_moved;
        default:
            return false;
        }
    }

private:
    bool m_pressed = false;
    bool m_moved = false;
};
