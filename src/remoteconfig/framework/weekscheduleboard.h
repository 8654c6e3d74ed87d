#pragma once

// The week schedule board: one channel's week as 7 days by 48 half hours,
// each cell a byte whose bits are schedule types, drawn as one band per
// enabled type. A drag (or a click) toggles the chosen type in the cells it
// covers. The board edits a table that belongs to its page; bits of types
// it does not show stay as they are.
//
// Two twins: the recorder board (up to six types; every drag reports an
// edit) and the three-type board (the first drag after its page cleared
// the flag reports one). The frame draws the hour ruler and day names.

#include <QFrame>
#include <QPixmap>
#include <QPoint>

namespace WeekSlots {
inline constexpr int Days = 7;
inline constexpr int Slots = 48;
inline constexpr int Size = Days * Slots;
} // namespace WeekSlots

class WeekScheduleBoard : public QFrame
{
public:
    // The colour of type t (0 to 5).
    static QColor typeColor(int type);

    void setScheduleData(quint8 *table);
    quint8 *scheduleData() const { return m_table; }
    void setRecordType(int type) { m_type = type; }
    int recordType() const { return m_type; }
    void setModified(bool modified) { m_modified = modified; }
    bool modified() const { return m_modified; }
    int enabledTypes() const { return m_mask; }
    int bandCount() const { return m_bands; }

    // The cell of a point (clamped to the table), for tests and the frame.
    QRect cellRect(int day, int slot) const;

protected:
    WeekScheduleBoard(QWidget *parent, int mask, int typeLimit, bool flagPerDrag);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();
    void toggle(const QPoint &from, const QPoint &to);

    quint8 *m_table = nullptr;
    int m_type = 0;
    bool m_modified = false;
    int m_mask;
    int m_bands = 0;
    bool m_flagPerDrag;
    bool m_dragging = false;
    QPoint m_press;
    QPoint m_current;
    double m_cellWidth = 0;
    double m_rowHeight = 0;
    double m_bandHeight = 0;
    QPixmap m_pixmap;
};

class NewNvrScheduleBoard : public WeekScheduleBoard
{
public:
    NewNvrScheduleBoard(QWidget *parent, int mask);
};

class NewDVRScheduleBoard : public WeekScheduleBoard
{
public:
    NewDVRScheduleBoard(QWidget *parent, int mask);
};

class WeekScheduleFrame : public QFrame
{
public:
    WeekScheduleBoard *board() const { return m_board; }
    void setScheduleData(quint8 *table);
    void setRecordType(int type);
    void setModified(bool modified);

protected:
    WeekScheduleFrame(QWidget *parent, WeekScheduleBoard *board);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WeekScheduleBoard *m_board;
    QStringList m_days;
    double m_cellWidth = 0;
    double m_rowHeight = 0;
};

class NewNvrScheduleFrame : public WeekScheduleFrame
{
public:
    NewNvrScheduleFrame(QWidget *parent, int mask);
};

class NewDVRScheduleFrame : public WeekScheduleFrame
{
public:
    NewDVRScheduleFrame(QWidget *parent, int mask);
};
