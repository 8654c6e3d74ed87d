/*
 * Chains a filter in front of the current Qt message handler, swallowing matching default-category
 * warnings and forwarding the rest.
 */
#include "platformnotices.h"

#include <QGuiApplication>

namespace {

QtMessageHandler previousHandler = nullptr;

void filterNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && (!context.category || qstrcmp(context.category, "default") == 0) &&
        message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    previousHandler(type, context, message);
}

} // namespace

void dropOffscreenPlatformNotices()
{
    // Installing twice would return filterNotices itself as previousHandler, so the next forwarded
    // message would recurse without end.
    if (previousHandler || QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    previousHandler = qInstallMessageHandler(filterNotices);
}
