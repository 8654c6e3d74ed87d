#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The one road from the client to outside programs: open a file with the
// system's program for its type, show a file in its folder, open a web page.
// Everything goes through QDesktopServices with a URL, never a command line.
// Tests install a handler so that nothing is launched.
class DesktopOpener
{
public:
    enum Action { OpenFile, ShowInFolder, OpenWebUrl };
    using Handler = std::function<bool(Action action, const QUrl &url)>;

    // Opens a local file with the desktop's default program.
    static bool openFile(const QString &path);
    // Opens the folder that holds the file. The desktop offers no portable
    // way to also select the file, so the folder itself is opened.
    static bool showInFolder(const QString &path);
    // Opens an http or https URL in the browser; any other scheme is refused.
    static bool openWebUrl(const QUrl &url);

    // Replaces the desktop for tests; an empty handler restores it.
    static void setHandler(Handler handler);

private:
    static bool dispatch(Action action, const QUrl &url);
};
