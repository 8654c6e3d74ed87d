#pragma once

#include "widgets/widget_dialogbase.h"

class LuComboBox;
class QSpinBox;

// One point of a patrol path: a preset, a switching interval (1 to 30 s)
// and a speed (1 to 40). Keeps the three texts confirmed with Yes.
class Widget_MainView_PTZ_Patrol : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_MainView_PTZ_Patrol(QWidget *parent = nullptr);

    void setValues(int presetIndex, int interval, const QString &speed);
    QString presetString() const { return m_preset; }
    QString intervalString() const { return m_interval; }
    QString speedString() const { return m_speed; }
    LuComboBox *presetBox() const { return m_presetBox; }
    QSpinBox *intervalSpin() const { return m_intervalSpin; }
    QSpinBox *speedSpin() const { return m_speedSpin; }

public slots:
    void additems();
    void cancel();
    void getspinvalue(const QString &text) { m_interval = text; }
    void getspinvalue_2(const QString &text) { m_speed = text; }

private:
    QString m_preset;
    QString m_interval;
    QString m_speed;
    LuComboBox *m_presetBox;
    QSpinBox *m_intervalSpin;
    QSpinBox *m_speedSpin;
};
