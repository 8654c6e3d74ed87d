#pragma once

// The preview pane of the live display page: the channel's picture in a
// grey video area with the name and clock labels over it, which the user
// drags to place the device's on-screen display. Label positions are in
// the widget's own coordinates and always keep the whole label inside it.
// The clock shows the preview's played time, the device's own wall clock
// (no zone conversion), in the page's date and time formats. While a
// preview runs, the labels stay where the mouse finds them but are painted
// over the picture by the preview's draw callback, from an overlay drawn
// again only when a label moves or its text changes (the clock once a
// second), not on every picture.

#include "remoteconfig/framework/previewoverlay.h"

#include <QPoint>
#include <QWidget>

class PagePreview;
class QLabel;
class QTimer;

class NewNVRLiveVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NewNVRLiveVideoWidget(QWidget *parent = nullptr);

    void setChannelName(const QString &name);
    void setNamePos(QPoint pos);
    void setTimePos(QPoint pos);
    // The running preview the clock and the repaints follow; null: none.
    void setPreview(const PagePreview *preview);
    void setDateFormat(int dateFormat);
    void setTimeFormat(int timeFormat, int dateFormat);

    QPoint namePos() const { return m_namePos; }
    QPoint timePos() const { return m_timePos; }
    QWidget *videoArea() const { return m_video; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *timeLabel() const { return m_time; }
    // Keeps a label of that size inside the widget.
    QPoint clampToArea(QPoint pos, QSize label) const;
    // Paints the labels over the picture (the preview's draw callback), in
    // the video area's coordinates.
    void drawLabels(QPainter *painter);
    const PreviewOverlay &overlay() const { return m_overlay; }

public slots:
    void RefreshTime();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTime(const QString &pattern);
    // The clock's font, as large as lets the whole text fit its label.
    void fitClock();
    QList<QLabel *> stackedLabels() const;

    QWidget *m_video;
    QLabel *m_name;
    QLabel *m_time;
    QTimer *m_timer;
    const PagePreview *m_preview = nullptr;
    PreviewOverlay m_overlay;
    bool m_drawingLabels = false;
    int m_clockPixels = 0;
    QPoint m_namePos;
    QPoint m_timePos;
    QPoint m_pressPoint;
    QPoint m_dragPoint;
    bool m_dragging = false;
    bool m_moved = false;
    int m_dateFormat = 0;
    int m_timeFormat = 0;
};
