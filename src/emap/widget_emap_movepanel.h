#pragma once

#include <QWidget>

class QSlider;
class QTimer;
class QToolButton;

// The map canvas's arrows, fit button, zoom buttons and zoom slider (per
// cent, 33 to 330). Holding an arrow or zoom button repeats its action.
// The panel only reports; the canvas pans and zooms.
class Widget_emap_movePanel : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_emap_movePanel(QWidget *parent = nullptr);
    ~Widget_emap_movePanel() override;

    static constexpr int RepeatMs = 150;

    QSlider *slider() const { return m_slider; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *leftButton() const { return m_left; }
    QToolButton *fitButton() const { return m_fit; }
    QToolButton *rightButton() const { return m_right; }
    QToolButton *downButton() const { return m_down; }
    QToolButton *largerButton() const { return m_larger; }
    QToolButton *smallerButton() const { return m_smaller; }
    QTimer *repeatTimer() const { return m_timer; }
    QToolButton *repeatingButton() const { return m_repeating; }

signals:
    void forwordToLeft();
    void forwordToUp();
    void forwordToDown();
    void forwordToRight();
    void fullScreen();
    void larger();
    void smaller();
    void valueChangedReq(int value);

public slots:
    void moveContinue();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void emitFor(QToolButton *button);

    QToolButton *m_up = nullptr;
    QToolButton *m_left = nullptr;
    QToolButton *m_fit = nullptr;
    QToolButton *m_right = nullptr;
    QToolButton *m_down = nullptr;
    QToolButton *m_larger = nullptr;
    QSlider *m_slider = nullptr;
    QToolButton *m_smaller = nullptr;
    QTimer *m_timer = nullptr;
    QToolButton *m_repeating = nullptr;
};
