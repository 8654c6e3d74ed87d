#include "uifont.h"

QFont uiFont(qreal pointSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Sans Serif"));
    // Guides the font matching where no family has this name.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}
