#pragma once

#include <QFrame>
#include <QPoint>

class QLabel;
class QToolButton;

// Drawn title bar of the frameless dialogs: a centred caption, a close
// button at the right end, and dragging the bar moves the window. A caption
// wider than the room beside the close button is cut at its end, never at
// its start, and the full title shows as its tool tip.
class Dialog_TitleBar : public QFrame
{
    Q_OBJECT
public:
    explicit Dialog_TitleBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setCloseButtonVisible(bool visible);

    QSize minimumSizeHint() const override;

    QLabel *captionLabel() const { return m_captionLabel; }
    QToolButton *closeButton() const { return m_closeButton; }

signals:
    void closeRequest();
    void moveWindowRequest(const QPoint &delta);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeCaption();

    QString m_title;
    QLabel *m_captionLabel = nullptr;
    QToolButton *m_closeButton = nullptr;
    bool m_dragging = false;
    QPoint m_lastGlobalPos;
};
