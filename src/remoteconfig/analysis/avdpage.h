#pragma once

// The AVD detection page: per channel, whether abnormal-video detection
// runs, which of eight kinds it watches, a level of 1 to 5 and what an
// alarm sets off. One record per channel, read at once, edited a channel
// at a time in memory, copied to other channels and written on Save. The
// window never offers its button; it is complete and opens through its
// creation slot.

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/paramdlg.h"

#include "device/configrecords.h"

#include <QPointer>

#include <array>
#include <vector>

class CheckBox;
class ComboBox;
class GroupBox;
class QPushButton;
class RecScheduleBox;
class Slider;

class AVDPage : public ParamDlg
{
    Q_OBJECT
public:
    explicit AVDPage(QWidget *parent = nullptr);
    ~AVDPage() override;

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;

    const std::vector<AvdRecord> &records() const { return m_records; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }
    int shownChannel() const { return m_shown; }

public slots:
    void OnComboChannelChanged(int index);
    void OnClickBtnCopy();
    void OnClickCopyButtonOk(quint64 ticked);
    void OnChkRecordStatusChange();

private:
    void showChannel();
    void storeChannel();

    std::vector<AvdRecord> m_records;
    int m_shown = -1;
    bool m_loaded = false;
    RemoteConfig::ChannelPicker *m_picker = nullptr;

    ComboBox *m_channel;
    QPushButton *m_copyButton;
    Slider *m_level;
    std::array<CheckBox *, 8> m_kinds{};
    GroupBox *m_main;
    ComboBox *m_list1477;
    ComboBox *m_list1478;
    ComboBox *m_list1470;
    CheckBox *m_switch1472;
    CheckBox *m_switch1475;
    CheckBox *m_switch1476;
    CheckBox *m_switch1469;
    ComboBox *m_outputCombo;
    RecScheduleBox *m_outputRow;
    RecScheduleBox *m_recordRow;
};
