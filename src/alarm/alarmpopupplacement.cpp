#include "alarm/alarmpopupplacement.h"

namespace {
constexpr int Step = 30;
}

QRect AlarmPopupPlacement::place(const QRect &screen, const QSize &size, int openPopups)
{
    if (screen != m_screen) {
        m_screen = screen;
        m_next = QPoint(0, 0);
    }
    if (openPopups != 0 && m_next != QPoint(0, 0)) {
        // Measured from the screen's own top, so a screen placed below or
        // beside another keeps its popups on it.
        QPoint at = m_next;
        if (at.y() + m_lastCentred.height() > screen.bottom())
            at.setY(screen.top() + Step);
        if (at.x() + m_lastCentred.width() > screen.right())
            at = QPoint(screen.left() + Step, screen.top() + Step);
        m_next = at + QPoint(Step, Step);
        return QRect(at, size);
    }
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(QPoint((screen.left() + screen.right()) / 2,
                           (screen.top() + screen.bottom()) / 2));
    m_lastCentred = rect;
    m_next = rect.topLeft() + QPoint(Step, Step);
    return rect;
}
