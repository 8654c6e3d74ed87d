#pragma once

#include <QFrame>

class QPushButton;
class QSlider;

// The volume popup: a vertical volume slider over a sound on/off button.
class widget_void : public QFrame
{
    Q_OBJECT
public:
    explicit widget_void(QWidget *parent = nullptr);

    bool soundOn() const { return m_soundOn; }
    int volume() const { return m_volume; }
    QSlider *slider() const { return m_slider; }
    QPushButton *audioButton() const { return m_button; }
    // Shows the state of a window: its sound on or off.
    void showSoundState(bool on);

public slots:
    void audioBtnRespond();
    void on_voiceSlider_sliderMoved(int position);

signals:
    void audioSetSignal(int on);
    void currentValueChanged(int volume);

private:
    void initState();
    void showIcon();

    QSlider *m_slider = nullptr;
    QPushButton *m_button = nullptr;
    bool m_soundOn = true;
    int m_volume = 50;
};
