/*
 * Builds resource paths by plain joining, without checking that the file exists, and reads the
 * style sheet as UTF-8 text.
 */
#include "iconpath.h"

#include <QFile>

QString iconPath(const QString &name)
{
    return QStringLiteral(":/icons/res/gray1/") + name + QStringLiteral(".png");
}

QString iconResourcePath(const QString &name)
{
    return QStringLiteral(":/icons/") + name;
}

QString clientStyleSheet()
{
    QFile sheet(QStringLiteral(":/qss/res/gray1/Veltrano_gray1.qss"));
    return sheet.open(QIODevice::ReadOnly) ? QString::fromUtf8(sheet.readAll()) : QString();
}
