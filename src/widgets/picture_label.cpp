/*
 * Emits openFileReq on a press, then ignores the event so that it reaches the parent.
 */
#include "picture_label.h"

#include <QMouseEvent>

Picture_label::Picture_label(QWidget *parent) : QLabel(parent) {}

void Picture_label::mousePressEvent(QMouseEvent *event)
{
    emit openFileReq();
    event->ignore();
}
