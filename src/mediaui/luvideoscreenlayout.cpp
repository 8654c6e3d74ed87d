/*
 * Builds square split layouts from a fixed catalogue and answers questions about their cells. A
 * layout starts with each cell as a window of its own, and merge then joins square blocks by
 * writing the block size at the anchor and 0 in the cells it covers. The manager's constructor
 * runs through the catalogue once, so a layout's index is its position in that table. The manager
 * is the QObject parent of the layouts and deletes them with itself.
 */
#include "mediaui/luvideoscreenlayout.h"

#include <QGlobalStatic>

#include <initializer_list>

LUVideoScreenLayout::LUVideoScreenLayout(quint8 rows, quint8 cols, QObject *parent)
    : QObject(parent), m_rows(rows), m_cols(cols), m_cells(rows * cols, 1)
{
}

// On a fresh 3 x 3 grid, merge(0, 0, 2) takes (0, 1), (1, 0) and (1, 1); the anchor becomes 2 and
// six windows remain.
void LUVideoScreenLayout::merge(quint8 row, quint8 col, quint8 n)
{
    if (row >= m_rows || col >= m_cols)
        return;
    const quint8 v = m_cells.at(row * m_cols + col);
    // A covered cell cannot be an anchor, and a window never shrinks: n of 0 or 1 ends here too.
    if (v == 0 || v >= n)
        return;
    if (row + n > m_rows || col + n > m_cols)
        return;
    // The rings are taken on a copy, so a refusal halfway leaves m_cells untouched.
    QVector<quint8> cells = m_cells;
    auto take = [&](int r, int c) {
        quint8 &cell = cells[r * m_cols + c];
        // Only a 1 is free to take: 0 lies under another block, and more than 1 anchors a larger
        // window.
        if (cell != 1)
            return false;
        cell = 0;
        return true;
    };
    // Ring by ring around the block that is there already, so a smaller
    // block at the anchor grows while any other window refuses the merge.
    for (int i = v; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (!take(row + j, col + i) || !take(row + i, col + j))
                return;
        }
        if (!take(row + i, col + i))
            return;
    }
    cells[row * m_cols + col] = n;
    m_cells = cells;
}

int LUVideoScreenLayout::windowCount() const
{
    // Each window has exactly one non-zero cell, its anchor.
    return int(m_cells.size() - m_cells.count(0));
}

void LUVideoScreenLayout::getSize(quint8 &rows, quint8 &cols) const
{
    rows = m_rows;
    cols = m_cols;
}

quint8 LUVideoScreenLayout::cellAt(int row, int col) const
{
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return 0;
    return m_cells.at(row * m_cols + col);
}

namespace {

struct Merge
{
    quint8 row, col, n;
};

struct CatalogueEntry
{
    quint8 size;
    std::initializer_list<Merge> merges;
};

Q_GLOBAL_STATIC(LUVideoScreenLayoutManager, g_layouts)

} // namespace

LUVideoScreenLayoutManager *LUVideoScreenLayoutManager::instance()
{
    return g_layouts();
}

LUVideoScreenLayoutManager::LUVideoScreenLayoutManager()
{
    // Window counts only grow along the catalogue: pages pick the first
    // layout with at least k windows.
    static const CatalogueEntry catalogue[] = {
        {1, {}},
        {2, {}},
        {3, {{0, 0, 2}}},
        {4, {{0, 0, 3}}},
        {3, {}},
        {4, {{0, 0, 2}, {0, 2, 2}}},
        {5, {{0, 0, 4}}},
        {4, {{1, 1, 2}}},
        {5, {{0, 0, 2}, {0, 2, 2}, {2, 0, 2}, {2, 2, 2}}},
        {5, {{0, 0, 3}, {0, 3, 2}}},
        {4, {}},
        {5, {{0, 0, 3}}},
        {5, {{0, 0, 2}, {0, 2, 2}}},
        {5, {{0, 0, 2}}},
        {5, {}},
        {7, {{0, 0, 2}, {0, 2, 2}, {2, 0, 2}, {2, 2, 3}}},
        {8, {}},
        {12, {{0, 0, 3}, {0, 3, 3}}},
    };
    for (const CatalogueEntry &entry : catalogue) {
        auto *layout = new LUVideoScreenLayout(entry.size, entry.size, this);
        for (const Merge &m : entry.merges)
            layout->merge(m.row, m.col, m.n);
        m_layouts.append(layout);
    }
}
