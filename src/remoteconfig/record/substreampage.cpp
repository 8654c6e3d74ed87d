/*
 * Edits one raw sub-stream record per channel on top of ChannelRecordsPage. initPage takes a
 * snapshot of the device into m_device, which then decides the visible rows, the frame rates and
 * the bit-rate items, so it has to run before a channel is shown or stored. showChannel and
 * storeChannel move a record to and from the widgets. The bit-rate list depends on m_frameKey, so
 * the key is set first, then the list is filled, and only then is a row chosen.
 */
#include "substreampage.h"

#include "ratenotice.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "device/streaminfo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>

namespace {

// Byte offsets into the raw record. The bit-rate code is a 32-bit little-endian number, the
// switches and the frame rate are single bytes, and the channel value spans 4 bytes.
constexpr int BitrateAt = int(offsetof(SubStreamRecord, bitrate_code));
constexpr int FirstSwitchAt = int(offsetof(SubStreamRecord, first_switch));
constexpr int FrameRateAt = int(offsetof(SubStreamRecord, frame_rate));
constexpr int SecondSwitchAt = int(offsetof(SubStreamRecord, second_switch));
constexpr int ChannelValueAt = int(offsetof(SubStreamRecord, channel_value));

ComboBox *list(const char *name)
{
    return RemoteConfig::formCombo(name, 140);
}

// The cast matters because QByteArray holds char, which may be signed: a byte of 200 could
// otherwise read as -56.
quint8 byteOf(const QByteArray &record, int at)
{
    return quint8(record.at(at));
}

SubStream::Device readDevice(const RemoteDeviceInfo &info)
{
    const Settings *settings = Service::getSettings();
    SubStream::Device d;
    d.typeWord = info.modelWord();
    d.familyWord = info.familyValue();
    d.deviceType = info.windowType();
    d.standard30 = info.byteAt(DevInfo::VideoStandard) != 0;
    d.lowIndex = info.byteAt(DevInfo::BitrateIndexMin);
    d.highIndex = info.byteAt(DevInfo::BitrateIndexMax);
    d.streamMode = info.byteAt(DevInfo::StreamMode);
    d.loginResolution = info.byteAt(DevInfo::LoginResolution);
    d.rangeFlag = info.bit(DevInfo::StateSubscription, DevInfo::RangeFlagBit);
    // Without settings both edition flags are false.
    d.flag17 = settings && settings->editionFlag(EditionFlag::BitrateLevelsC);
    d.flag18 = settings && settings->editionFlag(EditionFlag::CappedSubStreamRate);
    return d;
}

} // namespace

SubStreamPage::SubStreamPage(QWidget *parent)
    : ChannelRecordsPage({DODIV_PARAM_OLD_SUB_STREAM, 0, int(sizeof(SubStreamRecord))}, parent),
      m_firstSwitch(list("firstSwitch")), m_resolution(list("subResolution")),
      m_frameRate(list("subFrameRate")), m_bitRate(list("subBitRate")),
      m_secondSwitch(list("secondSwitch"))
{
    infoLabel()->setText(languageText(703));
    auto *layout = infoColumn(50);
    layout->addLayout(channelRow());
    layout->addSpacing(10);
    auto *group = new QGroupBox(languageText(704), this);
    auto *form = new QVBoxLayout(group);
    form->setContentsMargins(10, 10, 10, 10);
    form->setSpacing(10);
    m_firstRow = formRow(languageText(705), m_firstSwitch, &m_firstLabel);
    m_resolutionRow = formRow(languageText(709), m_resolution);
    QWidget *frameRow = formRow(languageText(706), m_frameRate, &m_frameLabel);
    QWidget *rateRow = formRow(languageText(707), m_bitRate);
    m_secondRow = formRow(languageText(708), m_secondSwitch);
    for (QWidget *row : {m_firstRow, m_resolutionRow, frameRow, rateRow, m_secondRow})
        form->addWidget(row);
    layout->addWidget(group);
    layout->addStretch();
}

void SubStreamPage::initPage()
{
    if (!deviceInfo())
        return;
    m_device = readDevice(*deviceInfo());
    m_secondSwitchCount = deviceInfo()->byteAt(DevInfo::SecondSwitchCount);
    if (m_device.recorder34()) {
        // On these models the first switch gives way to a resolution row with a single entry;
        // storeChannel then leaves the switch byte alone.
        m_firstRow->hide();
        m_resolutionRow->show();
        m_resolution->clear();
        m_resolution->addItem(languageText(710));
        m_frameLabel->setEnabled(false);
    } else {
        m_resolutionRow->hide();
        m_firstLabel->setText(languageText(711));
        m_firstSwitch->clear();
        m_firstSwitch->addItems({languageText(1493), languageText(1494)});
        m_firstSwitch->setCurrentIndex(0);
        m_firstRow->show();
    }
    // Hybrid recorders list their analog channels only; every record is
    // still read and written.
    int channels = deviceInfo()->channelCount();
    if (deviceInfo()->hybridNibble() != 0)
        channels = qMin(channels, deviceInfo()->analogChannels());
    fillChannels(channels);
    m_secondSwitch->clear();
    m_secondSwitch->addItems({languageText(1493), languageText(1494)});
    m_secondSwitch->setCurrentIndex(0);
    m_maxFrameRate = SubStream::maxFrameRate(m_device);
    m_frameRate->clear();
    for (int f = 1; f <= m_maxFrameRate; ++f)
        m_frameRate->addItem(QString::number(f));
    m_frameRate->setCurrentIndex(0);
    // frameKey turns a combo row into the byte stored in the record. The key must be set before
    // fillRates, which builds its items from it.
    m_frameKey = m_device.frameKey(0);
    fillRates();
    m_bitRate->setCurrentIndex(0);
    if (m_device.deviceType == 3)
        infoLabel()->hide();
    // Connected only after the lists are filled, so filling them does not run these slots.
    connect(m_frameRate, &QComboBox::currentIndexChanged, this,
            &SubStreamPage::OnCbnSelchangeComboSubfps);
    connect(m_resolution, &QComboBox::currentIndexChanged, this,
            &SubStreamPage::OnCbnSelchangeComboSubresolution);
    connect(m_bitRate, &QComboBox::currentIndexChanged, this,
            &SubStreamPage::OnCbnSelchangeComboSubbitrae);
    // Gets a function instead of a text, so the bit rate is read when asked for, after possible
    // refills of the list.
    new RateNotice(m_frameRate, [this] { return m_bitRate->currentText(); }, this);
    connectFrame();
}

// Keeps m_items and the combo rows parallel, so a row number indexes both. The signal block ends
// on return; callers choose the row themselves afterwards.
void SubStreamPage::fillRates()
{
    m_items = SubStream::rateItems(m_device, m_frameKey);
    const QSignalBlocker block(m_bitRate);
    m_bitRate->clear();
    for (const SubStream::Item &item : m_items)
        m_bitRate->addItem(item.textId ? languageText(item.textId) : item.literal);
}

void SubStreamPage::storeChannel(QByteArray *record, int)
{
    (*record)[SecondSwitchAt] = char(qMax(0, m_secondSwitch->currentIndex()));
    // No row chosen (a stored code no item has): the code stays.
    const int row = m_bitRate->currentIndex();
    if (row >= 0 && row < m_items.size())
        qToLittleEndian(qint32(m_items.at(row).code), record->data() + BitrateAt);
    // The row is hidden on these models, so its byte stays as read.
    if (!m_device.recorder34())
        (*record)[FirstSwitchAt] = char(qMax(0, m_firstSwitch->currentIndex()));
    if (m_frameRate->currentIndex() >= 0)
        (*record)[FrameRateAt] = char(m_device.frameKey(m_frameRate->currentIndex()));
}

void SubStreamPage::showChannel(const QByteArray &record, int channel)
{
    // Showing a channel must not count as a user's change: the frame-rate slot could reset the bit
    // rate or lower the frame rates of other channels.
    const QSignalBlocker frames(m_frameRate);
    m_secondSwitch->setCurrentIndex(byteOf(record, SecondSwitchAt) ? 1 : 0);
    if (!m_device.recorder34())
        m_firstSwitch->setCurrentIndex(byteOf(record, FirstSwitchAt) ? 1 : 0);
    const int frameRate = byteOf(record, FrameRateAt);
    // Reverses frameKey by subtracting the key of row 0: if that is 1, a stored 5 selects row 4. A
    // byte outside the list selects nothing, and storeChannel then keeps it.
    const int frameRow = frameRate - m_device.frameKey(0);
    m_frameRate->setCurrentIndex(frameRow >= 0 && frameRow < m_frameRate->count() ? frameRow : -1);
    m_resolution->setCurrentIndex(0);
    // Takes the stored byte even if no row matches, so the bit-rate items fit the record.
    m_frameKey = frameRate;
    fillRates();
    const int code = qFromLittleEndian<qint32>(record.constData() + BitrateAt);
    int row = SubStream::rowOfCode(m_device, m_items, code);
    // Here an unknown code falls back to the first item instead of an empty selection, so a later
    // store writes that item's code.
    if (row < 0 && m_device.flag18 && m_device.specialModel())
        row = 0;
    m_bitRate->setCurrentIndex(row);
    if (m_device.recorder34()) {
        m_secondRow->show();
        m_secondSwitch->setEnabled(false);
    } else {
        // With a count of 4, channels 0 to 3 have the second switch.
        m_secondRow->setVisible(channel < m_secondSwitchCount);
    }
}

void SubStreamPage::OnCbnSelchangeComboSubfps()
{
    if (m_device.flag18 && m_device.specialModel())
        return;
    m_frameKey = m_device.frameKey(m_frameRate->currentIndex());
    // The items vary with the frame rate here, so the old row number may mean another rate; the
    // selection restarts at the first item.
    if (m_device.rangeFlag) {
        fillRates();
        m_bitRate->setCurrentIndex(0);
        return;
    }
    if (m_device.streamMode != 0 && m_device.streamMode != 2)
        return;
    // Above the cap on one channel, the others are held to it.
    const int cap = m_device.standard30 ? 6 : 5;
    if (m_frameKey <= cap)
        return;
    // With a cap of 6, choosing 10 on one channel lowers another's 8 to 6 and leaves a 4 alone.
    // The current channel is skipped because its value is still in the widgets.
    for (int i = 0; i < recordCount(); ++i) {
        if (i != currentChannel() && byteOf(record(i), FrameRateAt) > cap)
            recordAt(i)[FrameRateAt] = char(cap);
    }
}

// The target keeps its own 4-byte channel value. It also keeps its second switch if the source
// channel has none: with a count of 4, a copy from channel 5 leaves it alone. Both are read from
// the target before it is overwritten.
void SubStreamPage::copyRecord(const QByteArray &from, int fromChannel, QByteArray *to, int)
{
    QByteArray copied = from;
    copied.replace(ChannelValueAt, 4, to->mid(ChannelValueAt, 4));
    if (fromChannel >= m_secondSwitchCount)
        copied[SecondSwitchAt] = to->at(SecondSwitchAt);
    *to = copied;
}

// One record above the highest listed frame rate is enough to refuse the copy with a message;
// recorder34 models skip the test.
bool SubStreamPage::acceptCopy()
{
    if (m_device.recorder34())
        return true;
    for (int i = 0; i < recordCount(); ++i) {
        if (byteOf(record(i), FrameRateAt) > m_maxFrameRate) {
            tell(languageText(712), 713);
            return false;
        }
    }
    return true;
}

// Applies only if the device reports a SubStreamBudget of 1. The frame rates of all records may
// then add up to 10 per channel: 16 channels allow 160, so a sum of 170 is refused, and the
// message shows 160 and -10.
bool SubStreamPage::acceptRecords()
{
    if (!deviceInfo() || deviceInfo()->byteAt(DevInfo::SubStreamBudget) != 1)
        return true;
    int sum = 0;
    for (int i = 0; i < recordCount(); ++i)
        sum += byteOf(record(i), FrameRateAt);
    const int budget = 10 * channelCount();
    if (sum <= budget)
        return true;
    tell(languageText(283) + QString::number(budget) + QLatin1Char('\n') + languageText(284) +
         QString::number(budget - sum));
    return false;
}
