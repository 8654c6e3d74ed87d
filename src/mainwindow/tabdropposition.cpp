/*
 * Both functions test x in the same order, so they agree: in the left half of tab 2 the drop goes
 * to index 2 and the indicator stands after tab 1.
 */
#include "tabdropposition.h"

namespace TabDropPosition {

namespace {

int tabAt(const QList<QRect> &tabs, int x)
{
    for (int i = 0; i < tabs.size(); ++i) {
        if (x >= tabs.at(i).left() && x <= tabs.at(i).right())
            return i;
    }
    return -1;
}

bool inLeftHalf(const QRect &tab, int x)
{
    // Integer division: a tab at 0 with width 101 splits at 50, and x = 50 already counts as
    // right.
    return x < tab.left() + tab.width() / 2;
}

} // namespace

int insertIndex(const QList<QRect> &tabs, int x)
{
    if (tabs.isEmpty() || x > tabs.last().right())
        return -1;
    if (x <= tabs.first().left())
        return 0;
    const int t = tabAt(tabs, x);
    if (t < 0)
        return -1;
    return inLeftHalf(tabs.at(t), x) ? t : t + 1;
}

int indicator(const QList<QRect> &tabs, int x)
{
    if (tabs.isEmpty())
        return -1;
    if (x > tabs.last().right())
        return int(tabs.size()) - 1;
    if (x <= tabs.first().left())
        return -1;
    const int t = tabAt(tabs, x);
    if (t < 0)
        return -2;
    return inLeftHalf(tabs.at(t), x) ? t - 1 : t;
}

} // namespace TabDropPosition
