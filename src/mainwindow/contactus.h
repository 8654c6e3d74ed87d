#pragma once

#include "widgets/widget_dialogbase.h"

// The contact sheet of the one edition that offers it: a prepared picture
// with the supplier's addresses, in English or in French.
class ContactUs : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit ContactUs(QWidget *parent = nullptr);

    static constexpr QSize FixedSize{800, 600};

    // The picture shown for a value of the language setting.
    static QString pictureName(uint languageCurrent);
};
