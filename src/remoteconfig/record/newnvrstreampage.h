#pragma once

// The main, sub and mobile stream pages of newer recorders (pages 5, 8 and
// 9; parameters 570, 571, 572): one record per channel, shown one channel
// at a time, whose own capability entries give the resolutions, frame
// rates and bit rates offered. Edits stay in the records until Save sends
// exactly the records received. A channel the device sent no record for is
// not listed: nothing is shown for it and nothing stored into it.

#include "streamprofile.h"

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/paramdlg.h"

#include "device/configrecords.h"

#include <QPointer>

#include <vector>

class CheckBox;
class ComboBox;
class LineEdit;
class LuComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

class NewNvrStreamPage : public ParamDlg
{
    Q_OBJECT
public:
    NewNvrStreamPage(const StreamProfile &profile, QWidget *parent = nullptr);
    ~NewNvrStreamPage() override;

    void initPage() override;
    int setParam() override;

    const std::vector<NewNvrStreamRecord> &records() const { return m_records; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }

public slots:
    void OnChannelChanged(int row);
    void OnResChanged(int row);
    void OnFpsChanged(int row);
    void OnBitrateModeChanged(int mode);
    void OnRateCtrlChanged(int row);
    void OnVideoCodeTypeChanged(int row);
    void OnEnableClicked();
    void OnClickBtnCopy();
    void OnClickCopyButtonOk(quint64 ticked);

private:
    // Grid rows, in the main page's order; a profile leaves some out.
    enum Row { Resolution, FrameRate, Codec, CodecOption, Mode, Bitrate, Amr, Option, Audio, Scale,
               RateCtrl, Level, RowCount };
    struct ChannelStatus
    {
        int online = 0;
        int ipcDevType = 0;
        quint32 kind = 0;
        quint32 abilities = 0;
    };

    void buildWidgets();
    void addRow(QGridLayout *grid, Row row, const QString &label, QWidget *control);
    void setRowShown(Row row, bool shown);
    int readValues(bool defaults) override;
    void rebuildChannels(bool defaults);
    ChannelStatus statusOf(int channel) const;
    bool allowed(int channel) const;
    int channelOfRow(int row) const;
    // The record of a channel, or null when the device sent none.
    NewNvrStreamRecord *recordOf(int channel);
    int shownChannel() const { return channelOfRow(m_currentRow); }

    void showChannel();
    void storeChannel();
    void fillFrameRates(const StreamResolutionCap &entry, int frameRate);
    // Fills the bit-rate list from an entry; selects the item of data
    // `select` (none: -1).
    void fillBitrates(const StreamResolutionCap &entry, int select);
    void updateMaxLabels(int channel);
    void applyRecommendation(int kbps);
    void showBitrateEdit(bool edit);
    bool thirdModeFps() const;

    const StreamProfile &m_profile;
    std::vector<NewNvrStreamRecord> m_records;
    int m_currentRow = -1;
    int m_minBitrate = 0;
    int m_maxBitrate = 0;
    bool m_editShown = false;

    LuComboBox *m_channel;
    QPushButton *m_copyButton;
    CheckBox *m_enable = nullptr;
    ComboBox *m_resolution;
    ComboBox *m_frameRate;
    ComboBox *m_codec;
    ComboBox *m_codecOption;
    ComboBox *m_mode;
    ComboBox *m_bitrate;
    LineEdit *m_bitrateEdit;
    QLabel *m_kbpsLabel;
    QLabel *m_range;
    ComboBox *m_amr = nullptr;
    QLabel *m_maxFps = nullptr;
    QLabel *m_maxKbps = nullptr;
    ComboBox *m_option;
    ComboBox *m_audio;
    LineEdit *m_scale;
    ComboBox *m_rateCtrl;
    ComboBox *m_level;
    QLabel *m_labels[RowCount] = {};
    QWidget *m_controls[RowCount] = {};
    RemoteConfig::ChannelPicker *m_picker = nullptr;
};
