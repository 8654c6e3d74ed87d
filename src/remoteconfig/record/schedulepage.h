#pragma once

// The record schedule of older recorders (parameter 520): one channel and
// one week day at a time, a row of 24 hour toggles per record type, and on
// channels that offer it a second record mode with two choices per day.
// The records stay in memory, with the edits of every channel and day,
// until Save writes exactly the records read.

#include "remoteconfig/framework/channelrecords.h"

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QPointer>

#include <array>

class ComboBox;
class LuComboBox;
class QLabel;
class QPushButton;
class QWidget;
class RecScheduleBox;

class SchedulePage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int Types = 3;

    explicit SchedulePage(QWidget *parent);

    int setParam() override;
    void initPage() override;

    RecScheduleBox *row(int type) const { return m_rows[size_t(type)]; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }
    const ChannelRecords &records() const { return m_records; }

public slots:
    void doChannelComboBoxChanged();
    void doModeComboBoxChanged();
    void doWeekComboBoxChanged();
    void copyWindows();
    void clickCopyButtonOk(quint64 ticked);
    void weekCpoyWindows();
    void clickWeekCopyButtonOk(quint64 ticked);

private:
    void storeDay(int channel, int day);
    void showDay(int channel, int day);
    void selectChannelDay(int channel, int day, bool storeFirst);
    void showMode(int mode);
    void rebuildChannels();
    int readValues(bool defaults) override;
    QString channelText(int channel) const;

    ChannelRecords m_records;
    int m_mode = 0;
    int m_channel = -1;
    int m_day = 0;
    QLabel *m_modeLabel;
    ComboBox *m_modeCombo;
    LuComboBox *m_channelCombo;
    QPushButton *m_copy;
    LuComboBox *m_weekCombo;
    QPushButton *m_weekCopy;
    std::array<QWidget *, Types> m_legends{};
    std::array<RecScheduleBox *, Types> m_rows{};
    QWidget *m_choices;
    ComboBox *m_comboA;
    ComboBox *m_comboB;
    RemoteConfig::ChannelPicker *m_picker = nullptr;
};
