#pragma once

#include <QBitArray>
#include <QColor>
#include <QFrame>
#include <QRect>
#include <QRegion>

// The 48 half-hour cells of one day, painted on or off with the mouse. A
// left press starts a drag whose mode follows the start cell (a clear cell
// sets, a set cell clears); the cells change only when the drag ends, while
// the band already shows the result.
class RecScheduleBoard : public QFrame
{
    Q_OBJECT
public:
    static constexpr int CellCount = 48;

    explicit RecScheduleBoard(QWidget *parent = nullptr);

    void setSlots(const QBitArray &cells);
    QBitArray timeSlots() const { return m_cells; }
    // Rebuilds the painted area from the cells and repaints.
    void refresh();

    // Pixel span of a cell, both edges included.
    QRect cellRect(int cell) const;
    double cellWidth() const { return m_cellWidth; }

signals:
    void checkStatusRequest();
    // A drag ended and changed the cells.
    void cellsPainted();

private slots:
    void doCheckStatus();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int rowAt(double y) const;
    int columnAt(double x) const;
    void updateGeometryValues();

    QRect m_selection{0, 0, -1, -1};
    QRect m_previousSelection{0, 0, -1, -1};
    QRegion m_region;
    QColor m_fill{0, 150, 30, 255};
    QColor m_grid{100, 100, 100, 255};
    int m_startRow = 0;
    int m_startColumn = 0;
    int m_currentRow = 0;
    int m_currentColumn = 0;
    double m_cellWidth = 1;
    double m_rowHeight = 1;
    QBitArray m_cells{CellCount};
    bool m_setMode = true;
    bool m_dragging = false;
};

// The board under its hour scale (0 2 4 ... 22 0), drawn in the 25 pixels
// above it.
class RecScheduleWidget : public QFrame
{
    Q_OBJECT
public:
    explicit RecScheduleWidget(QWidget *parent = nullptr);

    void setSlots(const QBitArray &cells);
    QBitArray timeSlots() const;
    RecScheduleBoard *board() const { return m_board; }

public slots:
    void doRefreshSchedule();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RecScheduleBoard *m_board;
    QColor m_labelColor{0, 0, 0, 255};
};

// One day row of the schedule page. A disabled row keeps and shows its
// cells but takes no mouse input; the page saves only enabled rows.
class Widget_RecordSche_time : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_RecordSche_time(QWidget *parent = nullptr);

    void setRowDisabled(bool disabled);
    bool isRowDisabled() const { return m_disabled; }
    void setSlots(const QBitArray &cells);
    void clearSlots();
    QBitArray timeSlots() const;
    RecScheduleWidget *scheduleWidget() const { return m_frame; }

private:
    RecScheduleWidget *m_frame;
    bool m_disabled = false;
};
