/*
 * Turns paths and web addresses into URLs and passes the accepted ones to a single dispatch step,
 * which calls the installed handler or else the desktop. The handler is one value for the whole
 * process, so it stays in force for later callers until replaced. Empty paths return false before
 * dispatch.
 */
#include "desktopopener.h"

#include "core/logcategories.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

DesktopOpener::Handler &handler()
{
    static DesktopOpener::Handler value;
    return value;
}

} // namespace

bool DesktopOpener::dispatch(Action action, const QUrl &url)
{
    if (handler())
        return handler()(action, url);
    return QDesktopServices::openUrl(url);
}

bool DesktopOpener::openFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    return dispatch(OpenFile, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DesktopOpener::showInFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return dispatch(ShowInFolder, QUrl::fromLocalFile(folder));
}

bool DesktopOpener::openWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCDebug(lcWidgets) << "DesktopOpener: refused URL with scheme" << url.scheme();
        return false;
    }
    return dispatch(OpenWebUrl, url);
}

void DesktopOpener::setHandler(Handler value)
{
    handler() = std::move(value);
}
