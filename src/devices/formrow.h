#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <QString>

// Widgets of the device pages' forms, named as in the form.
namespace FormRow {

// A push button named as in the form. The style sheet renames some
// buttons, so the form's name stays readable as the "formName" property.
inline QPushButton *button(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("formName", QString::fromLatin1(name));
    return b;
}

// A widget of the form appended to a row of it.
template <typename Widget> Widget *append(QBoxLayout *row, QWidget *parent, const char *name)
{
    auto *w = new Widget(parent);
    w->setObjectName(QString::fromLatin1(name));
    row->addWidget(w);
    return w;
}

// A button of a page's 25-pixel button row, appended to it.
inline QPushButton *rowButton(QBoxLayout *row, QWidget *parent, const char *name)
{
    QPushButton *b = button(parent, name);
    b->setFixedHeight(25);
    row->addWidget(b);
    return b;
}

} // namespace FormRow
