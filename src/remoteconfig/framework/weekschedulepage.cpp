/*
 * Edits one week table per channel directly inside the records read from the device. A read
 * detaches the board, replaces the records, rebuilds the channel list and then points the board at
 * the shown channel's table. Choosing another channel only moves that pointer, so edits to several
 * channels gather in the records until setParam writes them together. m_shown names the channel on
 * the board and is the source of a copy.
 */
#include "weekschedulepage.h"

#include "weekscheduleboard.h"

#include "remoteconfig/framework/copywidget.h"
#include "remoteconfig/framework/pageeditstate.h"

#include "core/languagetable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

using namespace RemoteConfig;

WeekSchedulePage::WeekSchedulePage(QWidget *parent, const Setup &setup)
    : ParamDlg(parent), m_setup(setup),
      m_records(setup.paramId, setup.elementSize, setup.headSize)
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(677));

    auto *label = new QLabel(languageText(1489), this);
    label->setFixedSize(120, 23);
    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->setFixedSize(120, 23);
    m_copy = new QPushButton(languageText(1490), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setFixedSize(120, 23);
    auto *channelRow = new QHBoxLayout;
    channelRow->setContentsMargins(0, 0, 0, 0);
    channelRow->setSpacing(0);
    channelRow->addSpacing(8);
    channelRow->addWidget(label);
    channelRow->addWidget(m_channel);
    channelRow->addSpacing(50);
    channelRow->addWidget(m_copy);
    channelRow->addStretch();

    m_group = new QGroupBox(languageText(1449), this);
    auto *radioRow = new QHBoxLayout;
    radioRow->setContentsMargins(0, 0, 0, 0);
    radioRow->setSpacing(10);
    // The button's index is its type's bit number. Disabled types therefore keep a hidden button
    // instead of being skipped, and entries past the end of radioTexts stay null.
    for (int t = 0; t < MaxTypes && t < setup.radioTexts.size(); ++t) {
        auto *radio = new QRadioButton(setup.radioTexts.at(t), m_group);
        radio->setObjectName(QStringLiteral("type%1").arg(t));
        radio->setVisible(setup.mask & (1 << t));
        radioRow->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, &WeekSchedulePage::OnClickRecType);
        m_radios[size_t(t)] = radio;
    }
    radioRow->addStretch();
    if (setup.sixTypes)
        m_frame = new NewNvrScheduleFrame(m_group, setup.mask);
    else
        m_frame = new NewDVRScheduleFrame(m_group, setup.mask);
    m_frame->setFixedSize(550, 300);
    auto *groupLayout = new QVBoxLayout(m_group);
    groupLayout->setContentsMargins(10, 10, 10, 10);
    groupLayout->setSpacing(10);
    groupLayout->addLayout(radioRow);
    groupLayout->addWidget(m_frame);

    auto *layout = infoColumn(30);
    layout->addLayout(channelRow);
    layout->addSpacing(10);
    layout->addWidget(m_group);
    layout->addStretch();

    connect(m_channel, &QComboBox::currentIndexChanged, this,
            &WeekSchedulePage::OnComboChannelChanged);
    connect(m_copy, &QPushButton::clicked, this, &WeekSchedulePage::OnClickBtnCopy);
    m_picker = new ChannelPicker(m_channel, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &WeekSchedulePage::OnClickCopyButtonOk);
}

QRadioButton *WeekSchedulePage::typeButton(int type) const
{
    return type >= 0 && type < MaxTypes ? m_radios[size_t(type)] : nullptr;
}

QString WeekSchedulePage::channelText(int channel) const
{
    return languageText(1487) + QString::number(channel + 1);
}

// Points into the record itself, not at a copy, so what the board toggles is what setParam sends.
// The pointer must not be kept across a read.
quint8 *WeekSchedulePage::table(int channel)
{
    quint8 *record = m_records.record(channel);
    return record ? record + m_setup.tableOffset : nullptr;
}

void WeekSchedulePage::initPage()
{
    // Until the first read the list names every channel; the read offers
    // only the channels the device sent a record for.
    const QSignalBlocker quiet(m_channel);
    m_channel->clear();
    for (int i = 0; i < channelCount(); ++i)
        m_channel->addItem(channelText(i));
    m_channel->setCurrentIndex(channelCount() > 0 ? 0 : -1);
    if (m_radios[0])
        m_radios[0]->setChecked(true);
    // setChecked does not emit clicked, so the board has to be told the type separately.
    m_frame->setRecordType(0);
}

// Offers the smaller of the two counts, so 16 channels with 8 records give 8 rows. The channel
// shown before is asked for again, or the first one if none was shown.
void WeekSchedulePage::rebuildChannels()
{
    m_picker->rebuild(
        qMin(channelCount(), m_records.count()),
        [this](int i) { return ChannelPicker::Row::named(channelText(i)); },
        m_shown >= 0 ? m_shown : 0);
}

int WeekSchedulePage::readValues(bool defaults)
{
    // The board points into the records a read replaces.
    m_frame->setScheduleData(nullptr);
    // A failed read leaves the page disabled and the board without a table, so there is nothing to
    // toggle until a later read succeeds.
    if (m_records.query(session(), defaults) != 0) {
        setEnabled(false);
        m_frame->setModified(false);
        return 1;
    }
    rebuildChannels();
    leavingChannel(-1);
    // Taken from the item's data after the rebuild, since the list may now stand on a different
    // channel than before.
    const int row = m_channel->currentIndex();
    m_shown = row >= 0 ? m_channel->itemData(row).toInt() : -1;
    m_frame->setScheduleData(table(m_shown));
    setPageReady();
    setEnabled(true);
    m_frame->setModified(false);
    return 0;
}

int WeekSchedulePage::setParam()
{
    // Without a successful read there is nothing of the device's to send.
    if (!m_records.loaded())
        return 1;
    // The hook runs before the write so that what a derived page still puts into the records goes
    // out with them.
    finishWrite();
    const int result = m_records.write(session());
    m_frame->setModified(false);
    return result;
}

void WeekSchedulePage::OnComboChannelChanged(int row)
{
    if (row < 0)
        return;
    const QVariant data = m_channel->itemData(row);
    if (!data.isValid())
        return; // before the first read: no records yet
    const int channel = data.toInt();
    // The hook needs the old channel, so it runs before m_shown and the board move on.
    leavingChannel(m_shown);
    m_shown = channel;
    m_frame->setScheduleData(table(channel));
}

void WeekSchedulePage::OnClickRecType()
{
    for (int t = 0; t < MaxTypes; ++t) {
        // The null test matters when the slot is called directly: sender() is then null and would
        // match a missing button.
        if (m_radios[size_t(t)] && sender() == m_radios[size_t(t)])
            m_frame->setRecordType(t);
    }
}

void WeekSchedulePage::OnClickBtnCopy()
{
    if (channelCount() == 0 || !m_records.loaded())
        return;
    // Only channels with a record are offered as targets.
    m_picker->openCopy(
        m_copy, ChannelPicker::CopyOffer::allBut(qMin(channelCount(), m_records.count()), m_shown,
                                                 ChannelPicker::Place::BesideButton));
}

void WeekSchedulePage::OnClickCopyButtonOk(quint64 ticked)
{
    const quint8 *source = m_records.record(m_shown);
    const QList<int> targets = ChannelPicker::targets(ticked, m_shown);
    // Posted once for the whole copy, however many channels are ticked, and not at all when there
    // is no source or no target. Being posted, it is handled after the copying below is done.
    if (source && !targets.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    for (int i : targets) {
        // Only the bytes from copyFrom up to copyTo are carried: with 8 and 344 that is 336 bytes,
        // a full table of 7 x 48 cells, while the target's first 8 bytes keep their own values.
        if (quint8 *target = m_records.record(i); source && target)
            std::memcpy(target + m_setup.copyFrom, source + m_setup.copyFrom,
                        size_t(m_setup.copyTo - m_setup.copyFrom));
    }
}
