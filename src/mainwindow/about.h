#pragma once

#include "widgets/widget_dialogbase.h"

// The About box of the help menu: the program's picture beside its name,
// version and, in editions that offer it, a mail line. The menu puts it into
// a Dialog_Base; the frame's close button ends it.
class About : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);

    static constexpr QSize FixedSize{400, 150};
};
