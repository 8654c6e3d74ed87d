/*
 * Builds the table of split layouts once and answers questions about it by index. The constructor
 * turns each table row into a square grid with merged cells and makes it a child of the manager,
 * so the order of creation is the index order that layout() relies on.
 */
#include "localplayback/rodedebackvideoscreenlayoutmanager.h"

#include "mediaui/luvideoscreenlayout.h"

#include <QCoreApplication>

namespace {

struct Merge
{
    quint8 row, col, size;
};

// The window count is written out, not computed, so it must agree with the merges: side 3 with one
// 2x2 merge gives 9 - 4 + 1 = 6.
struct LayoutShape
{
    quint8 side;
    int windows;
    std::initializer_list<Merge> merges;
};

// Does no range check of its own; the index must be 0 to LayoutCount - 1.
const LayoutShape &shapeOf(int index)
{
    static const LayoutShape shapes[RODedeBackVideoScreenLayoutManager::LayoutCount] = {
        {1, 1, {}},
        {2, 4, {}},
        {3, 6, {{0, 0, 2}}},
        {4, 8, {{0, 0, 3}}},
        {3, 9, {}},
        {5, 10, {{0, 0, 4}}},
        {4, 13, {{1, 1, 2}}},
        {4, 16, {}},
        {5, 17, {{0, 0, 3}}},
        {5, 22, {{0, 0, 2}}},
        {5, 25, {}},
        {7, 32, {{0, 0, 2}, {0, 2, 2}, {2, 0, 2}, {2, 2, 3}}},
    };
    return shapes[index];
}

} // namespace

RODedeBackVideoScreenLayoutManager::RODedeBackVideoScreenLayoutManager()
{
    for (int i = 0; i < LayoutCount; ++i) {
        const LayoutShape &shape = shapeOf(i);
        auto *layout = new LUVideoScreenLayout(shape.side, shape.side, this);
        for (const Merge &m : shape.merges)
            layout->merge(m.row, m.col, m.size);
    }
}

RODedeBackVideoScreenLayoutManager *RODedeBackVideoScreenLayoutManager::instance()
{
    // A function-local static is made once even when two threads ask first.
    static RODedeBackVideoScreenLayoutManager *one = [] {
        auto *made = new RODedeBackVideoScreenLayoutManager;
        // Runs when the application object is destroyed, so a pointer from instance() must not be
        // used after that.
        qAddPostRoutine([] { delete RODedeBackVideoScreenLayoutManager::instance(); });
        return made;
    }();
    return one;
}

LUVideoScreenLayout *RODedeBackVideoScreenLayoutManager::layout(int index) const
{
    if (index < 0 || index >= LayoutCount)
        return nullptr;
    return qobject_cast<LUVideoScreenLayout *>(children().value(index));
}

int RODedeBackVideoScreenLayoutManager::windowsOfIndex(int index)
{
    return index >= 0 && index < LayoutCount ? shapeOf(index).windows : 0;
}
