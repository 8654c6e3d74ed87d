#pragma once

#include <QWidget>

// The wizard's completion page: nothing is left to do there.
class Widget_Wizard_Completed : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Wizard_Completed(QWidget *parent = nullptr);
};
