/*
 * Builds the two text lines from language texts, the running program's file name and the stored
 * version.
 */
#include "aboutlines.h"

#include "core/appglobals.h"
#include "core/languagetable.h"
#include "core/settings.h"

#include <QCoreApplication>

namespace AboutLines {

QString baseNameOf(const QString &programPath)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; ".EXE" stays.
    return programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1)
        .remove(QStringLiteral(".exe"), Qt::CaseSensitive);
}

QString executableBaseName()
{
    return baseNameOf(QCoreApplication::applicationFilePath());
}

QString program()
{
    return languageText(0) + QStringLiteral(" : ") + productNameOf(executableBaseName());
}

QString version()
{
    return languageText(1) + Service::getSettings()->version;
}

} // namespace AboutLines
