/*
 * Adjusts a list's mouse handling so that disabled rows can become current and ticks made by the
 * user are told apart from ticks set by code.
 */
#include "accounts/lurightlistwidget.h"

#include <QMouseEvent>

LuRightListWidget::LuRightListWidget(QWidget *parent) : QListWidget(parent) {}

void LuRightListWidget::mousePressEvent(QMouseEvent *event)
{
    QListWidgetItem *item = itemAt(event->position().toPoint());
    if (item && item != currentItem())
        setCurrentItem(item);
    QListWidget::mousePressEvent(event);
}

void LuRightListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!clickable)
        return;
    QListWidgetItem *item = itemAt(event->position().toPoint());
    if (!item) {
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    // The base class toggles the tick during the release, so the state must be read before it.
    const Qt::CheckState before = item->checkState();
    QListWidget::mouseReleaseEvent(event);
    if (item->checkState() != before)
        emit itemStateChanged(item);
}
