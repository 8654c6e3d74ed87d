/*
 * Ignores wheel and key events, so that Qt passes them on to the parent.
 */
#include "luscrollarea.h"

#include <QKeyEvent>
#include <QWheelEvent>

LuScrollArea::LuScrollArea(QWidget *parent) : QScrollArea(parent) {}

void LuScrollArea::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void LuScrollArea::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}
