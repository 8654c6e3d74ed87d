/*
 * Edits one alarm input record at a time out of a list read from the device. readValues fetches
 * the records into m_records and showInput loads the one at m_shown into the controls; storeInput
 * takes the controls back into that same record. The controls are shared by the inputs, so
 * storeInput has to run before another input is shown, before a copy and before the list is sent
 * in setParam. initPage comes first: it reads the device info and edition flags, which decide the
 * lists offered and which controls are visible. Several lists store their row number as the record
 * byte.
 */
#include "alarminputpage.h"

#include "remoteconfig/framework/alarmoptions.h"

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "device/deviceblocks.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

// Taken from the struct, so the query, the size field written by setParam and the copy length stay
// in step.
constexpr int RecordSize = int(sizeof(AlarmInputRecord));
constexpr int AlarmInputsAt = 168;

constexpr auto &at = recordByte;

constexpr auto &put = setRecordByte;

// Builds the value from single bytes, lowest first, so the result does not depend on the host's
// byte order: 01 02 00 00 gives 0x0201, which is 513.
quint32 u32(const QByteArray &r, int offset)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(at(r, offset + i)) << (8 * i);
    return v;
}

void putU32(QByteArray &r, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        put(r, offset + i, int((value >> (8 * i)) & 0xff));
}

ComboBox *combo(const char *name)
{
    return formCombo(name, 120);
}

CheckBox *check(int textId, const char *name)
{
    return formCheck(name, languageText(textId));
}

QLabel *label(int textId)
{
    auto *l = new QLabel(languageText(textId));
    l->setFixedSize(120, 23);
    return l;
}

} // namespace

AlarmPage::AlarmPage(QWidget *parent)
    : ParamDlg(parent), m_copyButton(new QPushButton(languageText(1490))),
      m_input(new LuComboBox), m_check1475(check(1475, "check1475")), m_type(combo("type")),
      m_check1476(check(1476, "check1476")), m_outputTimeLabel(label(1478)),
      m_outputTime(combo("outputTime")), m_combo1477(combo("option1477")),
      m_check1472(check(1472, "check1472")), m_label1472(label(1472)),
      m_combo1472(combo("option1472")), m_output(check(1473, "output")),
      m_outputsLabel(label(1473)), m_outputs16(new RecScheduleBox(nullptr, 1, false)),
      m_recordGroup(new QGroupBox), m_record(check(6, "record")),
      m_recordTime(combo("recordTime")), m_checkAll(check(1471, "checkAll")),
      m_channelGroup(new QGroupBox)
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(2));
    m_picker = new ChannelPicker(m_input, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &AlarmPage::clickCopyButtonOk);
    m_input->setObjectName(QStringLiteral("input"));
    // The inputs' names ("Motion+Alarm16") are the longest of the column.
    m_input->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_input->setMinimumWidth(120);
    m_input->setFixedHeight(23);
    m_copyButton->setObjectName(QStringLiteral("copy"));
    m_copyButton->setFixedSize(160, 23);
    m_outputs16->setObjectName(QStringLiteral("outputs"));
    m_outputs16->setButtonSize(30, 20);
    m_outputs16->hideAllButton();
    m_outputs16->setButtonStyleSheet(
        QCoreApplication::translate("AlarmPage", ":checked {background-color: rgb(0, 147, 220);}"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->addWidget(infoLabel());
    auto *copyRow = new QHBoxLayout;
    copyRow->addSpacing(320);
    copyRow->addWidget(m_copyButton);
    copyRow->addStretch();
    layout->addLayout(copyRow);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(60);
    grid->setVerticalSpacing(8);
    const auto row = [grid](int r, QWidget *a, QWidget *b, QWidget *c = nullptr) {
        auto *pair = new QHBoxLayout;
        pair->addWidget(a);
        pair->addWidget(b);
        pair->addStretch();
        grid->addLayout(pair, r, 0);
        if (c)
            grid->addWidget(c, r, 1);
    };
    row(0, label(4), m_input, m_check1475);
    row(1, label(5), m_type, m_check1476);
    row(2, m_outputTimeLabel, m_outputTime, m_check1472);
    row(3, label(1477), m_combo1477, m_output);
    row(4, m_label1472, m_combo1472);
    row(5, m_outputsLabel, m_outputs16);
    layout->addLayout(grid);

    // The page's width for eight channels a row, "Channel16" each, and the
    // rows' height: fixed sizes cut the names and the grid's last column.
    // Tight margins and a narrow gap between box and name make the room.
    m_recordGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *recordLayout = new QVBoxLayout(m_recordGroup);
    recordLayout->setContentsMargins(4, 6, 4, 6);
    auto *recordRow = new QHBoxLayout;
    recordRow->addWidget(m_record);
    recordRow->addWidget(label(1470));
    recordRow->addWidget(m_recordTime);
    recordRow->addStretch();
    recordLayout->addLayout(recordRow);
    recordLayout->addWidget(m_checkAll);
    m_channelGroup->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    auto *boxes = new QGridLayout(m_channelGroup);
    boxes->setContentsMargins(4, 6, 4, 6);
    boxes->setHorizontalSpacing(0);
    boxes->setVerticalSpacing(8);
    // All 64 boxes exist so that m_channels can be indexed by channel, but 40 at most are laid
    // out, eight a row: i = 13 is ch14 in row 1, column 5.
    for (int i = 0; i < 64; ++i) {
        auto *box = new CheckBox;
        box->setObjectName(QStringLiteral("ch%1").arg(i + 1));
        box->setText(languageText(1487) + QString::number(i + 1));
        m_channels[size_t(i)] = box;
        if (i < 40)
            boxes->addWidget(box, i / 8, i % 8);
        else
            box->hide();
    }
    recordLayout->addWidget(m_channelGroup);
    layout->addWidget(m_recordGroup);
    layout->addStretch();
}

AlarmPage::~AlarmPage() = default;

// Type 6 counts as type 0 here. LongAlarmListsA is enough by itself; LongAlarmListsB counts except
// on type 3.
bool AlarmPage::extended() const
{
    // The output-time list shown, the code stored and the 1472 selector
    // follow one variant.
    const int type = deviceType() == 6 ? 0 : deviceType();
    const Settings *s = Settings::instance();
    return s->editionFlag(EditionFlag::LongAlarmListsA) ||
           (s->editionFlag(EditionFlag::LongAlarmListsB) && type != 3);
}

// Without device info the page stays unfilled and unconnected. The connections are unique, so a
// second call does not make the slots run twice.
void AlarmPage::initPage()
{
    const RemoteDeviceInfo *info = deviceInfo();
    if (!info)
        return;
    m_inputs = info->byteAt(AlarmInputsAt);
    m_outputs = AlarmOptions::outputCount(info->block);
    // Channels from 41 on stay hidden, yet showInput and storeInput still carry their bits through
    // the hidden boxes.
    for (int i = 0; i < 64; ++i)
        m_channels[size_t(i)]->setVisible(i < channelCount() && i < 40);
    // One output is edited with a check box, several with a row of buttons; storeInput and
    // showInput branch on the same count.
    if (m_outputs > 1) {
        m_output->hide();
        m_outputs16->setButtonCount(m_outputs);
        m_outputsLabel->show();
        m_outputs16->show();
    } else {
        m_output->show();
        m_outputsLabel->hide();
        m_outputs16->hide();
    }
    const bool ext = extended();
    const int type = deviceType() == 6 ? 0 : deviceType();
    const Settings *s = Settings::instance();
    AlarmOptions::fill(m_type, {7, 8, 1492});
    AlarmOptions::fill(m_outputTime, AlarmOptions::outputTimeTexts(ext));
    AlarmOptions::fill(m_combo1477, {1492, 1507, 1508, 1510, 1511});
    AlarmOptions::fill(m_combo1472, {1492, 1502, 1503, 1504, 1505, 1506, 1507, 1508, 1509});
    const QList<int> longTimes{1505, 1507, 2192, 1508, 1509, 1512, 1513, 1515};
    const QList<int> shortTimes{1509, 1512, 1513, 1515};
    // The record keeps the row number, so the list chosen here gives the byte its meaning: a
    // stored 1 is text 1507 in longTimes, 1512 in shortTimes and 1509 in the extended list of type
    // 0.
    if (type == 0)
        AlarmOptions::fill(m_recordTime, ext ? QList<int>{1507, 1509, 1512, 1513, 1515}
                                         : s->editionFlag(EditionFlag::FineRecordTimes)
                                             ? longTimes
                                             : shortTimes);
    else
        AlarmOptions::fill(m_recordTime, s->editionFlag(EditionFlag::LongAlarmListsA) ||
                                                 s->editionFlag(EditionFlag::FineRecordTimes)
                                             ? longTimes
                                             : shortTimes);
    // Both controls edit the option1472 byte: the list when extended, the check box otherwise.
    m_label1472->setVisible(ext);
    m_combo1472->setVisible(ext);
    m_check1472->setVisible(!ext);
    fillInputs();

    // clicked comes from clicks and not from setChecked, so loading a record does not run these
    // slots.
    for (int i = 0; i < 64; ++i)
        connect(m_channels[size_t(i)], &QCheckBox::clicked, this, &AlarmPage::OnBnClickedCheckCh1,
                Qt::UniqueConnection);
    connect(m_input, &QComboBox::currentIndexChanged, this, &AlarmPage::OnCbnSelchangeComboCh,
            Qt::UniqueConnection);
    connect(m_checkAll, &QCheckBox::clicked, this, &AlarmPage::OnBnClickedCheckAll,
            Qt::UniqueConnection);
    connect(m_record, &QCheckBox::clicked, this, &AlarmPage::OnBnClickedCheckRec,
            Qt::UniqueConnection);
    connect(m_copyButton, &QPushButton::clicked, this, &AlarmPage::OnBnClickedButtonCopy,
            Qt::UniqueConnection);
}

// Before a read the channel count stands in for the record count. With 16 inputs and 8 records, 8
// inputs are offered.
void AlarmPage::fillInputs()
{
    // An input is offered when the records hold one for it.
    const int offered = m_loaded ? qMin(m_inputs, int(m_records.size()))
                                 : qMin(m_inputs, channelCount());
    // Clearing and refilling would otherwise signal an index change, and OnCbnSelchangeComboCh
    // would store the controls into the record at m_shown.
    const QSignalBlocker quiet(m_input);
    const int keep = m_input->currentIndex();
    m_input->clear();
    for (int i = 0; i < offered; ++i)
        m_input->addItem(languageText(1488) + QString::number(i + 1));
    m_input->setCurrentIndex(keep >= 0 && keep < offered ? keep : (offered > 0 ? 0 : -1));
}

int AlarmPage::readValues(bool defaults)
{
    const int result = AlarmOptions::queryRecords(session(), DODIV_PARAM_ALARM_INPUT, RecordSize,
                                                  true, defaults, &m_records);
    // Set before fillInputs, which counts the records only once they are loaded, and checked by
    // setParam, which sends nothing after a failed read.
    m_loaded = result == 0;
    if (result != 0) {
        setEnabled(false);
        OnBnClickedCheckCh1();
        return result;
    }
    fillInputs();
    // A shown input that the new list still has stays shown after a re-read; otherwise the first
    // one is taken.
    if (m_shown < 0 || m_shown >= m_input->count())
        m_shown = m_input->count() > 0 ? 0 : -1;
    {
        // An index change signalled here would write the old control values over the records just
        // read.
        const QSignalBlocker quiet(m_input);
        m_input->setCurrentIndex(m_shown);
    }
    showInput(m_shown);
    setPageReady();
    setEnabled(true);
    OnBnClickedCheckCh1();
    return 0;
}

int AlarmPage::setParam()
{
    if (!m_loaded)
        return 1;
    // The first four bytes hold the record's size, set on each record whatever the device sent.
    for (QByteArray &r : m_records)
        putU32(r, 0, RecordSize);
    // No input shown: the records go back as read.
    storeInput();
    return AlarmOptions::writeRecords(session(), DODIV_PARAM_ALARM_INPUT, m_records);
}

// Writes into the record at m_shown and not at the selector's row, because on a change the
// selector already points to the new input. A list without a selected row leaves its byte alone.
void AlarmPage::storeInput()
{
    if (m_shown < 0 || m_shown >= m_records.size())
        return;
    QByteArray &r = m_records[m_shown];
    const bool ext = extended();
    if (m_outputTime->currentIndex() >= 0)
        put(r, offsetof(AlarmInputRecord, output_time),
            AlarmOptions::encodeOutputTime(m_outputTime->currentIndex(), ext));
    if (m_combo1477->currentIndex() >= 0)
        put(r, offsetof(AlarmInputRecord, option1477), m_combo1477->currentIndex());
    // Only the control visible for this variant writes the byte; the hidden check box could not
    // hold a row above 1.
    if (ext) {
        if (m_combo1472->currentIndex() >= 0)
            put(r, offsetof(AlarmInputRecord, option1472), m_combo1472->currentIndex());
    } else {
        put(r, offsetof(AlarmInputRecord, option1472), m_check1472->isChecked() ? 1 : 0);
    }
    if (m_type->currentIndex() >= 0)
        put(r, offsetof(AlarmInputRecord, type), m_type->currentIndex());
    // Starting from the stored words keeps the bits beyond the device's channel count. Bit c % 32
    // belongs to channel c + 1: channel 35 has c = 34, so it is bit 2 of record_high.
    quint32 low = u32(r, offsetof(AlarmInputRecord, record_low));
    quint32 high = u32(r, offsetof(AlarmInputRecord, record_high));
    for (int c = 0; c < channelCount() && c < 64; ++c) {
        quint32 &word = c < 32 ? low : high;
        const quint32 bit = 1u << (c % 32);
        word = m_channels[size_t(c)]->isChecked() ? word | bit : word & ~bit;
    }
    putU32(r, offsetof(AlarmInputRecord, record_low), low);
    putU32(r, offsetof(AlarmInputRecord, record_high), high);
    if (m_recordTime->currentIndex() >= 0)
        put(r, offsetof(AlarmInputRecord, record_time), m_recordTime->currentIndex());
    put(r, offsetof(AlarmInputRecord, option1476), m_check1476->isChecked() ? 1 : 0);
    put(r, offsetof(AlarmInputRecord, option1475), m_check1475->isChecked() ? 1 : 0);
    put(r, offsetof(AlarmInputRecord, record_enable), m_record->isChecked() ? 1 : 0);
    if (m_outputs > 1) {
        // One byte per output from one bit per output: with three outputs, mask 5 writes 1, 0, 1.
        const quint32 mask = m_outputs16->checkedMask()[0];
        for (int i = 0; i < m_outputs; ++i)
            put(r, int(offsetof(AlarmInputRecord, outputs)) + i, (mask >> i) & 1);
    } else {
        // Both places get the value because showInput reads one or the other by device type.
        const int on = m_output->isChecked() ? 1 : 0;
        put(r, offsetof(AlarmInputRecord, outputs), on);
        put(r, offsetof(AlarmInputRecord, output), on);
    }
}

void AlarmPage::showInput(int n)
{
    // Set even when n is out of range, so that storeInput then writes nothing.
    m_shown = n;
    if (n < 0 || n >= m_records.size())
        return;
    const QByteArray &r = m_records[n];
    const bool ext = extended();
    m_outputTime->setCurrentIndex(
        AlarmOptions::decodeOutputTime(at(r, offsetof(AlarmInputRecord, output_time)), ext));
    showRow(m_combo1477, at(r, offsetof(AlarmInputRecord, option1477)));
    showRow(m_combo1472, at(r, offsetof(AlarmInputRecord, option1472)));
    m_check1472->setChecked(at(r, offsetof(AlarmInputRecord, option1472)) != 0);
    showRow(m_type, at(r, offsetof(AlarmInputRecord, type)));
    const quint32 low = u32(r, offsetof(AlarmInputRecord, record_low));
    const quint32 high = u32(r, offsetof(AlarmInputRecord, record_high));
    int checked = 0;
    for (int c = 0; c < channelCount() && c < 64; ++c) {
        const QSignalBlocker quiet(m_channels[size_t(c)]);
        const bool on = ((c < 32 ? low : high) >> (c % 32)) & 1;
        m_channels[size_t(c)]->setChecked(on);
        checked += on ? 1 : 0;
    }
    {
        const QSignalBlocker quiet(m_checkAll);
        m_checkAll->setChecked(checked == channelCount());
    }
    showRow(m_recordTime, at(r, offsetof(AlarmInputRecord, record_time)));
    m_check1476->setChecked(at(r, offsetof(AlarmInputRecord, option1476)) != 0);
    m_check1475->setChecked(at(r, offsetof(AlarmInputRecord, option1475)) != 0);
    m_record->setChecked(at(r, offsetof(AlarmInputRecord, record_enable)) != 0);
    m_check1476->setEnabled(true);
    if (m_outputs > 1) {
        // The reverse of storeInput: bytes 1, 0, 1 give mask 5, and any non-zero byte counts as
        // on.
        int mask = 0;
        for (int i = 0; i < m_outputs; ++i)
            mask |= (at(r, int(offsetof(AlarmInputRecord, outputs)) + i) ? 1 : 0) << i;
        m_outputs16->setCheckedMask(mask);
    } else {
        // Type 3 devices are read from the first outputs byte, others from the single output byte.
        m_output->setChecked(at(r, deviceType() == 3 ? offsetof(AlarmInputRecord, outputs)
                                                     : offsetof(AlarmInputRecord, output)) != 0);
    }
    // setChecked emits no clicked, so the channel group is enabled or disabled by a direct call.
    OnBnClickedCheckRec();
}

// Order matters: m_shown still names the old input until showInput moves it, so the edits are
// stored first.
void AlarmPage::OnCbnSelchangeComboCh()
{
    storeInput();
    showInput(m_input->currentIndex());
}

void AlarmPage::OnBnClickedCheckAll()
{
    for (int c = 0; c < channelCount() && c < 64; ++c) {
        const QSignalBlocker quiet(m_channels[size_t(c)]);
        m_channels[size_t(c)]->setChecked(m_checkAll->isChecked());
    }
}

// Ticks the box for all only when each channel is ticked. Without channels it stays as it is,
// since the loop would leave all at true.
void AlarmPage::OnBnClickedCheckCh1()
{
    if (channelCount() <= 0)
        return;
    bool all = true;
    for (int c = 0; c < channelCount() && c < 64; ++c)
        all = all && m_channels[size_t(c)]->isChecked();
    const QSignalBlocker quiet(m_checkAll);
    m_checkAll->setChecked(all);
}

// Only greys the channel choice out; the ticks stay and storeInput still saves them.
void AlarmPage::OnBnClickedCheckRec()
{
    m_checkAll->setEnabled(m_record->isChecked());
    m_channelGroup->setEnabled(m_record->isChecked());
}

void AlarmPage::OnBnClickedButtonCopy()
{
    // Inputs without a record and the shown one are not offered.
    ChannelPicker::CopyOffer offer = ChannelPicker::CopyOffer::firstOf(
        m_input->count(), m_input->currentIndex(), ChannelPicker::Place::BelowButton);
    offer.count = m_inputs;
    m_picker->openCopy(m_copyButton, offer);
}

// Copies the shown input's settings to the ticked inputs in m_records only; setParam sends them.
// The posted events are handled after this call returns, when the copy is done.
void AlarmPage::clickCopyButtonOk(quint64 ticked)
{
    if (channelCount() == 0)
        return;
    const int source = m_input->currentIndex();
    QList<int> targets;
    for (int i : ChannelPicker::targets(ticked, -1)) {
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
        if (i != source && i < m_records.size())
            targets << i;
    }
    // Takes in edits still in the controls, so the copy carries what is on screen.
    storeInput();
    showInput(m_shown);
    if (source >= 0 && source < m_records.size()) {
        const QByteArray from = m_records[source];
        for (int t : targets) {
            QByteArray &to = m_records[t];
            // Saved before the replace, which overwrites it. Of the 72 bytes, the 64 from offset 8
            // come from the source; the target keeps its first eight and its own record_low.
            const QByteArray own = to.mid(offsetof(AlarmInputRecord, record_low), 4);
            to.replace(8, RecordSize - 8, from.mid(8));
            to.replace(offsetof(AlarmInputRecord, record_low), 4, own);
        }
    }
}
