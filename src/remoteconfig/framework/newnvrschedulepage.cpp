/*
 * Fits the shared week-schedule board to the record schedule (mode 0) and the e-mail schedule
 * (mode 1). The constructor derives a type mask from the device, turns it into a setup of record
 * sizes, offsets and radio texts, and hands that to the base class. After that only mode 1 needs
 * work of its own: leavingChannel brings bit 2 of each slot into line across the channels, and
 * finishWrite folds that bit back into the head.
 */
#include "newnvrschedulepage.h"

#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QtEndian>

#include <cstddef>
#include <cstring>

namespace {

constexpr quint8 DeviceWideType = 0x04;

bool sixTypeCapable(const RemoteDeviceInfo *info)
{
    // Without device information the answer is no, and typeMask then goes by the alarm inputs
    // alone.
    return info && info->bit(DevInfo::Flags230, 6) && info->deviceKind() == 4;
}

QStringList radioTexts(int mode, int mask)
{
    QStringList texts;
    if (mode == 0) {
        texts << languageText(1450) << languageText(1451) << languageText(1452)
              << languageText(230) << languageText(643) << QStringLiteral("PID");
    } else {
        texts << languageText(64) << languageText(63)
              << (Settings::instance()->editionFlag(EditionFlag::PlainScheduleLabels)
                      ? QStringLiteral("Exception")
                      : languageText(66))
              << languageText(230) << languageText(643) << QStringLiteral("PID");
    }
    // typeMask yields 63 only in mode 0, so the texts of mode 1 are not replaced here.
    if (mask == 63) {
        texts[2] = languageText(1488).remove(QLatin1Char('-'));
        texts[3] = languageText(645);
    }
    return texts;
}

WeekSchedulePage::Setup setupFor(int mode, int mask)
{
    WeekSchedulePage::Setup s;
    if (mode == 0) {
        s.paramId = DODIV_PARAM_RECORD_SCHEDULE;
        s.elementSize = int(sizeof(RecordScheduleRecord));
        s.tableOffset = int(offsetof(RecordScheduleRecord, week));
        s.copyTo = int(sizeof(RecordScheduleRecord));
    } else {
        s.paramId = DODIV_PARAM_EMAIL_SCHEDULE;
        s.elementSize = int(sizeof(EmailScheduleRecord));
        s.headSize = int(sizeof(EmailScheduleHead));
        s.tableOffset = int(offsetof(EmailScheduleRecord, week));
        s.copyTo = int(sizeof(EmailScheduleRecord));
    }
    s.copyFrom = 8;
    s.mask = mask;
    s.sixTypes = true;
    s.radioTexts = radioTexts(mode, mask);
    return s;
}

} // namespace

// Bit n of the result stands for type n. On a device without the six types, mode 0 gives 7 (types
// 0 to 2) for 16 alarm inputs, but 3 (types 0 and 1) for 0 or 17, which are outside the accepted
// range.
int NewNVRSchedulePage::typeMask(int mode, int alarmInputs, const RemoteDeviceInfo *info,
                                 int familyCode)
{
    const bool alarms = alarmInputs >= 1 && alarmInputs <= 16;
    if (mode == 0) {
        if (sixTypeCapable(info))
            return 63;
        return alarms ? 7 : 3;
    }
    if (alarms && info && info->deviceKind() == 0 && (familyCode == 2 || familyCode == 3) &&
        info->bit(DevInfo::Flags230, 6))
        return 15;
    // In mode 1 the alarm inputs decide bit 1, not bit 2 as in mode 0: 5 is types 0 and 2, so the
    // device-wide type is offered either way.
    return alarms ? 7 : 5;
}

// typeMask can run in this initializer, before the base class exists, because it is static and
// reads only its arguments.
NewNVRSchedulePage::NewNVRSchedulePage(QWidget *parent, int mode, int alarmInputs,
                                       RemoteDeviceInfo *info, int familyCode)
    : WeekSchedulePage(parent, setupFor(mode, typeMask(mode, alarmInputs, info, familyCode))),
      m_mode(mode)
{
    returnButton = new QPushButton(languageText(68), this);
    returnButton->setObjectName(QStringLiteral("return"));
    returnButton->setFixedSize(90, 23);
    returnButton->hide();
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 30, 0);
    row->addStretch();
    row->addWidget(returnButton);
    if (auto *box = qobject_cast<QBoxLayout *>(layout())) {
        // Both inserts land just before the layout's last item. With 5 items the spacing takes
        // index 4; the count is then 6, so the row takes index 5 and the old last item ends at 6.
        box->insertSpacing(box->count() - 1, 6);
        box->insertLayout(box->count() - 1, row);
    }
}

void NewNVRSchedulePage::leavingChannel(int channel)
{
    if (m_mode != 1)
        return;
    ChannelRecords &set = editRecords();
    if (channel < 0) {
        // After a read the head's flags reach every channel.
        const auto *flags =
            reinterpret_cast<const quint8 *>(set.head().constData()) +
            offsetof(EmailScheduleHead, flags);
        // Only a flag of exactly 1 sets the bit; any other value clears it. The slot's other type
        // bits stay as they were.
        for (int i = 0; i < set.count(); ++i) {
            quint8 *t = table(i);
            for (int s = 0; s < DODIV_WEEK_SLOTS; ++s)
                t[s] = flags[s] == 1 ? quint8(t[s] | DeviceWideType)
                                     : quint8(t[s] & ~DeviceWideType);
        }
        return;
    }
    const quint8 *own = table(channel);
    if (!own)
        return;
    for (int i = 0; i < set.count(); ++i) {
        if (i == channel)
            continue;
        quint8 *t = table(i);
        // Takes bit 2 from the channel being left and the rest from the slot itself: own 0x05 and
        // other 0x02 give 0x06.
        for (int s = 0; s < DODIV_WEEK_SLOTS; ++s)
            t[s] = quint8((t[s] & ~DeviceWideType) | (own[s] & DeviceWideType));
    }
}

void NewNVRSchedulePage::finishWrite()
{
    if (m_mode != 1)
        return;
    // The head is rebuilt from the shown channel's device-wide type; what
    // follows the flags goes out as zero.
    QByteArray &head = editRecords().head();
    // The clearing has to come first, since the size and the flags are then written into the same
    // bytes.
    head.fill('\0');
    qToLittleEndian(qint32(sizeof(EmailScheduleHead)), head.data());
    // With no channel shown, channel 0 supplies the flags; if it has no table either, they stay
    // zero.
    const int channel = shownChannel() >= 0 ? shownChannel() : 0;
    const quint8 *own = table(channel);
    auto *flags = reinterpret_cast<quint8 *>(head.data()) + offsetof(EmailScheduleHead, flags);
    for (int s = 0; own && s < DODIV_WEEK_SLOTS; ++s)
        flags[s] = (own[s] & DeviceWideType) ? 1 : 0;
}
