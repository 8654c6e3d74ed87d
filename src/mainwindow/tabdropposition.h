#pragma once

#include <QList>
#include <QRect>

// Where a tab dropped at x on a row of tabs goes. tabs are the tab
// rectangles from left to right. A position is "on" a tab when it lies
// within the tab's horizontal extent: the row may be taller than its tabs,
// and a drop just below a tab means that tab.
namespace TabDropPosition {

// Index to insert the dropped tab at: after a tab when x is in its right
// half, before it in its left half, 0 left of the first tab, -1 (append)
// beyond the last tab or on no tab.
int insertIndex(const QList<QRect> &tabs, int x);

// Where the drop indicator stands for the same position: k after tab k,
// -1 before the first tab, -2 hidden (on no tab).
int indicator(const QList<QRect> &tabs, int x);

} // namespace TabDropPosition
