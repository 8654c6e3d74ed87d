#pragma once

#include <QLabel>
#include <QTime>

// The scale of the local playback time line: twelve divisions of `step`
// seconds from `start`, zoomed by level (2 hours to 5 minutes per
// division), moved by buttons or by dragging.
class LocalTimeRuler_label : public QLabel
{
    Q_OBJECT
public:
    explicit LocalTimeRuler_label(QWidget *parent = nullptr);

    int step() const { return m_step; }
    int level() const { return m_level; }
    QTime start() const;
    QTime centre() const;
    QTime hoverTime() const { return m_hover; }
    int pixelsPerDivision() const { return m_pixels; }
    // Fits the view so that it starts at dayStart with the given step; the
    // zoom level stays.
    void fit(const QTime &dayStart, int step);
    QTime timeAt(int x) const;
    int xOfTime(const QTime &time) const;
    // x of every tick painted, for the painter and its tests.
    QList<int> tickPositions() const;

signals:
    void ZoomChangeSignal(int step, QTime start);
    void RulerWidthChange(int pixels);

public slots:
    void forward();
    void back();
    void zoomout();
    void zoomin();
    void ZoomChange();
    void mouseMoveRes(QTime hover);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void announce();

    int m_pixels = 0;
    int m_step = 7200;
    int m_level = 0;
    int m_start = 12 * 3600;
    int m_centre = 0;
    QTime m_hover;
    bool m_pressed = false;
    QPoint m_lastPos;
};
