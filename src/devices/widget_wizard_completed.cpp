/*
 * Sets up an empty page with a name, size and title.
 */
#include "widget_wizard_completed.h"

Widget_Wizard_Completed::Widget_Wizard_Completed(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_Wizard_Completed"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("Form"));
}
