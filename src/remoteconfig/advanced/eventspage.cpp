/*
 * Edits three fixed-size event records in memory and writes them back to the device together.
 * readValues loads the records, showRecord copies one into the widgets, and storeRecord copies the
 * widgets back before another record is shown or the set is written. Both copies depend on the
 * output count and the list entries that initPage sets up. The output count also decides which
 * control stands for the outputs: none, an on/off list or a row of buttons.
 */
#include "eventspage.h"

#include "remoteconfig/framework/alarmoptions.h"

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

constexpr int RecordSize = int(sizeof(EventHandlingRecord));
constexpr int EventCount = 3;

constexpr auto &at = recordByte;

constexpr auto &put = setRecordByte;

QLabel *label(int textId, int width)
{
    auto *l = new QLabel(languageText(textId));
    l->setFixedSize(width, 23);
    return l;
}

ComboBox *combo(const char *name, int width)
{
    return formCombo(name, width);
}

CheckBox *check(int textId, const char *name)
{
    return formCheck(name, languageText(textId));
}

} // namespace

EventsPage::EventsPage(QWidget *parent)
    : ParamDlg(parent), m_event(new LuComboBox), m_group(new GroupBox),
      m_outputLabel(label(1473, 115)), m_output(combo("output", 135)),
      m_outputBox(new RecScheduleBox(nullptr, 1, false)), m_outputTimeLabel(label(1478, 150)),
      m_outputTime(combo("outputTime", 200)), m_label1477(label(1477, 150)),
      m_combo1477(combo("option1477", 200)), m_check1475(check(1475, "check1475")),
      m_check1476(check(1476, "check1476"))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(69));
    m_event->setObjectName(QStringLiteral("event"));
    m_event->setFixedSize(200, 23);
    m_group->setObjectName(QStringLiteral("handled"));
    m_group->setTitle(languageText(1494));
    m_group->setCheckable(true);
    m_group->setChecked(false);
    m_outputBox->setObjectName(QStringLiteral("outputs"));
    m_outputBox->setButtonSize(30, 20);
    m_outputBox->hideAllButton();
    m_outputBox->setButtonStyleSheet(QCoreApplication::translate(
        "EventsPage", ":checked {background-color: rgb(0, 147, 220);}"));
    m_outputBox->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(infoLabel());
    auto *top = new QHBoxLayout;
    top->addWidget(label(70, 150));
    top->addWidget(m_event);
    top->addStretch();
    layout->addLayout(top);
    auto *grid = new QGridLayout(m_group);
    grid->addWidget(m_outputLabel, 0, 0);
    grid->addWidget(m_output, 0, 1);
    grid->addWidget(m_outputBox, 0, 1, 1, 2);
    grid->addWidget(m_outputTimeLabel, 1, 0);
    grid->addWidget(m_outputTime, 1, 1);
    grid->addWidget(m_label1477, 2, 0);
    grid->addWidget(m_combo1477, 2, 1);
    grid->addWidget(m_check1475, 3, 0);
    grid->addWidget(m_check1476, 3, 1);
    layout->addWidget(m_group);
    layout->addStretch();
}

// The time list is filled, encoded and decoded with this same answer, because an index only has
// meaning against the list it was taken from. With the edition flag set, type 3 is the one type
// that gets the other list.
bool EventsPage::extended() const
{
    // The list shown follows the code stored.
    const int type = deviceType() == 6 ? 0 : deviceType();
    return Settings::instance()->editionFlag(EditionFlag::LongAlarmListsB) && type != 3;
}

void EventsPage::initPage()
{
    {
        // On a repeated call the selector is already connected. Unblocked, the refill would run
        // doChannelComboBoxChanged and store the widgets into a record in the middle of the setup.
        const QSignalBlocker quiet(m_event);
        m_event->clear();
        for (int id : {71, 72, 73})
            m_event->addItem(languageText(id));
        m_event->setCurrentIndex(0);
    }
    AlarmOptions::fill(m_outputTime, AlarmOptions::outputTimeTexts(extended()));
    AlarmOptions::fill(m_combo1477, {1492, 1507, 1508, 1510, 1511});
    // Without device information the count is 0, which hides the output controls together with
    // their time.
    m_outputs = deviceInfo() ? AlarmOptions::outputCount(deviceInfo()->block) : 0;
    if (m_outputs == 0) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_outputLabel, m_output, m_outputBox,
                                                           m_outputTimeLabel, m_outputTime})
            w->hide();
    } else if (m_outputs == 1) {
        // Index 0 is off and index 1 is on; storeRecord and showRecord both count on this order.
        AlarmOptions::fill(m_output, {1492, 1491});
        m_output->show();
        m_outputBox->hide();
    } else {
        m_outputBox->setButtonCount(m_outputs);
        m_output->hide();
        m_outputBox->show();
    }
    OnBnClickedCheckAlarm();
    OnBnClickedCheckOutput();
    // The unique connections let initPage run again without doubling the handlers, which would
    // otherwise store and show twice for one selection.
    connect(m_event, &QComboBox::currentIndexChanged, this, &EventsPage::doChannelComboBoxChanged,
            Qt::UniqueConnection);
    connect(m_output, &QComboBox::currentIndexChanged, this, &EventsPage::OnBnClickedCheckOutput,
            Qt::UniqueConnection);
    // The clicked signal comes from the user's clicks and not from setChecked, so showRecord has
    // to call the handler itself.
    connect(m_group, &QGroupBox::clicked, this, &EventsPage::OnBnClickedCheckAlarm,
            Qt::UniqueConnection);
}

int EventsPage::readValues(bool defaults)
{
    QList<QByteArray> read;
    const int result = AlarmOptions::queryRecords(session(), DODIV_PARAM_EVENTS, RecordSize, false,
                                                  defaults, &read);
    // The three records or none: a reply without all of them is no read.
    m_loaded = result == 0 && read.size() == EventCount;
    // A failed query passes its own code on. A query that succeeds with the wrong number of
    // records returns 1, so the caller still sees a failure, and the page stays disabled.
    if (!m_loaded) {
        setEnabled(false);
        return result != 0 ? result : 1;
    }
    m_records = read;
    // m_next starts at 2, the record behind the selector's first item, so the first read shows
    // what the selector names.
    showRecord(m_next);
    setPageReady();
    setEnabled(true);
    return 0;
}

int EventsPage::setParam()
{
    // Nothing may be written before a complete read, since the records would be missing or out of
    // date.
    if (!m_loaded)
        return 1;
    // Edits to the record on display exist only in the widgets until this call, so it must come
    // before the write.
    storeRecord();
    showRecord(m_shown);
    return AlarmOptions::writeRecords(session(), DODIV_PARAM_EVENTS, m_records);
}

void EventsPage::storeRecord()
{
    // Before the first read the list is empty, and a change of the selector then stores nothing.
    if (m_shown < 0 || m_shown >= m_records.size())
        return;
    QByteArray &r = m_records[m_shown];
    if (m_outputs == 1) {
        // A single output is kept in two places, the general output byte and the first byte of the
        // per-output array, and both get the same value.
        const int on = m_output->currentIndex() > 0 ? 1 : 0;
        put(r, offsetof(EventHandlingRecord, output), on);
        put(r, offsetof(EventHandlingRecord, outputs), on);
    } else {
        // With no output or several, no widget stands for this byte, so the state that showRecord
        // remembered goes back as 0 or 1.
        put(r, offsetof(EventHandlingRecord, output), m_outputState ? 1 : 0);
    }
    if (m_outputs > 1) {
        // The box has one row, so its bits are in element 0. With four outputs, mask 5 writes the
        // bytes 1, 0, 1, 0; bytes past the output count keep their values.
        const quint32 mask = m_outputBox->checkedMask()[0];
        for (int i = 0; i < m_outputs; ++i)
            put(r, int(offsetof(EventHandlingRecord, outputs)) + i, (mask >> i) & 1);
    }
    if (m_outputTime->currentIndex() >= 0)
        put(r, offsetof(EventHandlingRecord, output_time),
            AlarmOptions::encodeOutputTime(m_outputTime->currentIndex(), extended()));
    // Index -1 means the stored value had no entry in the list. Skipping it keeps the device's
    // byte: a stored 7 in this five-entry list shows as blank and is written back as 7.
    if (m_combo1477->currentIndex() >= 0)
        put(r, offsetof(EventHandlingRecord, option1477), m_combo1477->currentIndex());
    put(r, offsetof(EventHandlingRecord, enable), m_group->isChecked() ? 1 : 0);
    put(r, offsetof(EventHandlingRecord, option1476), m_check1476->isChecked() ? 1 : 0);
    put(r, offsetof(EventHandlingRecord, option1475), m_check1475->isChecked() ? 1 : 0);
}

void EventsPage::showRecord(int n)
{
    // Set even when n is out of range; storeRecord makes the same range check, so such a value
    // does no harm there.
    m_shown = n;
    if (n < 0 || n >= m_records.size())
        return;
    const QByteArray &r = m_records[n];
    m_outputState = at(r, offsetof(EventHandlingRecord, output)) != 0;
    m_outputTime->setCurrentIndex(
        AlarmOptions::decodeOutputTime(at(r, offsetof(EventHandlingRecord, output_time)), extended()));
    const int v1477 = at(r, offsetof(EventHandlingRecord, option1477));
    m_combo1477->setCurrentIndex(v1477 < m_combo1477->count() ? v1477 : -1);
    if (m_outputs == 1)
        m_output->setCurrentIndex(m_outputState ? 1 : 0);
    if (m_outputs > 1) {
        // The reverse of storeRecord's loop: the bytes 1, 0, 1 give mask 5, and a nonzero byte
        // counts as one set bit.
        int mask = 0;
        for (int i = 0; i < m_outputs; ++i)
            mask |= (at(r, int(offsetof(EventHandlingRecord, outputs)) + i) ? 1 : 0) << i;
        m_outputBox->setCheckedMask(mask);
    }
    m_group->setChecked(at(r, offsetof(EventHandlingRecord, enable)) != 0);
    m_check1475->setChecked(at(r, offsetof(EventHandlingRecord, option1475)) != 0);
    m_check1476->setChecked(at(r, offsetof(EventHandlingRecord, option1476)) != 0);
    OnBnClickedCheckAlarm();
}

void EventsPage::doChannelComboBoxChanged()
{
    const int item = m_event->currentIndex();
    if (item < 0 || item > 2)
        return;
    m_next = 2 - item;
    // storeRecord works on m_shown, the record being left, so it must run before showRecord moves
    // m_shown to the new one.
    storeRecord();
    showRecord(m_next);
}

void EventsPage::OnBnClickedCheckAlarm()
{
    const bool on = m_group->isChecked();
    m_label1477->setEnabled(on);
    m_combo1477->setEnabled(on);
    // Ticking a group box enables its children, so the rule for the time row has to be applied
    // again afterwards.
    if (on)
        OnBnClickedCheckOutput();
    update();
}

void EventsPage::OnBnClickedCheckOutput()
{
    // Without the single output's list (several outputs) the time is
    // always offered.
    const bool on = m_outputs > 1 || m_output->currentIndex() != 0;
    m_outputTimeLabel->setEnabled(on);
    m_outputTime->setEnabled(on);
}
