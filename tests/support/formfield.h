#pragma once

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// The edit beside a label of a form whose edits carry no names of their
// own: found through the form layout "formLayout" by the label's object
// name; null when the form has no such row.
inline QLineEdit *formFieldByLabel(QWidget *form, const QString &labelName)
{
    auto *layout = form->findChild<QFormLayout *>(QStringLiteral("formLayout"));
    auto *label = form->findChild<QLabel *>(labelName);
    for (int row = 0; layout && label && row < layout->rowCount(); ++row) {
        QLayoutItem *l = layout->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem *f = layout->itemAt(row, QFormLayout::FieldRole);
        if (l && f && l->widget() == label)
            return qobject_cast<QLineEdit *>(f->widget());
    }
    return nullptr;
}
