/*
 * Answers one style hint itself and leaves the others to the base style.
 */
#include "luproxystyle.h"

LuProxyStyle::LuProxyStyle() : QProxyStyle(nullptr) {}

int LuProxyStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    // The hint's value is a mask of mouse buttons, hence the cast.
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
