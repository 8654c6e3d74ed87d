#pragma once

#include <QString>

// Resource path of an icon of the "gray1" theme: ":/icons/res/gray1/<name>.png".
QString iconPath(const QString &name);
// Resource path of any compiled-in picture: ":/icons/<name>".
QString iconResourcePath(const QString &name);
