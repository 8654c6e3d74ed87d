#pragma once

#include <QWidget>

#include <memory>

class AlarmSoundPlayer;
class LuFileComboBox;
class QLabel;
class QPushButton;

// Third page of the local settings: the sound file of each kind of device
// alarm, with a horn button to hear it. It never writes the settings.
class widget_config_alarmsound : public QWidget
{
    Q_OBJECT
public:
    explicit widget_config_alarmsound(QWidget *parent = nullptr);
    ~widget_config_alarmsound() override;

    QString motionSoundPath() const;
    QString videoExceptionSoundPath() const;
    // Entry 0 of the alarm input box: the file chosen last.
    QString alarmInputSoundPath() const;
    void restoreDefaults();

public slots:
    void playmotionsound();
    void playvideosound();
    void playalarmsound();

private:
    void playFirstEntry(LuFileComboBox *box);

    QLabel *sound_motionlabel;
    LuFileComboBox *configsoundmotionBox;
    QPushButton *hornButton_1;
    QLabel *sound_videolabel;
    LuFileComboBox *configsoundvideoBox;
    QPushButton *hornButton_2;
    QLabel *sound_alarmlabel;
    LuFileComboBox *configsoundalarmBox;
    QPushButton *hornButton_3;
    // Made at the first press of a horn button.
    std::unique_ptr<AlarmSoundPlayer> testSound;
};
