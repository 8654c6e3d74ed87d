/*
 * Stores the creator's context pointer and has the style draw the widget's background.
 */
#include "widget_dialogbase.h"

#include <QPainter>
#include <QStyleOption>

Widget_DialogBase::Widget_DialogBase(QWidget *parent) : QWidget(parent) {}

Widget_DialogBase::Widget_DialogBase(void *context, QWidget *parent)
    : QWidget(parent), context(context)
{}

void Widget_DialogBase::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    // Copies the widget's state, rectangle and palette, which the style needs for drawing.
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
