#pragma once

#include <QList>
#include <QRect>
#include <QVariantMap>

// What the client remembers of one page at close: its kind, whether its tab
// was current, its place among the window's tabs (tabs first, then the
// hidden-pages menu; -1 when its window did not hold it) and what the page
// itself keeps (a live view's screen, an E-map's map).
struct ViewStatus
{
    int viewType = 0;
    bool isCurView = false;
    int order = -1;
    // One map per live-view screen: the six screen values as ints and
    // "streams", a list of maps with "groupChannelID" (64-bit),
    // "videoIndex", "isCurSelected" and "isSoundOn".
    QList<QVariantMap> mainviews;
    // The map shown by an E-map page, -1 when none.
    QList<int> emaps;
};

// One window at close: where it stood, its normal size, its size mode and
// its pages.
struct WindowStatus
{
    QRect windowGeometry;
    bool isFullScreen = false;
    bool isCurWindow = false;
    bool isMainWindow = false;
    int maxTabIndex = -1;
    QList<ViewStatus> views;
};

// The status file in the user's settings folder, rewritten as a whole.
void saveWindowStatus(const QList<WindowStatus> &windows);
// Its records in file order; empty when the file is missing, unreadable or
// damaged. Counts beyond what the client can ever write are cut off.
QList<WindowStatus> restoreWindowStatus();
// The status file's path (for tests and the log).
QString windowStatusFilePath();

// Sorts the views by their order: position p takes the first view at or
// after p whose order is p; a view with an order outside 0..n-1 stays where
// the swaps leave it.
void sortViewsByOrder(QList<ViewStatus> &views);
