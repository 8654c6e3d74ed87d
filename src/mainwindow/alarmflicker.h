#pragma once

#include <QFrame>
#include <QPushButton>

class QTimer;

// A counter of arrived alarms that can pulse yellow to draw the eye.
class Flicker : public QPushButton
{
    Q_OBJECT
public:
    explicit Flicker(QWidget *parent = nullptr);

    void increment();
    void reset();
    int count() const { return m_count; }
    int alpha() const { return m_alpha; }

public slots:
    void doTimerTimeOut();
    void doClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    bool m_rising = true;
    int m_alpha = 0;
    int m_count = 0;
};

// The three alarm counters of the status bar: motion, alarm input, video loss.
class AlarmFlicker : public QFrame
{
    Q_OBJECT
public:
    explicit AlarmFlicker(QWidget *parent = nullptr);

    void resetAll();
    // The counter of an alarm kind; null for a kind that is not counted.
    Flicker *counterOf(int kind) const;

private:
    Flicker *m_motion = nullptr;
    Flicker *m_input = nullptr;
    Flicker *m_videoLoss = nullptr;
};
