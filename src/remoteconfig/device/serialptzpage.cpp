/*
 * Edits the serial and PTZ settings of each channel, held as one raw SerialPtzRecord per channel.
 * ChannelRecordsPage keeps the records; the methods here put a record into the controls, take it
 * back from them and carry settings over to other channels. On device type 3, showHead also
 * rebuilds the channel list from the channel states and notes in m_ptzChannels which channels
 * channelOffered lets through. Saving first stores the shown channel, then checks all records for
 * a shared address.
 */
#include "serialptzpage.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "device/configrecords.h"
#include "device/deviceblocks.h"
#include "device/ludevice.h"
#include "device/streaminfo.h"
#include "widgets/lucombobox.h"
#include "widgets/model_msghelper.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>

namespace {

// Records are edited in place at these offsets, so bytes without a control go back as they were
// read.
constexpr int ProtocolAt = int(offsetof(SerialPtzRecord, protocol));
constexpr int BaudAt = int(offsetof(SerialPtzRecord, baud_rate));
constexpr int DataBitsAt = int(offsetof(SerialPtzRecord, data_bits));
constexpr int StopBitsAt = int(offsetof(SerialPtzRecord, stop_bits));
constexpr int ParityAt = int(offsetof(SerialPtzRecord, parity));
constexpr int SwitchAt = int(offsetof(SerialPtzRecord, ptz_switch));
constexpr int SignalAt = int(offsetof(SerialPtzRecord, signal_type));
constexpr int AddressAt = int(offsetof(SerialPtzRecord, address));

ComboBox *list(const char *name)
{
    return RemoteConfig::formCombo(name, 160);
}

// The address is a 32-bit little-endian number, while the other fields are handled as single
// bytes.
quint32 addressOf(const QByteArray &record)
{
    return qFromLittleEndian<quint32>(record.constData() + AddressAt);
}

} // namespace

PIZPage::PIZPage(QWidget *parent)
    : ChannelRecordsPage({DODIV_PARAM_SERIAL_PTZ, 0, int(sizeof(SerialPtzRecord))}, parent),
      m_signal(list("ptzSignal")), m_protocol(list("ptzProtocol")), m_baud(list("ptzBaud")),
      m_dataBits(list("ptzDataBits")), m_stopBits(list("ptzStopBits")),
      m_parity(list("ptzParity")), m_switch(list("ptzSwitch")), m_address(list("ptzAddress"))
{
    infoLabel()->setText(languageText(372));
    auto *layout = infoColumn(30);
    layout->addLayout(channelRow());
    layout->addSpacing(10);
    auto *form = new QVBoxLayout;
    form->setContentsMargins(22, 0, 0, 0);
    form->setSpacing(10);
    // Stays hidden until initPage finds device type 3, the one type that offers a signal type.
    m_signalRow = formRow(languageText(1837), m_signal);
    m_signalRow->hide();
    form->addWidget(m_signalRow);
    const int ids[] = {373, 374, 375, 376, 377, 378, 379};
    ComboBox *boxes[] = {m_protocol, m_baud, m_dataBits, m_stopBits, m_parity, m_switch, m_address};
    // Label ids and boxes are paired by position. The signal row is kept out of m_serialRows,
    // because doSignalTypeChanged disables those rows and the user must still be able to switch
    // back.
    for (int i = 0; i < 7; ++i) {
        QWidget *row = formRow(languageText(ids[i]), boxes[i]);
        m_serialRows.append(row);
        form->addWidget(row);
    }
    layout->addLayout(form);
    layout->addStretch();
}

// Pairs each text with the protocol value stored in the record. The values are not the rows: with
// two coax entries, rows 0 to 3 carry 0, 1, 3 and 4, so the list has to be searched by its data.
QList<QPair<QString, int>> PIZPage::protocols(int deviceType, bool coax, bool twoCoax)
{
    QList<QPair<QString, int>> out{{languageText(380), 0}, {languageText(381), 1}};
    if (coax && deviceType != 4) {
        if (twoCoax)
            out += {{QStringLiteral("COAX1"), 3}, {QStringLiteral("COAX2"), 4}};
        else
            out += {QStringLiteral("COAX"), 3};
    }
    return out;
}

void PIZPage::fillChannelList()
{
    LuComboBox *channels = channelCombo();
    channels->clear();
    const RemoteDeviceInfo *info = deviceInfo();
    const int count = channelCount();
    // Without a hybrid nibble all channels count as analog. Otherwise those from analogChannels on
    // are IP channels with numbers of their own: with 4 analog out of 8, channel index 4 is listed
    // as IP channel 1.
    const int analog = info && info->hybridNibble() != 0 ? info->analogChannels() : count;
    for (int i = 0; i < qMin(analog, count); ++i)
        channels->addItem(languageText(1487) + QString::number(i + 1), i);
    // An IP channel is listed only while connected, so a row can differ from its channel. The
    // zero-based channel travels as item data.
    const ChannelStates &states = channelStates();
    for (int i = analog; states.available() && i < count; ++i) {
        if (states.connected(i))
            channels->addItem(QStringLiteral("IP ") + languageText(1487) +
                                  QString::number(i - analog + 1),
                              i);
    }
    channels->setCurrentIndex(channels->count() ? 0 : -1);
}

void PIZPage::initPage()
{
    if (!deviceInfo())
        return;
    const RemoteDeviceInfo &info = *deviceInfo();
    fillChannelList();
    m_protocol->clear();
    const bool coax = info.byteAt(DevInfo::Flags247) & DevInfo::CoaxPtzBit;
    const bool twoCoax = DeviceBlocks::u32(info.block, DevInfo::Flags416) & DevInfo::TwoCoaxBit;
    for (const auto &[text, value] : protocols(deviceType(), coax, twoCoax))
        m_protocol->addItem(text, value);
    m_protocol->setCurrentIndex(0);
    RemoteConfig::fillTexts(m_baud, {382, 383, 384, 385});
    RemoteConfig::fillTexts(m_dataBits, {391, 390, 389, 388});
    RemoteConfig::fillTexts(m_stopBits, {386, 387});
    RemoteConfig::fillTexts(m_parity, {392, 393, 394, 395, 396});
    RemoteConfig::fillTexts(m_switch, {1493, 1494});
    m_address->clear();
    // Row 0 is address 1, so a row and its address differ by one in storeChannel and showChannel.
    for (int a = 1; a <= 255; ++a)
        m_address->addItem(QString::number(a));
    m_address->setCurrentIndex(0);
    RemoteConfig::fillTexts(m_signal, {1838, 1839});
    m_signalRow->setVisible(deviceType() == 3);
    // Connected once the lists are filled, so that filling the signal list does not run the slot.
    connect(m_signal, &QComboBox::currentIndexChanged, this, &PIZPage::doSignalTypeChanged);
    connectFrame();
}

// Gives the channel behind a row, or -1 for no row or one without data.
int PIZPage::channelOfRow(int row) const
{
    const QVariant data = channelCombo()->itemData(row);
    return row >= 0 && data.isValid() ? data.toInt() : -1;
}

bool PIZPage::channelOffered(int channel)
{
    // Only device type 3 restricts the choice. The mask holds 64 channels, so the range is tested
    // before the shift; a channel from 64 on is refused there with a message.
    if (deviceType() != 3 || (channel < 64 && (m_ptzChannels >> channel) & 1))
        return true;
    if (Model_MsgHelper *toast = Service::getMsgHelper())
        toast->showMessage(languageText(1487) + QString::number(channel + 1) + QLatin1Char(' ') +
                           languageText(1754));
    return false;
}

void PIZPage::showHead(const QByteArray &head)
{
    Q_UNUSED(head);
    if (deviceType() == 3)
        listConnectedChannels();
}

void PIZPage::listConnectedChannels()
{
    LuComboBox *channels = channelCombo();
    // Clearing and refilling the list would otherwise look like the user choosing channels.
    const QSignalBlocker quiet(channels);
    // The channel is remembered rather than the row, as rows shift when channels connect or drop
    // out. With no row selected, channel 0 takes its place.
    const int shownRow = channels->currentIndex();
    const int remembered = shownRow >= 0 ? channelOfRow(shownRow) : 0;
    channels->clear();
    m_ptzChannels = 0;
    int defaultRow = -1;
    const ChannelStates &states = channelStates();
    for (int i = 0; states.available() && i < channelCount(); ++i) {
        if (!states.connected(i))
            continue;
        channels->addItem(languageText(1487) + QString::number(i + 1), i);
        // Every connected channel is listed, but only those with PTZ enter the mask, and the first
        // of them becomes the default. With channels 0, 2 and 5 connected and PTZ on 2 and 5, the
        // mask is 0x24 and the default row is 1.
        if (i < 64 && states.can(i, LUDevice::HasPtz)) {
            m_ptzChannels |= quint64(1) << i;
            if (defaultRow < 0)
                defaultRow = channels->count() - 1;
        }
    }
    // In that example a remembered channel 5 is kept and shown at row 2, while channel 0 gives way
    // to the default row. Without a PTZ channel no row is selected.
    const bool keep = remembered >= 0 && remembered < 64 && (m_ptzChannels >> remembered) & 1;
    channels->setCurrentIndex(keep ? rowOfChannel(remembered) : defaultRow);
}

void PIZPage::doSignalTypeChanged()
{
    // The signal type is offered on network recorders only; elsewhere its
    // bits never turn the serial rows off.
    const bool serial = deviceType() != 3 || m_signal->currentIndex() == 0;
    for (QWidget *row : m_serialRows)
        row->setEnabled(serial);
}

// Writes just the settings that may be shared between channels. The address and the signal type
// are left to storeChannel, because copyRecord uses this method too.
void PIZPage::storeSerial(QByteArray *record) const
{
    RemoteConfig::storeRow(m_baud, record, BaudAt);
    RemoteConfig::storeRow(m_dataBits, record, DataBitsAt);
    RemoteConfig::storeRow(m_stopBits, record, StopBitsAt);
    RemoteConfig::storeRow(m_parity, record, ParityAt);
    // Protocol 2 and other values no entry has stay as read.
    if (const QVariant value = m_protocol->currentData(); value.isValid())
        (*record)[ProtocolAt] = char(value.toInt());
    RemoteConfig::storeRow(m_switch, record, SwitchAt);
}

void PIZPage::storeChannel(QByteArray *record, int channel)
{
    Q_UNUSED(channel);
    storeSerial(record);
    // With no row selected the address stays as read, which preserves one outside 1 to 255.
    if (m_address->currentIndex() >= 0)
        qToLittleEndian(quint32(m_address->currentIndex() + 1), record->data() + AddressAt);
    // The signal type takes the top two bits of its byte and the lower six are kept: 0x05 with row
    // 1 becomes 0x45.
    if (m_signal->currentIndex() >= 0)
        (*record)[SignalAt] =
            char((quint8(record->at(SignalAt)) & 0x3f) | (m_signal->currentIndex() << 6));
}

void PIZPage::showChannel(const QByteArray &record, int channel)
{
    Q_UNUSED(channel);
    RemoteConfig::showRow(m_baud, quint8(record.at(BaudAt)));
    RemoteConfig::showRow(m_dataBits, quint8(record.at(DataBitsAt)));
    RemoteConfig::showRow(m_stopBits, quint8(record.at(StopBitsAt)));
    RemoteConfig::showRow(m_parity, quint8(record.at(ParityAt)));
    // A protocol no entry offers (2, or one of another device) shows no row
    // and goes back as read.
    m_protocol->setCurrentIndex(m_protocol->findData(int(quint8(record.at(ProtocolAt)))));
    const quint32 address = addressOf(record);
    // Addresses the list lacks, such as 0 or 256, select no row, so that storeChannel leaves them
    // alone.
    RemoteConfig::showRow(m_address, address >= 1 && address <= 255 ? int(address) - 1 : -1);
    RemoteConfig::showRow(m_switch, quint8(record.at(SwitchAt)));
    RemoteConfig::showRow(m_signal, quint8(record.at(SignalAt)) >> 6);
}

// The source record is not used: the values come from the controls, which therefore have to show
// the source channel when this runs.
void PIZPage::copyRecord(const QByteArray &from, int fromChannel, QByteArray *to, int toChannel)
{
    Q_UNUSED(from);
    Q_UNUSED(fromChannel);
    Q_UNUSED(toChannel);
    // Each channel keeps its own address and signal type.
    storeSerial(to);
}

bool PIZPage::hasDuplicateAddress() const
{
    // Compares only channels whose switch byte is 1. Addresses 1, 2, 1 are a duplicate when all
    // three are switched on, but not when the third is off.
    QList<quint32> used;
    for (int k = 0; k < recordCount(); ++k) {
        const QByteArray &r = record(k);
        if (quint8(r.at(SwitchAt)) != 1)
            continue;
        if (used.contains(addressOf(r)))
            return true;
        used.append(addressOf(r));
    }
    return false;
}

int PIZPage::setParam()
{
    // Before the records are loaded there is nothing to store or compare, so the base class
    // decides the result.
    if (!loaded())
        return ChannelRecordsPage::setParam();
    // Has to come before the check, which looks at the records and would miss edits still sitting
    // in the controls.
    storeShown();
    if (hasDuplicateAddress()) {
        // Refused with every edit kept, so the user can give one of the
        // channels a free address and save again.
        tell(languageText(397), 1631);
        return 1;
    }
    return ChannelRecordsPage::setParam();
}
