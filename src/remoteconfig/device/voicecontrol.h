#pragma once

#include "remoteconfig/framework/recordpage.h"

class CheckBox;
class ComboBox;

// Voice control and the audio codec (page 37, parameter 581). Devices of
// the camera family name the G726 rate in the codec; others pick it from
// the bit-rate list, which G.711 fixes at 64k.
class VoiceControl : public RecordPage
{
    Q_OBJECT
public:
    explicit VoiceControl(QWidget *parent = nullptr);

    void initPage() override;

public slots:
    void OnVoiceCtrlClicked();
    void OnAudioCodeTypeChanged();

protected:
    void showRecord() override;

private:
    CheckBox *m_voice;
    ComboBox *m_choice1986;
    ComboBox *m_choice1987;
    ComboBox *m_codec;
    ComboBox *m_bitRate;
    QWidget *m_bitRateRow;
};
