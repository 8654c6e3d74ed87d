#pragma once

#include <QFrame>
#include <QPoint>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The 30 px title bar of a frameless window: logo, the client's name
// centred over the whole bar, and the lock, minimise, maximise and close
// buttons. Dragging the bar and double-clicking it are reported to the
// window.
class Widget_TitleBar : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_TitleBar(QWidget *parent = nullptr);

    // Puts a widget right after the logo (the main window's menu bar).
    void insertWidget(QWidget *widget);

    QLabel *titleLabel() const { return m_title; }
    QToolButton *lockButton() const { return m_lock; }
    QToolButton *minButton() const { return m_min; }
    QToolButton *maxButton() const { return m_max; }
    QToolButton *closeButton() const { return m_close; }

signals:
    // The mouse movement since the last report, in global coordinates.
    void moveWindowRequest(const QPoint &delta);
    void maxWindowRequest();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QLabel *m_logo = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_min = nullptr;
    QToolButton *m_max = nullptr;
    QToolButton *m_close = nullptr;
    QToolButton *m_lock = nullptr;
    QHBoxLayout *m_layout = nullptr;
    bool m_dragging = false;
    QPoint m_lastGlobalPos;
};
