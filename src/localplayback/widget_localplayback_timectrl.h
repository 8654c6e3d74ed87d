#pragma once

#include <QTime>
#include <QWidget>

class LocalTimeRuler_label;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class widget_Localplayback_ProgressBar;

// The 32 rows of the time line in display order, with the table that finds
// each window's row after rows were swapped.
class widget_Localplayback_AllBars : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RowCount = 32;

    explicit widget_Localplayback_AllBars(QWidget *parent = nullptr);

    widget_Localplayback_ProgressBar *rowAt(int position) const;
    // Display position of the row that shows the window, -1 when none.
    int positionOfWindow(int window) const;
    void swapRows(int a, int b);
    bool isSynchronous() const { return m_synchronous; }
    void setSynchronous(bool on) { m_synchronous = on; }

signals:
    void mouseMoveSignal(QTime hover);
    void SendChangePos(QTime time, int position);
    void MousePressSignal(int position);

public slots:
    void zoomChangeRes(int step, QTime start);
    void beginTimeChange(QTime start);
    void rulerWidthChange(int pixels);
    void mouseMoveRes(QTime hover);
    void SendChangePosRes(QTime time, int window);
    void ShowSynMousePointer(int x, bool shown);
    void progressBarPressRes();

private:
    int positionOfSender() const;
    void relayout();

    QList<widget_Localplayback_ProgressBar *> m_rows;
    int m_windowRow[RowCount];
    bool m_synchronous = false;
    QVBoxLayout *m_layout;
};

// The strip above the rows: the scale between its move and zoom buttons.
class widget_Localplayback_TimeRuler : public QWidget
{
    Q_OBJECT
public:
    explicit widget_Localplayback_TimeRuler(QWidget *parent = nullptr);
    LocalTimeRuler_label *scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LocalTimeRuler_label *m_scale;
};

// The time line under the local playback windows: one row of record spans
// per window, the play pointers, and seeking by double click. Rows are
// addressed by display position; a row keeps the number of the window
// whose files it shows.
class widget_Localplayback_timectrl : public QWidget
{
    Q_OBJECT
public:
    explicit widget_Localplayback_timectrl(QWidget *parent = nullptr);

    void clearRow(int position);
    void bindRow(int position);
    void refreshRow(int position);
    int rowFileCount(int position) const;
    void selectRow(int position);
    void swapRows(int a, int b);
    void fitToDay();
    void setRowTime(int position, const QTime &time);
    void setRowPlaying(int window, bool playing, bool synchronous);

    LocalTimeRuler_label *scale() const;
    widget_Localplayback_AllBars *bars() const { return m_bars; }

signals:
    void SendChangePos(QTime time, int position);
    void sendProgressbarPress(int position);

public slots:
    void SendChangePosRes(QTime time, int position);

private:
    widget_Localplayback_TimeRuler *m_ruler;
    QScrollArea *m_scroll;
    widget_Localplayback_AllBars *m_bars;
};
