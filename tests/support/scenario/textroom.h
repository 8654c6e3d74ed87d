#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What an operator sees cut on a shown window: a text wider than the room
// its widget gives it (labels, buttons, check boxes, tabs, header sections,
// item view cells, combo boxes and line edits), a text elided with "…", or
// a widget reaching past its parent, which clips it. Only what is shown
// counts; what a scroll area scrolls to is not cut. Measured with the
// widget's own font and its style's room, as it is painted.
namespace TextRoom {

// One line a fault: where it is (the widget's class and object names up to
// TOP), the text, and the room it needed and had. Empty when nothing is cut.
QStringList faults(QWidget *top);

// The widget's place for a fault line: its chain of class names from TOP.
QString placeOf(const QWidget *widget, const QWidget *top);

} // namespace TextRoom
