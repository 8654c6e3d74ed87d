#pragma once

#include "widgets/widget_dialogbase.h"

// The About box of the editions that draw it on a dark picture of their
// own: name and version sit at the bottom in white.
class About_VORIKE : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit About_VORIKE(QWidget *parent = nullptr);

    static constexpr QSize FixedSize{477, 300};
};
