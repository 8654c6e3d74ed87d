/*
 * Arranges layout items in lines, like words in a paragraph. One routine, doLayout(), does the
 * arithmetic for both questions Qt asks: heightForWidth() runs it as a trial that moves nothing,
 * setGeometry() runs it to place the items. Both must go through it, so that the height promised
 * for a width is the height the lines then use. The layout owns its items and deletes those it
 * still holds at its end.
 */
#include "luflowlayout.h"

#include <QWidget>

LUFlowlayout::LUFlowlayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

LUFlowlayout::LUFlowlayout(int margin, int hSpacing, int vSpacing)
    : m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

LUFlowlayout::~LUFlowlayout()
{
    // takeAt() gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void LUFlowlayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int LUFlowlayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int LUFlowlayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int LUFlowlayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *LUFlowlayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *LUFlowlayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations LUFlowlayout::expandingDirections() const
{
    return {};
}

bool LUFlowlayout::hasHeightForWidth() const
{
    return true;
}

int LUFlowlayout::heightForWidth(int width) const
{
    // Height 0 is enough here: wrapping depends on the width alone.
    return doLayout(QRect(0, 0, width, 0), true);
}

void LUFlowlayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize LUFlowlayout::sizeHint() const
{
    return minimumSize();
}

QSize LUFlowlayout::minimumSize() const
{
    // The widest minimum width and the tallest minimum height, not a sum: items of 80x20 and 50x30
    // give 80x30 plus the margins.
    QSize size(-1, -1);
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int LUFlowlayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins margins = contentsMargins();
    const QRect area =
        rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QWidget *widget = item->widget();
        const QStyle *style = widget ? widget->style() : nullptr;
        int spaceX = horizontalSpacing();
        if (spaceX == -1 && style)
            spaceX = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                          Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && style)
            spaceY = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                          Qt::Vertical);
        const QSize hint = item->sizeHint();
        // With an area from 0 to 99, spacing 10 and items 40 wide, the first two end at 40 and 90;
        // the third would end at 140, past 99, and moves down.
        int nextX = x + hint.width() + spaceX;
        // The first item of a line stays on it, however wide.
        if (nextX - spaceX > area.right() && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // With margins of 9, spacing 6 and two lines of 20, y ends at 35 and the result is 35 + 20 + 9
    // = 64 for a rect at 0.
    return y + lineHeight - rect.y() + margins.bottom();
}

int LUFlowlayout::smartSpacing(QStyle::PixelMetric pm) const
{
    // Without a parent the answer is -1, and doLayout() then asks the style of the item's widget
    // instead.
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(pm, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}
