#pragma once

#include "widgets/widget_dialogbase.h"

// The question before a preset is cleared: yes ends with 1, cancel with -1.
class widget_mainview_ptz_preset_informatiom : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit widget_mainview_ptz_preset_informatiom(QWidget *parent = nullptr);

public slots:
    void additems();
    void cancel();
};
