#pragma once

#include <QFrame>
#include <QLabel>
#include <QTime>

struct LocalPlayFileItem;

// The drawing area of one time line row: the spans of the files of its
// window, the play pointer and the press line with which the user seeks.
// The files are looked up in the tree model at paint time by the window
// number, so clearing the model's slots never leaves the row holding a
// stale list.
class LocalRecTimeLabel : public QLabel
{
    Q_OBJECT
public:
    LocalRecTimeLabel(int windowNumber, QWidget *parent = nullptr);

    int windowNumber() const { return m_window; }
    void setWindowNumber(int window) { m_window = window; }
    // Whether the row shows its window's files; cleared by clearRow.
    void setBound(bool bound);
    bool isBound() const { return m_bound; }
    int fileCount() const;
    // The spans drawn, as [left, right] x pairs inside the drawing area.
    QList<QPair<int, int>> spanRects() const;

    void setScale(int step, const QTime &start);
    void setStart(const QTime &start);
    void setPixels(int pixels);
    void setPlaying(bool playing, bool synchronous);
    void setPointerTime(const QTime &time);
    void setPressLine(int x, bool shown);
    void clearFlags();

    bool isPlaying() const { return m_playing; }
    bool isSynchronous() const { return m_synchronous; }
    QTime pointerTime() const { return m_pointerTime; }
    int pointerX() const { return m_pointerX; }
    QRect drawingRect() const { return m_rect; }
    QTime timeAt(int x) const;
    int xOfTime(const QTime &time) const;

signals:
    void mouseMove(QTime hover);
    void SendChangePos(QTime time, int window);
    void showSynMouseSignal(int x, bool shown);
    void progressBarPress();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const QList<LocalPlayFileItem> *files() const;
    bool inside(const QPoint &p) const;

    int m_step = 7200;
    int m_start = 12 * 3600;
    int m_pixels = 0;
    QRect m_rect;
    int m_window;
    bool m_bound = false;
    bool m_playing = false;
    bool m_synchronous = false;
    bool m_pressed = false;
    bool m_pressLine = false;
    int m_pressX;
    QTime m_pointerTime;
    int m_pointerX;
    QTime m_hover;
};

// One row of the time line: the window's number and its drawing area.
class widget_Localplayback_ProgressBar : public QFrame
{
    Q_OBJECT
public:
    widget_Localplayback_ProgressBar(int windowNumber, QWidget *parent = nullptr);

    LocalRecTimeLabel *area() const { return m_area; }
    QLabel *label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

private:
    QLabel *m_label;
    LocalRecTimeLabel *m_area;
    bool m_selected = false;
};
