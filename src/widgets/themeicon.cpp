#include "themeicon.h"

// Only joins strings; whether the resource exists is not checked.
QString widgetThemeIcon(const QString &name)
{
    return QStringLiteral(":/icons/res/gray1/") + name + QStringLiteral(".png");
}
