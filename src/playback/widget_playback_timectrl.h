#pragma once

#include "playback/playbacktypes.h"
#include "playback/rulerscale.h"

#include <QList>
#include <QPoint>
#include <QTime>
#include <QVector>
#include <QWidget>

class QToolButton;

// The 24-hour time ruler under the remote playback windows: one bar row
// per window with the records its day search found, a pointer per window
// that plays alone (or one shared pointer while the page plays its windows
// together), zoom and scrolling of the scale, and a click into a row to
// seek (SendChangePos). It draws everything itself and holds no device
// state. GUI thread only.
class Widget_Playback_TimeCtrl : public QWidget
{
    Q_OBJECT
public:
    // Height with four rows shown and with one.
    static constexpr int FourRowHeight = 130;
    static constexpr int OneRowHeight = 55;

    explicit Widget_Playback_TimeCtrl(QWidget *parent = nullptr);

    int rowCount() const { return int(m_rows.size()); }

    void addRecord(int row, quint32 colour, const DODivRecordItem &item);
    void clearRecords(int row);
    // The row's entries; the download dialog rewrites their download status.
    QList<RulerRecordEntry> records(int row) const;
    QList<RulerRecordEntry> *recordsOf(int row);
    int recordCount(int row) const;
    // With sync the shared pointer mode is switched (row ignored); otherwise
    // the row's pointer shows or hides.
    void setPlaying(int row, bool on, bool sync);
    void setPointerTime(int row, int hour, int minute, int second, bool sync);
    // The number of windows of the page's layout: 4 shows four rows, any
    // other count the current row alone. The height follows.
    void setLayoutCount(int count);
    int layoutCount() const { return m_layoutCount; }
    void setCurrentRow(int row);
    int currentRow() const { return m_currentRow; }
    int recordType(int row) const;

    const RulerScale &scale() const { return m_scale; }
    bool isSynchronous() const { return m_sync; }
    QString hoverText() const { return m_hoverText; }
    // The row drawn at row position pos; -1 when none.
    int shownRow(int pos) const;
    int shownRowCount() const;

public slots:
    void setRectType(int row, int type);
    void btnZoomIn();
    void btnZoomOut();
    void btnNext();
    void btnForward();

signals:
    // A time to seek to and the row, or -1 for the synchronous group.
    void SendChangePos(const QTime &time, int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Row
    {
        QTime pointer;
        bool playing = false;
        QList<RulerRecordEntry> entries;
        int recordType = -1;
    };

    QToolButton *makeButton(const QString &icon, int tip);
    void placeButtons();
    bool inBand(const QPoint &p) const;
    bool inRows(const QPoint &p) const;
    int rowAt(const QPoint &p) const;
    QTime endOfLastEntry(int row) const;
    void scaleChanged();
    void refreshHover(int x);

    void paintRow(class QPainter &painter, int pos, int row);
    void paintPointers(class QPainter &painter);

    RulerScale m_scale;
    QVector<Row> m_rows;
    int m_layoutCount = 4;
    int m_currentRow = 0;
    bool m_sync = false;
    QTime m_sharedPointer;

    bool m_pressedInBand = false;
    bool m_pressedInRows = false;
    bool m_pressLine = false;
    int m_pressX = 0;
    int m_pressedRow = -1;
    QPoint m_lastPos;
    QPoint m_previousPos;
    QString m_hoverText;

    QToolButton *m_earlier = nullptr;
    QToolButton *m_later = nullptr;
    QToolButton *m_finer = nullptr;
    QToolButton *m_coarser = nullptr;
};
