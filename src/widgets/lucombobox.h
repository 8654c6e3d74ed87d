#pragma once

#include <QComboBox>

// The client's standard combo box: a plain list pop-up of at most 10 rows
// painted by LuItemDelegate.
class LuComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit LuComboBox(QWidget *parent = nullptr);
};
