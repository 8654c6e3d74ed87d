/*
 * A small popup that lets the user switch sound on or off and drag a volume. User actions change
 * m_soundOn or m_volume and are then reported by signal, while showSoundState goes the other way
 * and only displays a state. The slider can be moved only while sound is on.
 */
#include "playback/widget_void.h"

#include "core/iconpath.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

widget_void::widget_void(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("widget_void"));
    resize(25, 165);
    setMinimumSize(25, 0);
    setMaximumSize(25, 200);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(QStringLiteral("Form"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    const QMargins margins = grid->contentsMargins();
    grid->setContentsMargins(0, margins.top(), 0, margins.bottom());
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(6);
    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setObjectName(QStringLiteral("voiceSlider"));
    m_slider->setFixedWidth(20);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    m_slider->setValue(50);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("audioBtn"));
    m_button->setMaximumSize(20, 20);
    column->addWidget(m_slider, 0, Qt::AlignHCenter);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    grid->addLayout(column, 0, 0);
    connect(m_button, &QPushButton::clicked, this, &widget_void::audioBtnRespond);
    connect(m_slider, &QSlider::sliderMoved, this, &widget_void::on_voiceSlider_sliderMoved);
    initState();
    // Popup makes this a window of its own even with a parent, and a click outside closes it.
    setWindowFlags(Qt::Popup);
}

void widget_void::initState()
{
    m_soundOn = true;
    m_volume = 50;
    m_slider->setEnabled(true);
    showIcon();
}

void widget_void::showIcon()
{
    m_button->setIcon(QIcon(iconPath(m_soundOn ? QStringLiteral("playback-sound_on")
                                               : QStringLiteral("playback-sound_off"))));
}

// Emits nothing, so showing a window's state does not come back as a user's switch.
void widget_void::showSoundState(bool on)
{
    m_soundOn = on;
    m_slider->setEnabled(on);
    showIcon();
}

void widget_void::audioBtnRespond()
{
    m_soundOn = !m_soundOn;
    m_slider->setEnabled(m_soundOn);
    emit audioSetSignal(m_soundOn ? 1 : 0);
    showIcon();
}

void widget_void::on_voiceSlider_sliderMoved(int position)
{
    const int maximum = m_slider->maximum();
    // Scales to percent with integer division. QSlider's default maximum is 99, so position 99
    // gives 100 and position 50 gives 5000 / 99 = 50. A maximum of 0 gives 0 instead of dividing
    // by it.
    m_volume = maximum > 0 ? position * 100 / maximum : 0;
    emit currentValueChanged(m_volume);
}
