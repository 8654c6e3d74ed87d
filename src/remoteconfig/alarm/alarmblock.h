#pragma once

#include "remoteconfig/framework/recordpage.h"

class CheckBox;
class ComboBox;

// An IP camera's alarm block event (page 41, parameter 582): two options,
// the alarm output and recording on alarm. Without the SD-card page the
// output and record boxes are hidden and still carry their bytes; the
// size field goes back as read.
class AlarmBlock : public RecordPage
{
    Q_OBJECT
public:
    explicit AlarmBlock(QWidget *parent = nullptr);

    void initPage() override;

public slots:
    void OnEnableRecordChanged();

private:
    CheckBox *m_output;
    CheckBox *m_record;
    ComboBox *m_recordTime;
    QWidget *m_recordTimeRow;
};
