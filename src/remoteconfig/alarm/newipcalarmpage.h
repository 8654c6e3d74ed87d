#pragma once

#include "remoteconfig/framework/recordpage.h"

class CheckBox;
class ComboBox;

// An IP camera's alarm input (page 16 on cameras, parameter 531): type,
// alarm output and its time, an option, and recording on alarm. The record
// box shows only with the SD-card page; hidden, it still carries its byte.
class NewIPCAlarmPage : public RecordPage
{
    Q_OBJECT
public:
    explicit NewIPCAlarmPage(QWidget *parent = nullptr);

    void initPage() override;

public slots:
    void OnEnableRecordChanged();

private:
    ComboBox *m_type;
    ComboBox *m_outputTime;
    ComboBox *m_recordTime;
    CheckBox *m_option;
    CheckBox *m_output;
    CheckBox *m_record;
    QWidget *m_recordTimeRow;
};
