/*
 * Shows and edits a device's automatic reboot schedule and sends immediate reboots to the device
 * or to its ticked cameras. query reads one fixed-layout record, keeps it in m_record and fills
 * the widgets from it; setParam copies the widgets back into that record and writes it. Both
 * immediate reboots ask for the password, then for confirmation, and go out through the one
 * m_command, whose reply arrives in customEvent. While that reply is outstanding query refuses to
 * run. initPage has to fill the combo boxes before query can select anything in them.
 */
#include "maintainpage.h"

#include "cameraboxes.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_check_password.h"
#include "widgets/widget_confirmbox.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int MaintainParam = 525;
constexpr int RebootCommand = 303;
constexpr int CameraRebootCommand = 329;
constexpr int CameraRebootTimeoutMs = 10000;

// Offsets in the record.
constexpr int HourAt = 4;
constexpr int AutoRebootAt = 8;
// The value is the index in m_period: 0 needs no day, 1 takes a day of the week and 2 a day of the
// month.
constexpr int PeriodAt = 9;
// The meaning depends on the period: a list index 0 to 6 for period 1, the day number for period
// 2, raised by CombinedDayOffset on some devices.
constexpr int DayAt = 10;
constexpr int EntryAt = 11;
// Bit i set means that name slot i is offered as an entry.
constexpr int EntryMaskAt = 12;
constexpr int HasEntriesAt = 13;
// A value of 1 only changes how the hour is shown; the hour byte itself stays on the 24-hour
// scale.
constexpr int Clock12At = 14;
constexpr int NamesAt = 16;
constexpr int NameSize = 32;
// Moves days of the month past the weekday values 0 to 6, so that one byte can tell them apart:
// day 1 becomes 7 and day 31 becomes 37.
constexpr int CombinedDayOffset = 6;

// Reads one byte as 0 to 255, as a plain char could come out negative. An offset past the end
// gives 0.
quint8 byteOf(const QByteArray &record, int at)
{
    return at < record.size() ? quint8(record.at(at)) : 0;
}

// A zeroed record that already carries its length in the first four bytes, little-endian.
QByteArray emptyRecord()
{
    QByteArray record(MaintainPage::RecordSize, '\0');
    qToLittleEndian<qint32>(MaintainPage::RecordSize, record.data());
    return record;
}

ComboBox *fixedCombo(QWidget *parent, int width, int height)
{
    auto *box = new ComboBox(parent);
    box->setFixedSize(width, height);
    return box;
}

QPushButton *newRebootButton(QWidget *parent)
{
    auto *button = new QPushButton(languageText(297), parent);
    button->setFixedSize(150, 23);
    button->setObjectName(QStringLiteral("pushbutton"));
    return button;
}

} // namespace

// m_plan is the parent of the schedule widgets, so the class has to declare it ahead of them for
// it to exist when they are built.
MaintainPage::MaintainPage(QWidget *parent)
    : ParamDlg(parent), m_record(emptyRecord()), m_autoReboot(fixedCombo(this, 150, 20)),
      m_plan(new QGroupBox(this)), m_period(fixedCombo(m_plan, 150, 20)),
      m_day(fixedCombo(m_plan, 130, 20)), m_time(new TimeEdit(m_plan)),
      m_amPm(fixedCombo(m_plan, 50, 23)), m_entryLabel(new QLabel(languageText(299), m_plan)),
      m_entry(fixedCombo(m_plan, 150, 20)), m_reboot(newRebootButton(this)),
      m_cameraGroup(new QGroupBox(this)), m_cameraReboot(newRebootButton(this))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(295));
    m_plan->setFixedHeight(160);
    m_time->setDisplayFormat(QStringLiteral("hh:mm"));
    m_time->setFixedSize(100, 23);
    m_time->setTime(QTime(23, 59));
    m_amPm->hide();
    m_entryLabel->hide();
    m_entry->hide();
    const Settings *settings = Service::getSettings();
    // Any one of the five edition flags is enough. initPage also shows the button for device type
    // 4, whatever the flags say.
    m_reboot->setVisible(settings->editionFlag(EditionFlag::RebootButtonA) ||
                         settings->editionFlag(EditionFlag::RebootButtonB) ||
                         settings->editionFlag(EditionFlag::RebootButtonC) ||
                         settings->editionFlag(EditionFlag::RebootButtonD) ||
                         settings->editionFlag(EditionFlag::RebootButtonE));
    m_cameraGroup->setFixedHeight(120);
    m_cameraReboot->hide();

    auto *autoRow = new QHBoxLayout;
    autoRow->addWidget(new QLabel(languageText(296), this));
    autoRow->addWidget(m_autoReboot);
    autoRow->addStretch();

    auto *planLayout = new QGridLayout(m_plan);
    planLayout->addWidget(new QLabel(languageText(298), m_plan), 0, 0);
    planLayout->addWidget(m_period, 0, 1);
    planLayout->addWidget(m_day, 0, 2);
    planLayout->addWidget(m_time, 1, 1);
    planLayout->addWidget(m_amPm, 1, 2);
    planLayout->addWidget(m_entryLabel, 2, 0);
    planLayout->addWidget(m_entry, 2, 1);
    planLayout->setColumnStretch(3, 1);

    m_cameras = addCameraBoxes(m_cameraGroup, CameraBoxes);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(infoLabel());
    layout->addLayout(autoRow);
    layout->addWidget(m_plan);
    layout->addWidget(m_reboot);
    layout->addWidget(m_cameraGroup);
    layout->addWidget(m_cameraReboot);
    layout->addStretch();
}

// Fills the choices and fits the page to the device. On the first call the slots are connected
// after the combo boxes are filled, so filling them does not run disableChose or timeChose.
void MaintainPage::initPage()
{
    m_autoReboot->clear();
    m_autoReboot->addItems({languageText(1493), languageText(1494)});
    m_autoReboot->setCurrentIndex(0);
    m_amPm->clear();
    m_amPm->addItems({languageText(1485), languageText(1486)});
    m_amPm->setCurrentIndex(0);
    m_amPm->hide();
    m_period->clear();
    m_period->addItems({languageText(300), languageText(301), languageText(302)});
    m_period->setCurrentIndex(0);
    m_day->hide();
    if (deviceType() == 4)
        m_reboot->show();
    // UniqueConnection keeps a repeated initPage from connecting the slot twice, which would run
    // it twice for each change.
    connect(m_autoReboot, &QComboBox::currentIndexChanged, this, &MaintainPage::disableChose,
            Qt::UniqueConnection);
    connect(m_period, &QComboBox::currentIndexChanged, this, &MaintainPage::timeChose,
            Qt::UniqueConnection);
    const bool cameras =
        deviceType() == 3 && (Service::getSettings()->editionFlag(EditionFlag::CameraSectionA) ||
                              Service::getSettings()->editionFlag(EditionFlag::CameraSectionB));
    if (deviceType() == 3) {
        const ChannelStates &states = channelStates();
        // Boxes past the channel count are hidden; the others can be ticked only while their
        // channel is connected.
        for (int i = 0; i < CameraBoxes; ++i) {
            if (i >= channelCount()) {
                m_cameras[i]->hide();
                continue;
            }
            m_cameras[i]->setEnabled(states.connected(i));
        }
    }
    m_cameraGroup->setVisible(cameras);
    m_cameraReboot->setVisible(cameras);
    // Editions without the reboot button reboot on the schedule only.
    infoLabel()->setText(languageText(m_reboot->isHidden() ? 94030 : 295));
}

// Tells whether days of the month are stored with CombinedDayOffset added. query and setParam must
// both follow it, or a saved day would come back as another one. Types 3 and 4, devices with the
// family flag and those whose hybrid nibble is 1 use the plain number.
bool MaintainPage::combinedDayNumbering() const
{
    const int type = deviceType();
    if (type == 3 || type == 4 || familyFlag())
        return false;
    return !(deviceInfo() && deviceInfo()->hybridNibble() == 1);
}

// Returns the hour as 1 to 12 and the index for m_amPm. Hour 0 gives {12, 0}, 12 gives {12, 1} and
// 13 gives {1, 1}. The double modulo brings negative hours into range first, so -1 counts as 23.
QPair<int, int> MaintainPage::to12Hour(int hour)
{
    const int h = ((hour % 24) + 24) % 24;
    return {h % 12 == 0 ? 12 : h % 12, h >= 12 ? 1 : 0};
}

// The inverse of to12Hour. The modulo turns 12 into 0 before the half day is added: 12 with index
// 0 gives 0, 12 with index 1 gives 12, and 11 with index 1 gives 23.
int MaintainPage::from12Hour(int hour12, int amPm)
{
    return hour12 % 12 + (amPm == 1 ? 12 : 0);
}

// Index 0 switches the schedule off and greys out its fields, index 1 enables them. An index of
// -1, which a cleared combo box reports, changes nothing.
void MaintainPage::disableChose(int index)
{
    if (index == 0) {
        if (m_period->currentIndex() == 0 && !m_day->isHidden())
            m_day->hide();
        m_period->setEnabled(false);
        m_day->setEnabled(false);
        m_time->setEnabled(false);
    } else if (index == 1) {
        m_period->setEnabled(true);
        m_day->setEnabled(true);
        m_time->setEnabled(true);
    }
}

// Rebuilds the day list for the chosen period and selects its first item. Any day selected before
// is lost, so callers set the day afterwards.
void MaintainPage::timeChose(int index)
{
    if (index == 0) {
        m_day->hide();
    } else if (index == 1) {
        m_day->show();
        m_day->clear();
        // The position in this list is what the record stores for a weekly reboot, so text 1533 is
        // day 0 and text 1532 is day 6.
        for (int id : {1533, 1534, 1535, 1536, 1537, 1538, 1532})
            m_day->addItem(languageText(id));
    } else if (index == 2) {
        m_day->show();
        m_day->clear();
        // The day number is also kept as item data, because it differs from the index: day 1 sits
        // at index 0.
        for (int d = 1; d <= 31; ++d)
            m_day->addItem(QString::number(d), d);
    }
    m_day->setCurrentIndex(0);
}

// Loads the present or the default values, depending on the flag, and shows them. On failure the
// page is disabled and the result is non-zero; it is 1 when a reboot reply is outstanding or the
// head has the wrong size.
int MaintainPage::query(bool defaults)
{
    // A reboot is under way: the device is not asked.
    if (m_command.replyPending())
        return 1;
    // Cleared first, so that a failed read does not leave the values of an earlier one behind.
    m_record = emptyRecord();
    RemoteConfig::ParamRead read;
    read.paramId = MaintainParam;
    read.condition = RemoteConfig::ParamRead::NoCondition;
    read.headSize = RecordSize;
    read.defaults = defaults;
    RemoteConfig::ParamData data;
    int result = RemoteConfig::readParam(session(), read, &data);
    // A reply without its head is no answer.
    if (result == 0 && data.head.size() != RecordSize)
        result = 1;
    if (result == 0)
        m_record = data.head;
    if (result != 0) {
        setEnabled(false);
        return result;
    }

    // Works from m_record, so it has to come after the reply is stored.
    fillEntryChoice();
    const int period = byteOf(m_record, PeriodAt);
    m_period->setCurrentIndex(period <= 2 ? period : -1);
    // Called directly because the combo box sends no signal when its index stays the same. It must
    // come before the day is selected, since it refills the day list.
    timeChose(period);
    // Just the lowest bit is used, which keeps the index at 0 or 1.
    m_autoReboot->setCurrentIndex(byteOf(m_record, AutoRebootAt) & 1);
    const int day = byteOf(m_record, DayAt);
    if (period == 1) {
        m_day->setCurrentIndex(day < m_day->count() ? day : -1);
    } else if (period == 2) {
        // With combined numbering a stored 21 is shown as day 15. A value that matches no day from
        // 1 to 31 leaves the list without a selection.
        const int shown = day - (combinedDayNumbering() ? CombinedDayOffset : 0);
        m_day->setCurrentIndex(m_day->findData(shown));
    }
    int hour = byteOf(m_record, HourAt);
    const bool clock12 = byteOf(m_record, Clock12At) == 1;
    if (clock12) {
        // Hour 23 is shown as 11 with m_amPm at index 1; setParam joins the two again.
        const auto [hour12, amPm] = to12Hour(hour);
        hour = hour12;
        m_amPm->setCurrentIndex(amPm);
        m_amPm->show();
    } else {
        m_amPm->hide();
    }
    // The modulos keep the time valid whatever the device sends, as QTime turns invalid on a
    // minute of 60 or more. The last byte needs none: 255 milliseconds is still in range.
    const QTime time(hour % 24, byteOf(m_record, HourAt + 1) % 60,
                     byteOf(m_record, HourAt + 2) % 60, byteOf(m_record, HourAt + 3));
    m_time->setTime(time);
    // For this edition fillEntryChoice leaves the first item selected, so the stored entry is
    // selected here, or none if it is past the list.
    if (Service::getSettings()->editionFlag(EditionFlag::FixedMainEntryC))
        m_entry->setCurrentIndex(byteOf(m_record, EntryAt) < m_entry->count()
                                     ? byteOf(m_record, EntryAt)
                                     : -1);
    // Just the widget goes. Its index was set above and setParam still uses it to rebuild the
    // hour.
    if (Service::getSettings()->editionFlag(EditionFlag::NoAmPm))
        m_amPm->hide();
    // Called directly, since an unchanged index sends no signal and the fields would keep their
    // old state.
    disableChose(m_autoReboot->currentIndex());

    // A reboot sent from an earlier window of this session still waits for
    // its answer: this page takes it over and stays quiet until it comes.
    if (m_command.attach(session(), RebootCommand)) {
        setEnabled(false);
        m_command.setReplyPending(true);
    } else {
        setEnabled(true);
    }
    setPageReady();
    if (defaults)
        reportDefaultsLoaded();
    return 0;
}

// Builds the entry list from m_record, or hides it when the device offers no entries. Item data
// holds the value to store: 0 for the first item and i + 1 for name slot i. With mask 5 and stored
// entry 3 the items carry 0, 1 and 3, and the item at index 2 is selected.
void MaintainPage::fillEntryChoice()
{
    if (byteOf(m_record, HasEntriesAt) == 0) {
        m_entryLabel->hide();
        m_entry->hide();
        return;
    }
    m_entryLabel->show();
    m_entry->show();
    m_entry->clear();
    m_entry->addItem(languageText(1492), 0);
    const int chosen = byteOf(m_record, EntryAt);
    int remembered = 0;
    const Settings *settings = Service::getSettings();
    if (settings->editionFlag(EditionFlag::FixedMainEntryA) ||
        settings->editionFlag(EditionFlag::FixedMainEntryB) ||
        settings->editionFlag(EditionFlag::FixedMainEntryC)) {
        m_entry->addItem(languageText(1500), 1);
    } else {
        const int mask = byteOf(m_record, EntryMaskAt);
        for (int i = 0; i < 8; ++i) {
            if (!(mask >> i & 1))
                continue;
            // Slot i starts at 16 + 32 * i, so slot 2 starts at byte 80. A name may fill its slot
            // with no terminating zero, hence the bounded length.
            const QByteArray raw = m_record.mid(NamesAt + NameSize * i, NameSize);
            QString name = QString::fromLatin1(raw.left(int(qstrnlen(raw.constData(), NameSize))));
            if (name.isEmpty())
                name = i == 0 ? languageText(1500) : languageText(1501) + QString::number(i);
            m_entry->addItem(name, i + 1);
            if (i == chosen - 1)
                remembered = m_entry->count() - 1;
        }
    }
    // Here the list is just the values 0 and 1, so the stored value doubles as the index. A larger
    // value selects nothing.
    if (settings->editionFlag(EditionFlag::FixedMainEntryA) ||
        settings->editionFlag(EditionFlag::FixedMainEntryB))
        m_entry->setCurrentIndex(chosen < m_entry->count() ? chosen : -1);
    else
        m_entry->setCurrentIndex(remembered);
}

int MaintainPage::getParam()
{
    return query(false);
}

int MaintainPage::getDefaultParam()
{
    return query(true);
}

// Starts from the record last read, so bytes without a widget, such as the entry mask and names,
// go back as they came. Returns 1 without writing when there is no device info.
int MaintainPage::setParam()
{
    if (!deviceInfo())
        return 1;
    QByteArray record = m_record.size() == RecordSize ? m_record : emptyRecord();
    qToLittleEndian<qint32>(RecordSize, record.data());
    // A combo box without a selection reports -1, which is stored as 0.
    record[AutoRebootAt] = char(qMax(0, m_autoReboot->currentIndex()));
    const int period = qMax(0, m_period->currentIndex());
    record[PeriodAt] = char(period);
    // Period 0 uses no day, so its byte keeps the value that was read.
    if (period == 1) {
        record[DayAt] = char(qMax(0, m_day->currentIndex()));
    } else if (period == 2) {
        const int day = m_day->currentData().toInt();
        record[DayAt] = char(day + (combinedDayNumbering() ? CombinedDayOffset : 0));
    }
    // The item data is stored and not the index, as the two differ when the mask skips a slot.
    // Without a selection the data converts to 0, the value of the first item.
    if (byteOf(record, HasEntriesAt) != 0)
        record[EntryAt] = char(m_entry->currentData().toInt());
    const QTime time = m_time->time();
    // On a 12-hour device the edit field holds the reduced hour: 11 with m_amPm at index 1 is
    // stored as 23.
    int hour = time.hour();
    if (byteOf(record, Clock12At) == 1)
        hour = from12Hour(hour, m_amPm->currentIndex());
    record[HourAt] = char(hour);
    record[HourAt + 1] = char(time.minute());
    record[HourAt + 2] = char(time.second());
    record[HourAt + 3] = char(time.msec() & 0xff);
    m_record = record;
    return RemoteConfig::writeParam(session(), MaintainParam, m_record);
}

// Asks the user to enter the device's password again. With no device info or an empty password the
// question is skipped and the result is true.
bool MaintainPage::passwordChecked()
{
    const QString password = deviceInfo() ? deviceInfo()->password : QString();
    if (password.isEmpty())
        return true;
    auto *check = new Widget_Check_Password(password);
    Dialog_Base dialog(check, QString(), this);
    check->setPasswordFocus();
    return dialog.exec() == RESULT_ACCEPTED;
}

// Only an explicit yes counts; closing the dialog in any other way means no.
bool MaintainPage::confirmed()
{
    Dialog_Base dialog(new Widget_ConfirmBox(languageText(304)), QString(), this);
    return dialog.exec() == RESULT_YES;
}

// Returns 2 when the user fails or leaves the password or the confirmation dialog, otherwise the
// result of sending.
int MaintainPage::OnBtnInstantReboot()
{
    if (!passwordChecked())
        return 2;
    return sendReboot();
}

int MaintainPage::sendReboot()
{
    if (!confirmed())
        return 2;
    const int result = m_command.send(session(), RebootCommand, {}, 0);
    // A non-zero result disables the page, as a failed read does; a later successful query enables
    // it again unless a reboot reply is still outstanding.
    if (result != 0)
        setEnabled(false);
    return result;
}

// Returns 1 when no camera is ticked, before any dialog opens, and 2 when the user backs out of
// one. Only boxes that belong to a channel of the device are looked at.
int MaintainPage::OnBtnInstantRebootIPC()
{
    m_cameraSelected = false;
    const int count = qMin(channelCount(), CameraBoxes);
    for (int i = 0; i < count; ++i)
        m_cameraSelected = m_cameraSelected || m_cameras[i]->isChecked();
    if (!m_cameraSelected)
        return 1;
    if (!passwordChecked())
        return 2;
    return sendIpcReboot();
}

int MaintainPage::sendIpcReboot()
{
    if (!confirmed())
        return 2;
    // Built after the confirmation, from the same range of boxes that was checked for ticks.
    const QByteArray block = cameraMaskBlock(m_cameras, qMin(channelCount(), CameraBoxes));
    const int result =
        m_command.send(session(), CameraRebootCommand, block, CameraRebootTimeoutMs);
    if (result != 0)
        setEnabled(false);
    return result;
}

int MaintainPage::startOperation(Operation operation)
{
    if (operation == Reboot)
        return OnBtnInstantReboot();
    if (operation == CameraReboot)
        return OnBtnInstantRebootIPC();
    return 1;
}

// Both reboots share one command object, so a waiting reply to either of them makes query refuse.
RemoteConfig::RemoteCommand *MaintainPage::command(Operation operation)
{
    return operation == Reboot || operation == CameraReboot ? &m_command : nullptr;
}

QList<QPair<RemoteConfig::RemoteCommandPage::Operation, QAbstractButton *>>
MaintainPage::operationButtons()
{
    return {{Reboot, m_reboot}, {CameraReboot, m_cameraReboot}};
}

// Releases the session's hold on this page as reply receiver, which must happen before the page is
// destroyed.
void MaintainPage::detachReplyReceivers()
{
    m_command.detach(session());
}

void MaintainPage::customEvent(QEvent *event)
{
    // A reply to a reboot is passed on to the window and ends here; other events go to the base
    // class.
    if (m_command.takeReply(event)) {
        RemoteConfig::tellWindowOfReply(this);
        return;
    }
    ParamDlg::customEvent(event);
}
