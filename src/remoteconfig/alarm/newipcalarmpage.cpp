/*
 * Builds a form over one IpcAlarmRecord and leaves the exchange of that record to RecordPage. The
 * constructor lays out the controls and ties them to fields of the record; initPage then fills the
 * lists and sets what is visible at the start. Ticking the record box shows the record time row
 * and unticking it hides the row again.
 */
#include "newipcalarmpage.h"

#include "alarmtimes.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

NewIPCAlarmPage::NewIPCAlarmPage(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_IPC_ALARM,
                  .size = int(sizeof(IpcAlarmRecord)),
                  .carrier = Exchange::Element,
                  .form = Exchange::Buffer},
                 parent),
      m_type(AlarmTimes::list("type")), m_outputTime(AlarmTimes::list("outputTime")),
      m_recordTime(AlarmTimes::list("recordTime")), m_option(AlarmTimes::box(this, 1476, "option")),
      m_output(AlarmTimes::box(this, 1473, "alarmOutput")),
      m_record(AlarmTimes::box(this, 1937, "record"))
{
    infoLabel()->setText(languageText(2));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(20);
    layout->addWidget(infoLabel());
    addRow(layout, languageText(1989), m_type, 100, 0, 40);
    addRow(layout, languageText(1478), m_outputTime, 100, 0, 40);
    layout->addWidget(m_option);
    layout->addWidget(m_output);
    layout->addWidget(m_record);
    m_recordTimeRow = addRow(layout, languageText(1470), m_recordTime, 100, 0, 40);
    layout->addStretch();

    // Each control is bound by the offset of its field, so reordering IpcAlarmRecord needs no
    // change here, while a renamed field stops the build.
    form().addList(m_type, offsetof(IpcAlarmRecord, type));
    form().addList(m_outputTime, offsetof(IpcAlarmRecord, output_time));
    form().addFlag(m_option, offsetof(IpcAlarmRecord, option));
    form().addFlag(m_output, offsetof(IpcAlarmRecord, output));
    form().addFlag(m_record, offsetof(IpcAlarmRecord, record));
    form().addList(m_recordTime, offsetof(IpcAlarmRecord, record_time));
    // Connected after m_recordTimeRow is set, because the slot dereferences that row.
    connect(m_record, &QCheckBox::stateChanged, this, &NewIPCAlarmPage::OnEnableRecordChanged);
}

void NewIPCAlarmPage::initPage()
{
    // Emptied first so that a repeated call does not append the items twice.
    m_type->clear();
    m_type->addItems({languageText(7), languageText(8), languageText(1492)});
    m_type->setCurrentIndex(0);
    AlarmTimes::fill(m_outputTime);
    AlarmTimes::fill(m_recordTime);
    m_record->setChecked(false);
    // Hidden explicitly: stateChanged fires only on a change, so a box that was already unticked
    // would not have run the slot.
    m_recordTimeRow->hide();
    m_record->setVisible(sdCardPageShown() != 0);
}

void NewIPCAlarmPage::OnEnableRecordChanged()
{
    m_recordTimeRow->setVisible(m_record->isChecked());
}
