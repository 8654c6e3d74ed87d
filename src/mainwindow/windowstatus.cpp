/*
 * Saves the client's windows, their pages and what the pages show to a per-user INI file, and
 * reads them back. The file nests arrays: windows hold views, views hold live-view screens and
 * E-map ids, and screens hold streams. Each level has a write and a read function that must agree
 * on key names and value types. Both keep QSettings' current group as their position, so every
 * array begun has to be ended before the next key or array of the level above. Saving replaces the
 * whole file; restoring limits each array's size. Sorting the views by their saved order is a
 * separate step left to the caller.
 */
#include "windowstatus.h"

#include "core/appglobals.h"
#include "core/logcategories.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace {

// Far above what a client ever writes; a damaged file that claims more
// would otherwise make thousands of windows or pages.
constexpr int MaxWindows = 64;
// Each limit holds for one array inside its parent: 256 views per window, four screens per view,
// 256 streams per screen.
constexpr int MaxViews = 256;
constexpr int MaxMainviews = 4;
constexpr int MaxStreams = 256;
constexpr int MaxEmaps = 4;

// These names and the keys below are the file format, shared by the writing and the reading side.
// Renaming one makes the entries of existing files unreadable.
const QString WindowArray = QStringLiteral("window_status");
const QString ViewArray = QStringLiteral("view_status");
const QString MainviewArray = QStringLiteral("mainview_status");
const QString StreamArray = QStringLiteral("stream_status");
const QString EmapArray = QStringLiteral("Emap_status");
const QString StreamsKey = QStringLiteral("streams");

// The ints of a live-view screen, in the order they are written.
const QStringList ScreenKeys = {
    QStringLiteral("screenIndex"),        QStringLiteral("screenBeginIndex"),
    QStringLiteral("isScreenEnlarge"),    QStringLiteral("autoSwitchInterval"),
    QStringLiteral("autoSwitchIndependent"), QStringLiteral("autoSwitchIsOn")};
const QString ChannelKey = QStringLiteral("groupChannelID");
const QStringList StreamIntKeys = {QStringLiteral("videoIndex"), QStringLiteral("isCurSelected"),
                                   QStringLiteral("isSoundOn")};

// Opens a new object on the same file at each call, in INI format on every platform. The file need
// not exist: fileName() gives its path all the same.
std::unique_ptr<QSettings> openStatusFile()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       appCompanyName(), appStatusSettingsName());
}

// An array's size as the file gives it, cut to what the client can write.
int readArray(QSettings &file, const QString &name, int limit)
{
    // Leaves the array open. The caller must call endArray() even when the result is 0 or was cut,
    // or later keys are looked up in the wrong group.
    const int size = file.beginReadArray(name);
    if (size > limit) {
        qCDebug(lcStartup) << "window status:" << name << "claims" << size << "entries; read"
                           << limit;
        return limit;
    }
    // A missing array reads as size 0; a damaged negative size such as -3 becomes 0 too.
    return qMax(size, 0);
}

void writeScreen(QSettings &file, const QVariantMap &screen)
{
    // A key the screen map lacks is written as 0.
    for (const QString &key : ScreenKeys)
        file.setValue(key, screen.value(key).toInt());
    const QVariantList streams = screen.value(StreamsKey).toList();
    // Passing the size stores it even when it is 0, so an empty list is read back as empty.
    file.beginWriteArray(StreamArray, int(streams.size()));
    for (int m = 0; m < streams.size(); ++m) {
        file.setArrayIndex(m);
        const QVariantMap stream = streams.at(m).toMap();
        // Channel ids are 64-bit; toInt() would not keep one above 2147483647.
        file.setValue(ChannelKey, stream.value(ChannelKey).toLongLong());
        for (const QString &key : StreamIntKeys)
            file.setValue(key, stream.value(key).toInt());
    }
    file.endArray();
}

QVariantMap readScreen(QSettings &file)
{
    QVariantMap screen;
    // A key missing from the file reads as 0 here, so the map holds all the screen keys whatever
    // the file contains.
    for (const QString &key : ScreenKeys)
        screen.insert(key, file.value(key).toInt());
    QVariantList streams;
    const int count = readArray(file, StreamArray, MaxStreams);
    for (int m = 0; m < count; ++m) {
        file.setArrayIndex(m);
        QVariantMap stream{{ChannelKey, file.value(ChannelKey).toLongLong()}};
        for (const QString &key : StreamIntKeys)
            stream.insert(key, file.value(key).toInt());
        streams.append(stream);
    }
    file.endArray();
    screen.insert(StreamsKey, streams);
    return screen;
}

void writeView(QSettings &file, const ViewStatus &view)
{
    file.setValue(QStringLiteral("isCurView"), view.isCurView);
    file.setValue(QStringLiteral("viewType"), view.viewType);
    file.setValue(QStringLiteral("order"), view.order);
    // The view's own values are written before this point, while its group is current; inside the
    // array they would land in a screen's entry.
    file.beginWriteArray(MainviewArray, int(view.mainviews.size()));
    for (int k = 0; k < view.mainviews.size(); ++k) {
        file.setArrayIndex(k);
        writeScreen(file, view.mainviews.at(k));
    }
    file.endArray();
    file.beginWriteArray(EmapArray, int(view.emaps.size()));
    for (int n = 0; n < view.emaps.size(); ++n) {
        file.setArrayIndex(n);
        file.setValue(QStringLiteral("emapIDIndex"), view.emaps.at(n));
    }
    file.endArray();
}

ViewStatus readView(QSettings &file)
{
    ViewStatus view;
    view.isCurView = file.value(QStringLiteral("isCurView")).toBool();
    view.viewType = file.value(QStringLiteral("viewType")).toInt();
    // When the key is missing this gives 0, not the -1 a new ViewStatus starts with.
    view.order = file.value(QStringLiteral("order")).toInt();
    // A file claiming nine screens yields the first four. The skipped ones do not disturb the maps
    // below, because QSettings finds entries by name and not by position in the file.
    const int screens = readArray(file, MainviewArray, MaxMainviews);
    for (int k = 0; k < screens; ++k) {
        file.setArrayIndex(k);
        view.mainviews.append(readScreen(file));
    }
    file.endArray();
    const int maps = readArray(file, EmapArray, MaxEmaps);
    for (int n = 0; n < maps; ++n) {
        file.setArrayIndex(n);
        view.emaps.append(file.value(QStringLiteral("emapIDIndex")).toInt());
    }
    file.endArray();
    return view;
}

} // namespace

QString windowStatusFilePath()
{
    return openStatusFile()->fileName();
}

void saveWindowStatus(const QList<WindowStatus> &windows)
{
    // The folder may not exist yet (a home the client never wrote settings
    // to); a settings object that found none keeps failing.
    QDir().mkpath(QFileInfo(windowStatusFilePath()).absolutePath());
    const std::unique_ptr<QSettings> file = openStatusFile();
    // Without this, entries of an earlier, longer list would stay behind: after three windows and
    // then one, the keys of the second and third would remain in the file.
    file->clear();
    file->beginWriteArray(WindowArray, int(windows.size()));
    for (int i = 0; i < windows.size(); ++i) {
        const WindowStatus &window = windows.at(i);
        file->setArrayIndex(i);
        file->setValue(QStringLiteral("windowGeometry"), window.windowGeometry);
        file->setValue(QStringLiteral("isFullScreen"), window.isFullScreen);
        file->setValue(QStringLiteral("isCurWindow"), window.isCurWindow);
        file->setValue(QStringLiteral("isMainWindow"), window.isMainWindow);
        file->setValue(QStringLiteral("maxTabIndex"), window.maxTabIndex);
        file->beginWriteArray(ViewArray, int(window.views.size()));
        for (int j = 0; j < window.views.size(); ++j) {
            file->setArrayIndex(j);
            writeView(*file, window.views.at(j));
        }
        file->endArray();
    }
    file->endArray();
    // Writes now instead of when the object is destroyed, so that the check below sees the result.
    file->sync();
    // A failed save leaves a warning in the log; the caller is not told.
    if (!QFileInfo::exists(file->fileName()))
        qWarning() << "window status: cannot write" << file->fileName();
}

QList<WindowStatus> restoreWindowStatus()
{
    const std::unique_ptr<QSettings> file = openStatusFile();
    // A file that cannot be read, or whose lines are no settings, holds no
    // windows: the start is a first one.
    if (file->status() == QSettings::FormatError) {
        // The file is parsed as it is opened, so the status is known before the first read. A
        // missing file is no format error: its window count reads as 0 and the list comes out
        // empty as well.
        qCDebug(lcStartup) << "window status: cannot read" << file->fileName();
        return {};
    }
    QList<WindowStatus> windows;
    const int count = readArray(*file, WindowArray, MaxWindows);
    for (int i = 0; i < count; ++i) {
        file->setArrayIndex(i);
        WindowStatus window;
        window.windowGeometry = file->value(QStringLiteral("windowGeometry")).toRect();
        window.isFullScreen = file->value(QStringLiteral("isFullScreen")).toBool();
        window.isCurWindow = file->value(QStringLiteral("isCurWindow")).toBool();
        window.isMainWindow = file->value(QStringLiteral("isMainWindow")).toBool();
        window.maxTabIndex = file->value(QStringLiteral("maxTabIndex")).toInt();
        const int views = readArray(*file, ViewArray, MaxViews);
        for (int j = 0; j < views; ++j) {
            file->setArrayIndex(j);
            window.views.append(readView(*file));
        }
        // Back to the window's own group; the next setArrayIndex(i) must act on the window array.
        file->endArray();
        windows.append(window);
    }
    file->endArray();
    return windows;
}

void sortViewsByOrder(QList<ViewStatus> &views)
{
    // Orders 2, 0, 1 become 0, 2, 1 at p = 0 and 0, 1, 2 at p = 1. The search starts at p, so
    // places already filled are not touched again. With a duplicate order the first match takes
    // the place; an order nobody has leaves that position as it is.
    const int n = int(views.size());
    for (int p = 0; p < n; ++p) {
        for (int q = p; q < n; ++q) {
            if (views.at(q).order == p) {
                views.swapItemsAt(p, q);
                break;
            }
        }
    }
}
