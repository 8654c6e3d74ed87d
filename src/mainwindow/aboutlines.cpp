#include "aboutlines.h"

#include "core/languagetable.h"
#include "core/settings.h"

#include <QCoreApplication>

namespace AboutLines {

QString executableBaseName()
{
    QString path = QCoreApplication::applicationFilePath();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).remove(QStringLiteral(".exe"));
}

QString program()
{
    return languageText(0) + QStringLiteral(" : ") + executableBaseName();
}

QString version()
{
    return languageText(1) + Service::getSettings()->version;
}

} // namespace AboutLines
