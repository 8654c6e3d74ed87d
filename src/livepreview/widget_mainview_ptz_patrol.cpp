/*
 * Builds the form in which one patrol point is entered or changed, and hands the result back as
 * text. A caller may preload the fields through setValues, then waits for doneRequest. Yes copies
 * the fields into the stored strings before it signals acceptance, while Cancel signals without
 * touching them, so the strings are meaningful only after acceptance.
 */
#include "livepreview/widget_mainview_ptz_patrol.h"

#include "core/languagetable.h"
#include "widgets/lucombobox.h"
#include "widgets/luitemdelegate.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

Widget_MainView_PTZ_Patrol::Widget_MainView_PTZ_Patrol(QWidget *parent)
    : Widget_DialogBase(parent), m_presetBox(new LuComboBox(this)),
      m_intervalSpin(new QSpinBox(this)), m_speedSpin(new QSpinBox(this))
{
    setFixedSize(292, 188);
    const struct
    {
        int text, y;
    } labels[] = {{1061, 32}, {1060, 60}, {1062, 88}};
    for (const auto &l : labels)
        (new QLabel(languageText(l.text), this))->setGeometry(12, l.y, 132, 16);
    m_presetBox->setObjectName(QStringLiteral("patrolcomboBox"));
    m_presetBox->setGeometry(150, 32, 111, 22);
    m_presetBox->setItemDelegate(new LuItemDelegate(m_presetBox));
    // Item n - 1 stands for preset n, so preset 12 sits at index 11; callers of setValues must
    // pass the index, not the preset number.
    for (int n = 1; n <= 255; ++n)
        m_presetBox->addItem(languageText(1063) + QString::number(n));
    m_presetBox->setCurrentIndex(0);
    m_intervalSpin->setObjectName(QStringLiteral("patrolintervalspin"));
    m_intervalSpin->setGeometry(150, 60, 111, 22);
    m_intervalSpin->setRange(1, 30);
    m_speedSpin->setObjectName(QStringLiteral("patrolspeedspin"));
    m_speedSpin->setGeometry(150, 88, 111, 22);
    m_speedSpin->setRange(1, 40);
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("patrolframe"));
    strip->setFrameShape(QFrame::StyledPanel);
    strip->setFrameShadow(QFrame::Raised);
    strip->setGeometry(0, 140, 292, 50);
    auto *yes = new QPushButton(languageText(1498), strip);
    yes->setObjectName(QStringLiteral("m_btnYes"));
    yes->setGeometry(111, 15, 80, 24);
    auto *no = new QPushButton(languageText(1496), strip);
    no->setObjectName(QStringLiteral("m_btnCancel"));
    no->setGeometry(201, 15, 80, 24);
    connect(yes, &QPushButton::clicked, this, &Widget_MainView_PTZ_Patrol::additems);
    connect(no, &QPushButton::clicked, this, &Widget_MainView_PTZ_Patrol::cancel);
}

// The spin boxes clamp to their ranges: a speed text that is no number converts to 0 and shows as
// 1, and an interval of 45 becomes 30.
void Widget_MainView_PTZ_Patrol::setValues(int presetIndex, int interval, const QString &speed)
{
    m_presetBox->setCurrentIndex(presetIndex);
    m_intervalSpin->setValue(interval);
    m_speedSpin->setValue(speed.toInt());
}

void Widget_MainView_PTZ_Patrol::additems()
{
    // The texts are stored before the signal, since a directly connected receiver may read them
    // while the emit is still running.
    m_preset = m_presetBox->currentText();
    m_interval = m_intervalSpin->text();
    m_speed = m_speedSpin->text();
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

void Widget_MainView_PTZ_Patrol::cancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}
