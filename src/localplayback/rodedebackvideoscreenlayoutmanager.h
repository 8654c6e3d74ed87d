#pragma once

#include <QObject>

class LUVideoScreenLayout;

// The twelve split layouts of the local playback page, in menu order
// ("1", "4", "6", ... "32"); the layout at index i is the i-th child.
class RODedeBackVideoScreenLayoutManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int LayoutCount = 12;

    static RODedeBackVideoScreenLayoutManager *instance();
    // index 0 to LayoutCount - 1; null outside that range.
    LUVideoScreenLayout *layout(int index) const;
    // The number a menu button shows for the layout.
    static int windowsOfIndex(int index);

private:
    RODedeBackVideoScreenLayoutManager();
};
