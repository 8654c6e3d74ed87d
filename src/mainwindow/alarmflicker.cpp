/*
 * Shows three alarm counts side by side, with a yellow layer over each whose opacity moves one
 * step per timer tick. counterOf maps an alarm kind to its button, and increment raises the number
 * shown there. A click clears that one button, while resetAll clears all three through the same
 * reset.
 */
#include "alarmflicker.h"

#include "alarm/model_alarms.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

Flicker::Flicker(QWidget *parent) : QPushButton(parent), m_timer(new QTimer(this))
{
    setStyleSheet(QStringLiteral("QPushButton { background-color: transparent;border: none; }"));
    connect(m_timer, &QTimer::timeout, this, &Flicker::doTimerTimeOut);
    connect(this, &QPushButton::clicked, this, &Flicker::doClicked);
}

void Flicker::increment()
{
    ++m_count;
    setText(QString::number(m_count));
}

void Flicker::reset()
{
    if (m_timer->isActive())
        m_timer->stop();
    m_count = 0;
    // Blank rather than "0": a number shows only after the next increment.
    setText(QString());
    m_alpha = 0;
    update();
}

void Flicker::doTimerTimeOut()
{
    if (m_rising) {
        // From 0 the opacity reaches 240 after 12 ticks; the 13th would give 260, so it is held at
        // 255, the most QColor accepts, and the direction turns.
        m_alpha += 20;
        if (m_alpha > 255) {
            m_alpha = 255;
            m_rising = false;
        }
    } else {
        m_alpha -= 20;
        if (m_alpha < 0) {
            m_alpha = 0;
            m_rising = true;
        }
    }
    update();
}

void Flicker::doClicked()
{
    reset();
}

void Flicker::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Painted after the base class, so the layer lies over the number and hides it at full
    // opacity.
    painter.fillRect(rect(), QColor(255, 255, 0, m_alpha));
}

AlarmFlicker::AlarmFlicker(QWidget *parent)
    : QFrame(parent), m_motion(new Flicker(this)), m_input(new Flicker(this)),
      m_videoLoss(new Flicker(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_motion);
    layout->addWidget(m_input);
    layout->addWidget(m_videoLoss);
}

void AlarmFlicker::resetAll()
{
    m_motion->reset();
    m_input->reset();
    m_videoLoss->reset();
}

Flicker *AlarmFlicker::counterOf(int kind) const
{
    switch (kind) {
    case Model_Alarm::Motion:
        return m_motion;
    case Model_Alarm::AlarmInput:
        return m_input;
    case Model_Alarm::VideoLoss:
        return m_videoLoss;
    default:
        return nullptr;
    }
}
