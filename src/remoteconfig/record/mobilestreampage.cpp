/*
 * Edits each channel's mobile-stream frame rate and bit rate directly in the record bytes.
 * initPage asks MobileStream for the lists that suit the device, and each entry carries the value
 * to store beside the number it shows. showChannel finds rows by that stored value and
 * storeChannel writes it back, leaving a field alone when no row is selected. Picking a frame rate
 * above the device's cap lowers the other channels' records at once, and a copy is refused when
 * MobileStream finds the budget broken.
 */
#include "mobilestreampage.h"

#include "ratenotice.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "device/configrecords.h"
#include "device/streaminfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>

namespace {

constexpr int OwnValueAt = int(offsetof(MobileStreamRecord, channel_value));
constexpr int BitRateAt = int(offsetof(MobileStreamRecord, bitrate));
constexpr int FrameRateAt = int(offsetof(MobileStreamRecord, frame_rate));
constexpr int SwitchAt = int(offsetof(MobileStreamRecord, mobile_switch));

ComboBox *list(const char *name)
{
    return RemoteConfig::formCombo(name, 140);
}

} // namespace

MobileStreamPage::MobileStreamPage(QWidget *parent)
    : ChannelRecordsPage({DODIV_PARAM_OLD_MOBILE_STREAM, 0, int(sizeof(MobileStreamRecord))},
                         parent),
      m_resolution(list("mobileResolution")), m_frameRate(list("mobileFrameRate")),
      m_bitRate(list("mobileBitRate")), m_switch(list("mobileSwitch"))
{
    infoLabel()->setText(languageText(315));
    auto *layout = infoColumn(50);
    layout->addLayout(channelRow());
    layout->addSpacing(10);
    auto *group = new QGroupBox(languageText(316), this);
    auto *form = new QVBoxLayout(group);
    form->setContentsMargins(20, 8, 8, 8);
    form->setSpacing(10);
    m_resolutionRow = formRow(languageText(317), m_resolution);
    form->addWidget(m_resolutionRow);
    form->addWidget(formRow(languageText(318), m_frameRate));
    form->addWidget(formRow(languageText(319), m_bitRate));
    m_switchRow = formRow(languageText(320), m_switch);
    form->addWidget(m_switchRow);
    layout->addWidget(group);
    layout->addStretch();
}

// The m_device fields are set before the lists are filled, because MobileStream works out both
// lists from them. Without device information nothing is filled or connected.
void MobileStreamPage::initPage()
{
    if (!deviceInfo())
        return;
    const RemoteDeviceInfo &info = *deviceInfo();
    m_device.deviceType = deviceType();
    m_device.typeWord = info.modelWord();
    m_device.familyWord = info.familyValue();
    m_device.standard = info.byteAt(DevInfo::VideoStandard);
    m_device.lowestRate = info.byteAt(DevInfo::BitrateIndexMin);
    m_device.highestRate = info.byteAt(DevInfo::BitrateIndexMax);
    m_device.frameRule = info.byteAt(DevInfo::StreamMode);
    m_switchChannels = info.byteAt(DevInfo::SecondSwitchCount);

    m_resolution->clear();
    if (m_device.deviceType == 3) {
        m_resolution->addItem(languageText(321));
        m_resolution->setCurrentIndex(0);
    }
    m_resolutionRow->setVisible(m_device.deviceType == 3);
    fillChannels(channelCount());
    fill(m_frameRate, MobileStream::frameRates(m_device));
    fill(m_bitRate, MobileStream::bitRates(m_device));
    m_switch->clear();
    m_switch->addItem(languageText(1493));
    m_switch->addItem(languageText(1494));
    m_switch->setCurrentIndex(0);
    // The user cannot change the switch here, yet its value still passes through showChannel and
    // storeChannel.
    m_switch->setEnabled(false);
    if (m_device.deviceType == 3)
        infoLabel()->hide();
    // activated fires only for a pick by the user. With currentIndexChanged, merely showing a
    // channel would select a rate and could lower the other channels.
    connect(m_frameRate, &QComboBox::activated, this, &MobileStreamPage::OnComboFpsChanged);
    new RateNotice(m_frameRate, [this] { return m_bitRate->currentText(); }, this);
    connectFrame();
}

void MobileStreamPage::fill(ComboBox *box, const QList<MobileStream::Item> &items)
{
    box->clear();
    for (const MobileStream::Item &item : items)
        box->addItem(QString::number(item.shown), item.stored);
    box->setCurrentIndex(box->count() ? 0 : -1);
}

void MobileStreamPage::select(ComboBox *box, int value)
{
    // A value no entry stores shows no row and goes back as read.
    box->setCurrentIndex(box->findData(value));
}

// Gives -1 when no row is selected. storeChannel tests for 0 and up, so a stored value of 0 is
// still written.
int MobileStreamPage::stored(const ComboBox *box)
{
    const QVariant data = box->currentData();
    return data.isValid() ? data.toInt() : -1;
}

void MobileStreamPage::storeChannel(QByteArray *record, int channel)
{
    Q_UNUSED(channel);
    if (m_switch->currentIndex() >= 0)
        (*record)[SwitchAt] = char(m_switch->currentIndex());
    if (const int code = stored(m_bitRate); code >= 0)
        qToLittleEndian(qint32(code), record->data() + BitRateAt);
    if (const int frames = stored(m_frameRate); frames >= 0)
        (*record)[FrameRateAt] = char(frames);
}

void MobileStreamPage::showChannel(const QByteArray &record, int channel)
{
    const int switchRow = quint8(record.at(SwitchAt));
    // A switch byte beyond the two entries selects no row, so storeChannel leaves it as read.
    m_switch->setCurrentIndex(switchRow < m_switch->count() ? switchRow : -1);
    select(m_bitRate, qFromLittleEndian<qint32>(record.constData() + BitRateAt));
    select(m_frameRate, quint8(record.at(FrameRateAt)));
    if (m_resolution->count())
        m_resolution->setCurrentIndex(0);
    m_switchRow->setVisible(m_device.deviceType == 3 || channel < m_switchChannels);
}

void MobileStreamPage::OnComboFpsChanged()
{
    // A cap of 0 means there is none. With a cap of 15, picking 20 lowers another channel at 25 to
    // 15 and leaves one at 10 alone. The shown channel is skipped, as its own rate reaches the
    // record through storeChannel.
    const int cap = MobileStream::frameCap(m_device);
    const int shown = stored(m_frameRate);
    if (cap == 0 || shown <= cap)
        return;
    for (int k = 0; k < recordCount(); ++k) {
        if (k == currentChannel())
            continue;
        QByteArray &r = recordAt(k);
        if (quint8(r.at(FrameRateAt)) > cap)
            r[FrameRateAt] = char(cap);
    }
}

void MobileStreamPage::copyRecord(const QByteArray &from, int fromChannel, QByteArray *to,
                                  int toChannel)
{
    Q_UNUSED(toChannel);
    QByteArray copied = from;
    // The target's four-byte channel value is put back into the copy, so the target keeps its own.
    copied.replace(OwnValueAt, 4, to->mid(OwnValueAt, 4));
    // A source without the switch row leaves the target's switch alone.
    if (fromChannel + 1 > m_switchChannels)
        copied[SwitchAt] = to->at(SwitchAt);
    *to = copied;
}

// Hands the budget rule the rates held in the records together with the rate picked on screen.
// When the rule fails, the user is told and the copy is turned down.
bool MobileStreamPage::acceptCopy()
{
    QList<int> frames;
    for (int k = 0; k < recordCount(); ++k)
        frames.append(quint8(record(k).at(FrameRateAt)));
    if (MobileStream::keepsBudget(m_device, frames, stored(m_frameRate)))
        return true;
    tell(languageText(322), 323);
    return false;
}

void MobileStreamPage::customEvent(QEvent *event)
{
    // The base class has to run first, since any mark it sets is cleared afterwards.
    ChannelRecordsPage::customEvent(event);
    // Edits here never mark the page on type 3.
    if (event->type() == RemoteConfig::ParamChangedEventType && m_device.deviceType == 3)
        RemoteConfig::PageEditState::active().setModified(pageIndex(), false);
}
