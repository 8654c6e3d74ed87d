#pragma once

#include <QObject>
#include <QVector>

// A split layout: a square grid of cells in which square blocks merge into
// larger windows. A cell holds n >= 1 when it is the top-left cell of a
// window of n x n cells, 0 when a block above or to the left covers it.
// Windows are numbered in row-major order of their top-left cells.
class LUVideoScreenLayout : public QObject
{
    Q_OBJECT
public:
    LUVideoScreenLayout(quint8 rows, quint8 cols, QObject *parent = nullptr);

    // Grows the window at (row, col) to n x n cells. All or nothing: a
    // block that would cross the edge or swallow part of another window is
    // refused and the layout stays as it was.
    void merge(quint8 row, quint8 col, quint8 n);
    int windowCount() const;
    void getSize(quint8 &rows, quint8 &cols) const;
    // 0 outside the grid.
    quint8 cellAt(int row, int col) const;

private:
    quint8 m_rows;
    quint8 m_cols;
    QVector<quint8> m_cells;
};

// The 18 layouts of the live view, built once and handed out by index.
class LUVideoScreenLayoutManager : public QObject
{
    Q_OBJECT
public:
    // Null once the process is ending.
    static LUVideoScreenLayoutManager *instance();
    LUVideoScreenLayoutManager();

    int layoutCount() const { return int(m_layouts.size()); }
    // The caller keeps index within 0 to layoutCount() - 1.
    LUVideoScreenLayout *layoutAt(int index) const { return m_layouts.at(index); }

private:
    QVector<LUVideoScreenLayout *> m_layouts;
};
