/*
 * Lays out the settings of the alarm block event and binds each control to a byte of
 * AlarmBlockRecord. The constructor registers the controls with the form, so reading and writing
 * the record needs no code here; initPage fills the time list and puts the controls in a start
 * state, and the record box then shows or hides the time row.
 */
#include "alarmblock.h"

#include "alarmtimes.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

AlarmBlock::AlarmBlock(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_ALARM_BLOCK,
                  .size = int(sizeof(AlarmBlockRecord)),
                  .condition = Exchange::OwnRecord,
                  .keepSize = true},
                 parent),
      m_output(AlarmTimes::box(this, 1473, "alarmOutput")),
      m_record(AlarmTimes::box(this, 1937, "record")), m_recordTime(AlarmTimes::list("recordTime"))
{
    infoLabel()->setText(languageText(1934));
    CheckBox *option1935 = AlarmTimes::box(this, 1935, "option1935");
    CheckBox *option1936 = AlarmTimes::box(this, 1936, "option1936");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(infoLabel());
    layout->addWidget(option1935);
    layout->addWidget(option1936);
    layout->addWidget(m_output);
    layout->addWidget(m_record);
    m_recordTimeRow = addRow(layout, languageText(1470), m_recordTime, 100);
    layout->addStretch();

    form().addFlag(option1935, offsetof(AlarmBlockRecord, option1935));
    form().addFlag(option1936, offsetof(AlarmBlockRecord, option1936));
    form().addFlag(m_output, offsetof(AlarmBlockRecord, output));
    form().addFlag(m_record, offsetof(AlarmBlockRecord, record));
    form().addList(m_recordTime, offsetof(AlarmBlockRecord, record_time));
    // stateChanged also fires for setChecked, so the time row follows values loaded by code as
    // well as clicks.
    connect(m_record, &QCheckBox::stateChanged, this, &AlarmBlock::OnEnableRecordChanged);
}

void AlarmBlock::initPage()
{
    AlarmTimes::fill(m_recordTime);
    m_record->setChecked(false);
    // Unticking a box that is already clear emits no stateChanged, so the row is hidden here
    // directly.
    m_recordTimeRow->hide();
    if (sdCardPageShown() == 0) {
        m_output->hide();
        m_record->hide();
    }
}

void AlarmBlock::OnEnableRecordChanged()
{
    m_recordTimeRow->setVisible(m_record->isChecked());
}
