/*
 * Draws only its icon, and emits mouseEnter before the base class handles the event.
 */
#include "toolbutton.h"

ToolButton::ToolButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("lutoolbutton"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void ToolButton::enterEvent(QEnterEvent *event)
{
    emit mouseEnter(this);
    QToolButton::enterEvent(event);
}
