/*
 * Edits weekly recording hours kept in one raw record per channel. The widgets show a single
 * channel and day, named by m_channel and m_day, while m_mode picks which arrays of the record
 * they stand for. storeDay moves the widgets into the record and showDay does the reverse, so a
 * change of channel, day or mode has to store under the old values before it sets the new ones.
 * readValues loads the records and shows one; setParam stores the visible day and writes them
 * back. The two copy slots also store first, then copy bytes between records or between days.
 */
#include "schedulepage.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>
#include <cstring>

using namespace RemoteConfig;

namespace {

using R = RecordScheduleRecord;

// One bit per hour: the low 24 bits of a day word are hours, the top 8 bits are not and must
// survive an edit.
constexpr int HourBits = 0x00ffffff;

// The arrays of 32-bit day words of a record.
constexpr int ModeZeroArrays[SchedulePage::Types] = {
    int(offsetof(R, hours_first)), int(offsetof(R, hours_second)), int(offsetof(R, hours_third))};

// The array argument is a byte offset into the record, not an index. Each day takes four
// little-endian bytes, so day 2 of an array at offset 40 is read from byte 48.
quint32 dayWord(const quint8 *record, int array, int day)
{
    return qFromLittleEndian<quint32>(record + array + 4 * day);
}

// The hours of a day; the bits above the 24 hours stay as read.
void setDayWord(quint8 *record, int array, int day, quint32 hours)
{
    const quint32 old = dayWord(record, array, day);
    // Merges instead of overwriting: an old word 0x5a000003 given hours 0x0000ff becomes
    // 0x5a0000ff.
    qToLittleEndian<quint32>((old & ~quint32(HourBits)) | (hours & HourBits),
                             record + array + 4 * day);
}

QWidget *legend(QWidget *parent, const QColor &colour, int textId)
{
    auto *w = new QWidget(parent);
    auto *swatch = new QLabel(w);
    swatch->setFixedSize(35, 20);
    // A plain label does not paint its palette's Window colour by itself; without the automatic
    // fill the swatch would show no colour.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(swatch);
    h->addWidget(new QLabel(languageText(textId), w));
    h->addStretch();
    return w;
}

// A combo row whose stored value may lie beyond its items: no row is
// shown then, and the byte stays as read.
void showChoice(QComboBox *box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

SchedulePage::SchedulePage(QWidget *parent)
    : ParamDlg(parent), m_records(DODIV_PARAM_RECORD_SCHEDULE, int(sizeof(R)))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(677));

    m_modeLabel = new QLabel(languageText(678), this);
    m_modeLabel->setFixedSize(100, 23);
    m_modeCombo = new ComboBox(this);
    m_modeCombo->setObjectName(QStringLiteral("mode"));
    m_modeCombo->setFixedSize(140, 23);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_modeLabel);
    modeRow->addWidget(m_modeCombo);
    modeRow->addStretch();

    auto *channelLabel = new QLabel(languageText(1489), this);
    channelLabel->setFixedSize(100, 23);
    m_channelCombo = new LuComboBox(this);
    m_channelCombo->setObjectName(QStringLiteral("channel"));
    m_channelCombo->setFixedSize(140, 23);
    m_copy = new QPushButton(languageText(1490), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setFixedSize(180, 23);
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(m_channelCombo);
    channelRow->addSpacing(40);
    channelRow->addWidget(m_copy);
    channelRow->addStretch();

    auto *group = new QGroupBox(languageText(679), this);
    auto *weekLabel = new QLabel(languageText(680), group);
    weekLabel->setFixedSize(100, 23);
    m_weekCombo = new LuComboBox(group);
    m_weekCombo->setObjectName(QStringLiteral("week"));
    m_weekCombo->setFixedSize(140, 23);
    m_weekCopy = new QPushButton(languageText(1490), group);
    m_weekCopy->setObjectName(QStringLiteral("weekCopy"));
    m_weekCopy->setFixedSize(180, 23);
    auto *weekRow = new QHBoxLayout;
    weekRow->addWidget(weekLabel);
    weekRow->addWidget(m_weekCombo);
    weekRow->addSpacing(40);
    weekRow->addWidget(m_weekCopy);
    weekRow->addStretch();

    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(weekRow);
    const QColor colours[Types] = {QColor(0, 170, 0), QColor(255, 255, 0), QColor(255, 0, 0)};
    const int texts[Types] = {681, 683, 684};
    const char *styles[Types] = {":checked {background-color: green;}",
                                 ":checked {background-color:  rgb(255, 255, 0);}",
                                 ":checked {background-color: rgb(255, 0, 0);}"};
    // The index t ties the parts together: row t edits ModeZeroArrays[t] in mode 0, and rows 0 and
    // 2 are reused for the two hour arrays of mode 1. Reordering the rows would store hours under
    // another type.
    for (int t = 0; t < Types; ++t) {
        m_legends[size_t(t)] = legend(group, colours[t], texts[t]);
        auto *row = new RecScheduleBox(group, 24, false);
        row->setObjectName(QStringLiteral("row%1").arg(t));
        row->setButtonSize(24, 23);
        row->setButtonStyleSheet(QLatin1String(styles[t]));
        row->setAllButtonText(languageText(682));
        row->setAllButtonWidth(35);
        m_rows[size_t(t)] = row;
        groupLayout->addWidget(m_legends[size_t(t)]);
        groupLayout->addWidget(row);
    }
    m_choices = new QWidget(group);
    auto *grid = new QGridLayout(m_choices);
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(30);
    m_comboA = new ComboBox(m_choices);
    m_comboA->setObjectName(QStringLiteral("comboA"));
    m_comboA->setFixedSize(140, 23);
    m_comboB = new ComboBox(m_choices);
    m_comboB->setObjectName(QStringLiteral("comboB"));
    m_comboB->setFixedSize(140, 23);
    grid->addWidget(new QLabel(languageText(685), m_choices), 0, 0);
    grid->addWidget(m_comboA, 0, 1);
    grid->addWidget(new QLabel(languageText(686), m_choices), 1, 0);
    grid->addWidget(m_comboB, 1, 1);
    grid->setColumnStretch(2, 1);
    groupLayout->addWidget(m_choices);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(infoLabel());
    layout->addLayout(modeRow);
    layout->addLayout(channelRow);
    layout->addWidget(group);
    layout->addStretch();

    // These combos are still empty here. initPage fills them with signals blocked, so filling does
    // not run the slots before records have been read.
    connect(m_channelCombo, &QComboBox::currentIndexChanged, this,
            &SchedulePage::doChannelComboBoxChanged);
    connect(m_modeCombo, &QComboBox::currentIndexChanged, this,
            &SchedulePage::doModeComboBoxChanged);
    connect(m_weekCombo, &QComboBox::currentIndexChanged, this,
            &SchedulePage::doWeekComboBoxChanged);
    connect(m_copy, &QPushButton::clicked, this, &SchedulePage::copyWindows);
    connect(m_weekCopy, &QPushButton::clicked, this, &SchedulePage::weekCpoyWindows);
    m_picker = new ChannelPicker(m_channelCombo, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &SchedulePage::clickCopyButtonOk);
    connect(m_picker, &ChannelPicker::daysChosen, this, &SchedulePage::clickWeekCopyButtonOk);
}

// Numbers are shown from 1. On a hybrid with 4 analog channels, channel 3 ends in "4" and channel
// 4 in "5-IP".
QString SchedulePage::channelText(int channel) const
{
    QString text = languageText(1487) + QString::number(channel + 1);
    const RemoteDeviceInfo *info = deviceInfo();
    if (info && channel >= info->analogChannels() && info->hybridNibble() != 0)
        text += QStringLiteral("-IP");
    return text;
}

// Puts the widgets and the position back to their start values without touching the records. The
// -1 in m_channel means that no channel is shown yet, which makes rebuildChannels ask for channel
// 0.
void SchedulePage::initPage()
{
    m_mode = 0;
    m_channel = -1;
    m_day = 0;
    {
        const QSignalBlocker quiet(m_channelCombo);
        m_channelCombo->clear();
        // These entries carry no item data, so doChannelComboBoxChanged ignores them; the rows
        // that select a record come from rebuildChannels.
        for (int i = 0; i < channelCount(); ++i)
            m_channelCombo->addItem(channelText(i));
        m_channelCombo->setCurrentIndex(channelCount() > 0 ? 0 : -1);
    }
    {
        const QSignalBlocker quiet(m_modeCombo);
        m_modeCombo->clear();
        m_modeCombo->addItems({languageText(687), languageText(688)});
        m_modeCombo->setCurrentIndex(0);
    }
    // The mode row stays hidden until selectChannelDay meets a channel whose mode_capable byte is
    // set.
    m_modeLabel->hide();
    m_modeCombo->hide();
    m_comboA->clear();
    m_comboA->addItems({languageText(689), languageText(690)});
    m_comboA->setCurrentIndex(0);
    m_comboB->clear();
    m_comboB->addItems({languageText(691), languageText(689)});
    m_comboB->setCurrentIndex(0);
    m_choices->hide();
    {
        const QSignalBlocker quiet(m_weekCombo);
        m_weekCombo->clear();
        // Seven texts give rows 0 to 6, and the row number is used directly as the day index into
        // the record, so the order of the texts must match the order of the stored days.
        for (int id = 1532; id <= 1538; ++id)
            m_weekCombo->addItem(languageText(id));
        m_weekCombo->setCurrentIndex(0);
    }
    // Hiding the third type only affects the view. showDay still loads its row and storeDay still
    // writes it, so its hours go through unchanged.
    const bool alarms = deviceInfo() && deviceInfo()->byteAt(DevInfo::AlarmPageCount) != 0;
    m_legends[2]->setVisible(alarms);
    m_rows[2]->setVisible(alarms);
}

// Writes the widgets into the given day, using m_mode to choose the arrays. Arrays of the other
// mode are left alone, so both schedules of a channel can coexist. A missing record or a day
// outside 0 to 6 changes nothing.
void SchedulePage::storeDay(int channel, int day)
{
    quint8 *r = m_records.record(channel);
    if (!r || day < 0 || day > 6)
        return;
    // A mode byte beyond the two modes stays as read on a channel without
    // the mode choice.
    if (r[offsetof(R, mode_capable)] != 0 || r[offsetof(R, mode)] <= 1)
        r[offsetof(R, mode)] = quint8(m_mode);
    if (m_mode == 0) {
        for (int t = 0; t < Types; ++t)
            setDayWord(r, ModeZeroArrays[t], day, m_rows[size_t(t)]->checkedMask()[0]);
        return;
    }
    // The two choices count differently: value_a is stored from 1 and value_b from 0, so the first
    // row of each gives 1 and 0. An empty selection, as showChoice leaves for an unlisted value,
    // writes nothing.
    if (m_comboA->currentIndex() >= 0)
        r[offsetof(R, value_a) + size_t(day)] = quint8(m_comboA->currentIndex() + 1);
    if (m_comboB->currentIndex() >= 0)
        r[offsetof(R, value_b) + size_t(day)] = quint8(m_comboB->currentIndex());
    setDayWord(r, int(offsetof(R, mode1_third)), day, m_rows[2]->checkedMask()[0]);
    setDayWord(r, int(offsetof(R, mode1_first)), day, m_rows[0]->checkedMask()[0]);
}

// Goes by m_mode and not by the record's mode byte, so showMode has to run before it when the mode
// changes.
void SchedulePage::showDay(int channel, int day)
{
    const quint8 *r = m_records.record(channel);
    if (!r || day < 0 || day > 6)
        return;
    auto show = [](RecScheduleBox *row, quint32 word) {
        RecScheduleBox::Mask mask{};
        // Drops the 8 upper bits so that only hours reach the toggles; setDayWord takes those bits
        // from the record again when storing.
        mask[0] = word & HourBits;
        row->setCheckedBits(mask);
    };
    if (m_mode == 0) {
        for (int t = 0; t < Types; ++t)
            show(m_rows[size_t(t)], dayWord(r, ModeZeroArrays[t], day));
        return;
    }
    show(m_rows[2], dayWord(r, int(offsetof(R, mode1_third)), day));
    show(m_rows[0], dayWord(r, int(offsetof(R, mode1_first)), day));
    showChoice(m_comboA, int(r[offsetof(R, value_a) + size_t(day)]) - 1);
    showChoice(m_comboB, r[offsetof(R, value_b) + size_t(day)]);
}

// Switches the view and m_mode but moves no data: callers store before it and call showDay after
// it. The second type has no hour array in mode 1, so its row gives way to the two choices.
void SchedulePage::showMode(int mode)
{
    const bool second = mode == 1;
    m_legends[1]->setVisible(!second);
    m_rows[1]->setVisible(!second);
    m_choices->setVisible(second);
    m_mode = mode;
}

void SchedulePage::selectChannelDay(int channel, int day, bool storeFirst)
{
    // Must come before the position changes, or the old day's hours would land in the new one.
    // readValues passes false because the widgets then still hold values from before the read,
    // which would overwrite the fresh records.
    if (storeFirst)
        storeDay(m_channel, m_day);
    m_channel = channel;
    m_day = day;
    const quint8 *r = m_records.record(channel);
    if (!r)
        return;
    if (r[offsetof(R, mode_capable)] == 0) {
        m_modeLabel->hide();
        m_modeCombo->hide();
    } else {
        m_modeLabel->show();
        m_modeCombo->show();
        // A mode byte other than 1 is shown as mode 0; a stored 5, for instance, selects the first
        // row.
        const int mode = r[offsetof(R, mode)] == 1 ? 1 : 0;
        // m_channel is already the new channel while the rows still show the old one. Unblocked,
        // the mode slot would store those old hours into the new channel's record.
        const QSignalBlocker quiet(m_modeCombo);
        m_modeCombo->setCurrentIndex(mode);
        showMode(mode);
    }
    showDay(channel, day);
}

void SchedulePage::doModeComboBoxChanged()
{
    update();
    const int mode = m_modeCombo->currentIndex();
    if (mode < 0 || mode == m_mode)
        return;
    // Saves the rows under the old mode before their meaning changes. The record's mode byte also
    // gets the old mode here; the new one reaches it at the next storeDay, for example from
    // setParam.
    storeDay(m_channel, m_day);
    showMode(mode);
    showDay(m_channel, m_day);
}

void SchedulePage::doWeekComboBoxChanged()
{
    update();
    const int day = m_weekCombo->currentIndex();
    // m_day still names the day on screen, so the edits go there before it moves on.
    if (day != m_day)
        storeDay(m_channel, m_day);
    m_day = day;
    showDay(m_channel, day);
}

void SchedulePage::doChannelComboBoxChanged()
{
    const int row = m_channelCombo->currentIndex();
    // The channel number comes from the item's data and not from its row; an entry without data is
    // ignored.
    const QVariant data = row >= 0 ? m_channelCombo->itemData(row) : QVariant();
    if (!data.isValid())
        return;
    selectChannelDay(data.toInt(), m_weekCombo->currentIndex(), true);
}

// Lists only channels that have a record: with 16 channels and 8 records, 8 rows are offered. The
// channel shown before is requested again, and the picker's answer becomes m_channel.
void SchedulePage::rebuildChannels()
{
    m_channel = m_picker->rebuild(
        qMin(channelCount(), m_records.count()),
        [this](int i) { return ChannelPicker::Row::named(channelText(i)); },
        m_channel >= 0 ? m_channel : 0);
}

// Returns 0 on success. A failed query disables the page and returns 1, leaving the widgets as
// they were. The channel list is rebuilt before selectChannelDay because that sets the m_channel
// it is given.
int SchedulePage::readValues(bool defaults)
{
    if (m_records.query(session(), defaults) != 0) {
        setEnabled(false);
        return 1;
    }
    rebuildChannels();
    selectChannelDay(m_channel, m_weekCombo->currentIndex(), false);
    setPageReady();
    setEnabled(true);
    return 0;
}

int SchedulePage::setParam()
{
    // After a failed read the records are gone: nothing to send.
    if (!m_records.loaded())
        return 1;
    // Edits to the visible day exist only in the widgets until this call, so leaving it out would
    // send that day's old hours.
    storeDay(m_channel, m_day);
    return m_records.write(session());
}

void SchedulePage::copyWindows()
{
    if (channelCount() == 0 || !m_records.loaded())
        return;
    // Channels without a record are no targets.
    m_picker->openCopy(
        m_copy, ChannelPicker::CopyOffer::allBut(qMin(channelCount(), m_records.count()), m_channel,
                                                 ChannelPicker::Place::BelowButton));
}

void SchedulePage::clickCopyButtonOk(quint64 ticked)
{
    // Brings the source record up to date with the screen before it is copied.
    storeDay(m_channel, m_day);
    const quint8 *source = m_records.record(m_channel);
    const QList<int> targets = ChannelPicker::targets(ticked, m_channel);
    // The event is queued, so it is handled after the loop below has changed the records. Without
    // a source or a target none is posted.
    if (source && !targets.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    for (int i : targets) {
        // Each target keeps its own first 8 bytes; everything behind them is replaced by the
        // source's, for all days at once.
        if (quint8 *target = m_records.record(i); source && target)
            std::memcpy(target + 8, source + 8, sizeof(R) - 8);
    }
}

void SchedulePage::weekCpoyWindows()
{
    if (channelCount() == 0 || !m_records.loaded())
        return;
    m_picker->openCopy(m_weekCopy, ChannelPicker::CopyOffer::weekDays());
}

// Copies the visible day to the ticked days of the same channel. Only the arrays of the current
// mode are copied; the other mode's hours on those days stay.
void SchedulePage::clickWeekCopyButtonOk(quint64 ticked)
{
    storeDay(m_channel, m_day);
    quint8 *r = m_records.record(m_channel);
    const int source = m_day;
    const QList<int> days = ChannelPicker::targets(ticked, source);
    if (r && !days.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    for (int k : days) {
        if (!r)
            break;
        if (m_mode == 0) {
            // Going through setDayWord copies just the 24 hour bits, so each target day keeps its
            // own upper 8 bits.
            for (int array : ModeZeroArrays)
                setDayWord(r, array, k, dayWord(r, array, source));
        } else {
            for (int array : {int(offsetof(R, mode1_third)), int(offsetof(R, mode1_first))})
                setDayWord(r, array, k, dayWord(r, array, source));
            // Copied as raw bytes from the record, so a value that has no row in the combo is
            // passed on too.
            r[offsetof(R, value_a) + size_t(k)] = r[offsetof(R, value_a) + size_t(source)];
            r[offsetof(R, value_b) + size_t(k)] = r[offsetof(R, value_b) + size_t(source)];
        }
    }
}
