#pragma once

#include <QTableView>

// Table view that highlights the row under the mouse pointer through the
// hoverRow of its LuTableModel; the highlight goes over the header.
class LuTableView : public QTableView
{
    Q_OBJECT
public:
    explicit LuTableView(QWidget *parent = nullptr);

    void setHoverRow(int row);
    int hoverRow() const { return m_hoverRow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void repaintRow(int row);
    void clearHover();

    int m_hoverRow = -1;
};
