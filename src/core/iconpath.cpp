#include "iconpath.h"

QString iconPath(const QString &name)
{
    return QStringLiteral(":/icons/res/gray1/") + name + QStringLiteral(".png");
}

QString iconResourcePath(const QString &name)
{
    return QStringLiteral(":/icons/") + name;
}
