#pragma once

#include <QString>

// Resource path of an icon of the "gray1" theme, ":/icons/res/gray1/<name>.png".
QString widgetThemeIcon(const QString &name);
