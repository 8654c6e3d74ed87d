#pragma once

#include <QPoint>
#include <QRect>

// Where the linkage popups open: the first one of a run, and the first after
// the screen changed, centred on the screen; every later one cascades by
// 30 pixels from the last centred one, starting again at the top when it
// would cross the bottom and at the top left when it would cross the right
// edge. UI-free, so the rules are tested over any screen geometry.
class AlarmPopupPlacement
{
public:
    // The geometry for a window of the size on the screen. openPopups is the
    // number of popups counted as open, this one included.
    QRect place(const QRect &screen, const QSize &size, int openPopups);

    QPoint nextPosition() const { return m_next; }

private:
    QPoint m_next{0, 0};
    QRect m_screen;
    QRect m_lastCentred;
};
