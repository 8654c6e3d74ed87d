/*
 * Edits a weekly timetable of 24-hour masks directly inside the raw device record. readValues
 * fetches the record, and loadRows turns the words of one channel and day into checked hour
 * buttons. Ticks stay in the buttons until storeRows folds them back, which happens before another
 * channel or day is shown, before a copy and before setParam writes the record. m_shownChannel and
 * m_shownDay remember whose hours the buttons hold, because the boxes already report the new
 * choice when their signals arrive. initPage has to run before the first read, as it fills the
 * boxes and creates the picker.
 */
#include "emailschedulepage.h"

#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "widgets/lucombobox.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>
#include <cstring>

using RemoteConfig::ChannelPicker;

namespace {

constexpr int Days = 7;
constexpr int DayEntries = 8; // the eighth entry is never shown
constexpr int Hours = 24;
// Bits 0 to 23 (0xFFFFFF), one for each hour of the day.
constexpr quint32 HourBits = (1u << Hours) - 1;
constexpr int SmallDevice = 16; // channels of the first pair of arrays

// Legend colour, language text and button styles of one row. An entry's position in Looks is its
// row number in m_rows and wordOffset, so the table's order matters.
struct RowLook
{
    int red, green, blue;
    int label;
    const char *style;
    const char *style11; // with edition flag 11
};

constexpr RowLook Looks[EmailSchedulePage::Rows] = {
    {0, 170, 0, 64, ":checked {background-color: green;}", ":checked {background-color: yellow;}"},
    {255, 255, 0, 63, ":checked {background-color: yellow;}", ":checked {background-color: red;}"},
    {255, 0, 0, 66, ":checked {background-color: rgb(255, 0, 0);}",
     ":checked {background-color: rgb(255, 187, 0);}"},
};

} // namespace

// The boxes stay empty and unconnected until initPage. The record starts zeroed at its full size,
// so word and setWord have bytes to work on even before a read.
EmailSchedulePage::EmailSchedulePage(QWidget *parent)
    : ParamDlg(parent), m_record(int(sizeof(EmailScheduleParam)), '\0'),
      m_channel(new LuComboBox(this)), m_copy(new QPushButton(languageText(67), this)),
      m_day(new LuComboBox), m_weekCopy(new QPushButton(languageText(67))),
      m_return(new QPushButton(languageText(68), this))
{
    infoLabel()->setText(languageText(61));
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->setFixedSize(180, 23);
    m_day->setObjectName(QStringLiteral("weekDay"));
    m_day->setFixedSize(180, 23);

    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(new QLabel(languageText(1487), this));
    channelRow->addWidget(m_channel);
    channelRow->addSpacing(15);
    channelRow->addWidget(m_copy);
    channelRow->addStretch();

    auto *group = new QGroupBox(this);
    group->setFixedHeight(300);
    auto *groupLayout = new QVBoxLayout(group);
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(new QLabel(languageText(62), group));
    dayRow->addWidget(m_day);
    dayRow->addSpacing(15);
    dayRow->addWidget(m_weekCopy);
    dayRow->addStretch();
    groupLayout->addLayout(dayRow);
    for (int i = 0; i < Rows; ++i) {
        // Legend and hour buttons share one widget per row, so initPage can hide the middle row as
        // a whole.
        m_rowWidgets[i] = new QWidget(group);
        auto *rowLayout = new QVBoxLayout(m_rowWidgets[i]);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *legend = new QHBoxLayout;
        auto *swatch = new QLabel(m_rowWidgets[i]);
        swatch->setFixedSize(35, 20);
        swatch->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);")
                                  .arg(Looks[i].red)
                                  .arg(Looks[i].green)
                                  .arg(Looks[i].blue));
        m_rowLabels[i] = new QLabel(languageText(Looks[i].label), m_rowWidgets[i]);
        legend->addWidget(swatch);
        legend->addWidget(m_rowLabels[i]);
        legend->addStretch();
        m_rows[i] = new RecScheduleBox(m_rowWidgets[i], 1, false);
        m_rows[i]->setObjectName(QStringLiteral("hours%1").arg(i));
        m_rows[i]->setFirstNumber(0);
        m_rows[i]->setAllButtonText(languageText(65));
        m_rows[i]->setAllButtonWidth(28);
        m_rows[i]->setButtonSize(24, 23);
        rowLayout->addLayout(legend);
        rowLayout->addWidget(m_rows[i]);
        groupLayout->addWidget(m_rowWidgets[i]);
    }

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_return);
    bottom->addSpacing(30);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(infoLabel());
    layout->addLayout(channelRow);
    layout->addWidget(group);
    layout->addLayout(bottom);
    layout->addStretch();
}

// Falls back to the page's own channel count without device info. A device with 64 channels yields
// 32, the most the record can hold.
int EmailSchedulePage::shownChannels() const
{
    return qBound(0, deviceInfo() ? deviceInfo()->channelCount() : channelCount(), MaxChannels);
}

// Arrays are indexed by channel, then by day with a stride of eight 4-byte words: channel 3, day 2
// lies (3 * 8 + 2) * 4 = 104 bytes past the array's start. Arguments are not checked here;
// storeRows and loadRows do that before calling.
int EmailSchedulePage::wordOffset(int row, int channel, int day) const
{
    // Decides which pair of arrays is used: 16 channels still use the first pair, 17 use the
    // second. Reading and writing both come through here, so they agree on the choice.
    const bool small = (deviceInfo() ? deviceInfo()->channelCount() : channelCount()) <= SmallDevice;
    const auto at = [day](size_t base, int entry) {
        return int(base) + (entry * DayEntries + day) * 4;
    };
    switch (row) {
    case 0:
        return small ? at(offsetof(EmailScheduleParam, hours_a16), channel)
                     : at(offsetof(EmailScheduleParam, hours_a32), channel);
    case 1:
        return small ? at(offsetof(EmailScheduleParam, hours_b16), channel)
                     : at(offsetof(EmailScheduleParam, hours_b32), channel);
    default:
        // The channel is ignored: the third row has one word per day for all channels.
        return at(offsetof(EmailScheduleParam, hours_c), 0);
    }
}

// The record keeps its words little-endian, so they are converted rather than cast, whatever the
// host's byte order.
quint32 EmailSchedulePage::word(int offset) const
{
    return qFromLittleEndian<quint32>(m_record.constData() + offset);
}

void EmailSchedulePage::setWord(int offset, quint32 value)
{
    qToLittleEndian(value, m_record.data() + offset);
}

void EmailSchedulePage::initPage()
{
    const RemoteDeviceInfo *info = deviceInfo();
    const bool warning = Service::getSettings()->editionFlag(EditionFlag::WarningScheduleRows);
    m_channel->clear();
    // Beyond the record's 32 channels there is nothing to show or keep.
    const int channels = shownChannels();
    const int analog = info ? info->analogChannels() : channels;
    const bool hybrid = info && info->hybridNibble() != 0;
    for (int i = 0; i < channels; ++i) {
        QString name = languageText(1487) + QString::number(i + 1);
        // On a hybrid device the channels after the analog ones are marked: with 8 analog of 16
        // channels, items 9 to 16 get the suffix.
        if (i >= analog && hybrid)
            name += QStringLiteral("-IP");
        m_channel->addItem(name);
    }
    m_channel->setCurrentIndex(0);
    m_day->clear();
    for (int d = 0; d < Days; ++d)
        m_day->addItem(languageText(1532 + d));
    m_day->setCurrentIndex(0);
    for (int i = 0; i < Rows; ++i) {
        m_rows[i]->setButtonStyleSheet(QLatin1String(warning ? Looks[i].style11 : Looks[i].style));
        m_rows[i]->setButtonCount(Hours);
    }
    if (warning)
        m_rowLabels[2]->setText(QStringLiteral("Warning"));
    // Without device info the row is hidden too. loadRows and storeRows still handle it while
    // hidden, so its hours go back into the record with the others.
    m_rowWidgets[1]->setVisible(info && (info->byteAt(DevInfo::AlarmPageCount) != 0 ||
                                         info->bit(DevInfo::Flags247, 0)));
    // Connected after the boxes are filled, so that clearing and filling them above does not run
    // the slots.
    connect(m_channel, &QComboBox::currentIndexChanged, this,
            &EmailSchedulePage::doChannelComboBoxChanged);
    connect(m_day, &QComboBox::currentIndexChanged, this,
            &EmailSchedulePage::OnCbnSelchangeComboChooseweekday);
    connect(m_copy, &QPushButton::clicked, this, &EmailSchedulePage::copyWindows);
    connect(m_weekCopy, &QPushButton::clicked, this, &EmailSchedulePage::weekCopy);
    m_picker = new ChannelPicker(m_channel, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &EmailSchedulePage::clickCopyButtonOk);
    connect(m_picker, &ChannelPicker::daysChosen, this, &EmailSchedulePage::clickWeekCopyButtonOk);
}

// Does nothing before the first successful read, or for an index of -1 from an empty box, so the
// record is never written out of range.
void EmailSchedulePage::storeRows(int channel, int day)
{
    if (!m_loaded || channel < 0 || channel >= shownChannels() || day < 0 || day >= Days)
        return;
    for (int i = 0; i < Rows; ++i) {
        const int offset = wordOffset(i, channel, day);
        // Bits above hour 23 are not the page's: they stay as read.
        const quint32 hours = m_rows[i]->checkedMask()[0] & HourBits;
        // With 0xFF000001 in the record and hours 1 and 2 checked (mask 0x6), the word becomes
        // 0xFF000006.
        setWord(offset, (word(offset) & ~HourBits) | hours);
    }
}

void EmailSchedulePage::loadRows(int channel, int day)
{
    if (channel < 0 || channel >= shownChannels() || day < 0 || day >= Days)
        return;
    for (int i = 0; i < Rows; ++i)
        m_rows[i]->setCheckedMask(int(word(wordOffset(i, channel, day)) & HourBits));
}

// When the user goes from channel 0 to 5, the box says 5 while the buttons still hold channel 0's
// hours. They are stored under 0 first and then replaced; loading first would lose the edits. The
// third row comes back unchanged, since both channels share its word.
void EmailSchedulePage::doChannelComboBoxChanged()
{
    update();
    const int selected = m_channel->currentIndex();
    if (selected != m_shownChannel)
        storeRows(m_shownChannel, m_shownDay);
    m_shownChannel = selected;
    loadRows(selected, m_day->currentIndex());
}

// Same order as for channels: the old day's hours are stored before the new day's are loaded.
void EmailSchedulePage::OnCbnSelchangeComboChooseweekday()
{
    update();
    const int selected = m_day->currentIndex();
    if (selected != m_shownDay)
        storeRows(m_shownChannel, m_shownDay);
    m_shownDay = selected;
    loadRows(m_channel->currentIndex(), selected);
}

int EmailSchedulePage::readValues(bool defaults)
{
    // Read into a local buffer, so a failed read leaves m_record and its edits as they were; the
    // page is then disabled.
    QByteArray record(int(sizeof(EmailScheduleParam)), '\0');
    const int result =
        RemoteConfig::readHeadInto(session(), DODIV_PARAM_OLD_EMAIL_SCHEDULE, &record, defaults,
                                   RemoteConfig::ParamRead::AllChannels);
    if (result != 0) {
        setEnabled(false);
        return 1;
    }
    m_record = record;
    m_loaded = true;
    // The rows show channel 0 for the selected day; no edit is stored over
    // the values just read.
    m_shownChannel = 0;
    // A fresh read goes back to channel 0 but keeps the chosen day; an empty box (-1) counts as
    // day 0.
    m_shownDay = qMax(0, m_day->currentIndex());
    {
        // Keeps doChannelComboBoxChanged from running on this index change; the rows are loaded
        // once, below, when both shown indexes are set.
        const QSignalBlocker block(m_channel);
        m_channel->setCurrentIndex(0);
    }
    loadRows(0, m_shownDay);
    setEnabled(true);
    return 0;
}

int EmailSchedulePage::setParam()
{
    if (!session() || !m_loaded)
        return 1;
    // Edits of other channels and days reached the record when the user left them; those still on
    // screen are added here.
    storeRows(m_channel->currentIndex(), m_day->currentIndex());
    // The record does not begin with its size: the write names it.
    return RemoteConfig::writeSizedHead(session(), DODIV_PARAM_OLD_EMAIL_SCHEDULE, m_record);
}

void EmailSchedulePage::copyWindows()
{
    if (m_loaded)
        m_picker->openCopy(
            m_copy, ChannelPicker::CopyOffer::allBut(shownChannels(), m_channel->currentIndex(),
                                                     ChannelPicker::Place::BelowButton));
}

void EmailSchedulePage::weekCopy()
{
    if (m_loaded)
        m_picker->openCopy(m_weekCopy, ChannelPicker::CopyOffer::weekDays());
}

// Copies the shown channel's whole week to the ticked channels, in the record alone; the device
// gets it with setParam. The buttons need no reload, as they show the source, whose words stay the
// same.
void EmailSchedulePage::clickCopyButtonOk(quint64 ticked)
{
    const int source = m_channel->currentIndex();
    const QList<int> targets = ChannelPicker::targets(ticked, source);
    if (shownChannels() > 0 && !targets.isEmpty()) {
        QCoreApplication::postEvent(parentWidget() ? parentWidget() : this,
                                    new QEvent(RemoteConfig::ParamChangedEventType));
        // The copy below reads from the record, so ticks not yet stored would be missing from it
        // without this step.
        storeRows(m_shownChannel, m_shownDay);
        // All eight entries of the first two rows; the third is no channel's.
        for (int target : targets) {
            for (int row = 0; row < 2; ++row) {
                for (int d = 0; d < DayEntries; ++d)
                    setWord(wordOffset(row, target, d), word(wordOffset(row, source, d)));
            }
        }
    }
}

// Copies the shown day to the ticked days of the same channel. The third row is included here
// because it has a word per day; as channels share that word, its copied hours change for all of
// them.
void EmailSchedulePage::clickWeekCopyButtonOk(quint64 ticked)
{
    const int channel = m_channel->currentIndex();
    const int source = m_day->currentIndex();
    const QList<int> days = ChannelPicker::targets(ticked, source);
    if (shownChannels() > 0 && !days.isEmpty()) {
        QCoreApplication::postEvent(parentWidget() ? parentWidget() : this,
                                    new QEvent(RemoteConfig::ParamChangedEventType));
        // The boxes and the shown indexes agree by now, so this stores the buttons under the day
        // they belong to.
        storeRows(channel, source);
        for (int d : days) {
            for (int row = 0; row < Rows; ++row)
                setWord(wordOffset(row, channel, d), word(wordOffset(row, channel, source)));
        }
    }
}
