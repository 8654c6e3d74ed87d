#pragma once

// The alarm inputs of a recorder (parameter 518, one 72-byte record per
// channel): how the device reacts when an input fires. The input selector
// offers the inputs that have a record (an input at or beyond the records
// the device sent has nothing its edits could be written into).

#include "remoteconfig/framework/channelpicker.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QList>
#include <QPointer>

#include <array>

class CheckBox;
class ComboBox;
class LuComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class RecScheduleBox;

class AlarmPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int PageIndex = 16;

    explicit AlarmPage(QWidget *parent = nullptr);
    ~AlarmPage() override;

    void initPage() override;
    int setParam() override;

    const QList<QByteArray> &records() const { return m_records; }
    int shownInput() const { return m_shown; }
    CopyWidget *copyDialog() const { return m_picker->copyDialog(); }

public slots:
    void OnCbnSelchangeComboCh();
    void OnBnClickedCheckAll();
    void OnBnClickedButtonCopy();
    void clickCopyButtonOk(quint64 ticked);
    void OnBnClickedCheckRec();
    void OnBnClickedCheckCh1();

private:
    int readValues(bool defaults) override;
    void fillInputs();
    void storeInput();
    void showInput(int n);
    bool extended() const;

    QList<QByteArray> m_records;
    int m_shown = -1;
    int m_inputs = 0;
    int m_outputs = 0;
    bool m_loaded = false;
    RemoteConfig::ChannelPicker *m_picker = nullptr;

    QPushButton *m_copyButton;
    LuComboBox *m_input;
    CheckBox *m_check1475;
    ComboBox *m_type;
    CheckBox *m_check1476;
    QLabel *m_outputTimeLabel;
    ComboBox *m_outputTime;
    ComboBox *m_combo1477;
    CheckBox *m_check1472;
    QLabel *m_label1472;
    ComboBox *m_combo1472;
    CheckBox *m_output;
    QLabel *m_outputsLabel;
    RecScheduleBox *m_outputs16;
    QGroupBox *m_recordGroup;
    CheckBox *m_record;
    ComboBox *m_recordTime;
    CheckBox *m_checkAll;
    QGroupBox *m_channelGroup;
    std::array<CheckBox *, 64> m_channels{};
};
