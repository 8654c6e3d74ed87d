/*
 * Lets the user edit a device's mail settings, send a test mail and switch to the hours in which
 * mail goes out. The mail page ties its widgets to offsets in one EmailParam record, so loading
 * and saving pass through that record, while the test takes its values straight from the widgets.
 * A container owns the mail page and, where the device supports it, a schedule page, and shows one
 * of them at a time. It hands both the session, channel count and device info before their
 * initPage, because the form's shape depends on the device. Load, save and test calls then reach
 * the halves through the container.
 */
#include "emailpage.h"

#include "emailschedulepage.h"
#include "servicetest.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/newnvrschedulepage.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>

using namespace RemoteConfig;

namespace {

constexpr int CapabilityByte = DevInfo::Flags287; // bit 4: the extended mail form
constexpr int ScheduleBits = DevInfo::Flags228;   // bit 7, with bit 0 of the next byte
constexpr int PresetPort = 2525;
constexpr int TestTimeoutMs = 60000;

// A null parent is enough for fields that go into the form, since adding a row to a layout
// installed on m_group makes the group their parent.
LineEdit *textEdit(QWidget *parent, int maxBytes)
{
    auto *edit = new LineEdit(parent, maxBytes);
    edit->setFixedSize(180, 23);
    return edit;
}

// Lists the devices that get the schedule without announcing it themselves. Families ending in 2,
// 3 and 5 match with any model word, and model word 0x90100 matches in any family. Otherwise the
// pair counts: 0x4C550001 with 0x80200 is accepted, with 0x60300 it is not.
bool scheduleModel(quint32 high, quint32 low)
{
    if (high == 0x4C550000 && (low == 0x60300 || low == 0x70500))
        return true;
    if (high == 0x4C550001 && low == 0x80200)
        return true;
    if (high == 0x4C550002 || high == 0x4C550003 || high == 0x4C550005)
        return true;
    return low == 0x90100;
}

} // namespace

EmailPage::EmailPage(QWidget *parent)
    : ParamDlg(parent), m_record(DODIV_PARAM_EMAIL, int(sizeof(EmailParam))),
      m_enable(new ComboBox(this)), m_schedule(new QPushButton(languageText(51), this)),
      m_group(new QGroupBox(this)), m_encryption(new ComboBox), m_encryptionLabel(new QLabel),
      m_port(textEdit(nullptr, 5)), m_server(textEdit(nullptr, 35)), m_user(textEdit(nullptr, 35)),
      m_sender(textEdit(nullptr, 35)), m_password(textEdit(nullptr, 35)),
      m_receivers{textEdit(nullptr, 35), textEdit(nullptr, 35), textEdit(nullptr, 35)},
      m_interval(new ComboBox), m_test(new QPushButton(languageText(59), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    infoLabel()->setText(languageText(49));
    m_enable->setObjectName(QStringLiteral("enable"));
    m_enable->setFixedSize(180, 23);
    m_port->setObjectName(QStringLiteral("port"));
    m_server->setObjectName(QStringLiteral("server"));
    m_user->setObjectName(QStringLiteral("userName"));
    m_sender->setObjectName(QStringLiteral("sender"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_port->setValidator(new QIntValidator(0, 65535, m_port));
    m_encryption->setFixedSize(180, 23);
    m_interval->setFixedSize(180, 23);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(languageText(50), this));
    top->addWidget(m_enable);
    top->addSpacing(100);
    top->addWidget(m_schedule);
    top->addStretch();

    // The fields stay locked until disableChose sees an enabled state in the first list.
    m_group->setEnabled(false);
    m_formLayout = new QFormLayout(m_group);
    m_formLayout->setVerticalSpacing(10);
    m_encryptionLabel->setText(languageText(52));
    m_formLayout->addRow(m_encryptionLabel, m_encryption);
    m_formLayout->addRow(languageText(53), m_port);
    m_formLayout->addRow(languageText(54), m_server);
    m_formLayout->addRow(QStringLiteral("Users"), m_user);
    m_formLayout->addRow(languageText(55), m_sender);
    m_formLayout->addRow(languageText(56), m_password);
    m_formLayout->addRow(languageText(57), m_receivers[0]);
    m_formLayout->addRow(languageText(57) + QStringLiteral("2"), m_receivers[1]);
    m_formLayout->addRow(languageText(57) + QStringLiteral("3"), m_receivers[2]);
    m_formLayout->addRow(languageText(58), m_interval);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addSpacing(20);
    buttons->addWidget(m_cancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(infoLabel());
    layout->addLayout(top);
    layout->addWidget(m_group);
    layout->addLayout(buttons);
    layout->addStretch();

    // The second and third receiver and the user name are left out here. Whether the device has
    // them is known only in initPage, which binds them when it does.
    FieldForm &form = m_record.form();
    form.addList(m_enable, offsetof(EmailParam, enable));
    form.addText(m_server, offsetof(EmailParam, server), sizeof EmailParam::server,
                 TextCoding::Ascii);
    form.addText(m_sender, offsetof(EmailParam, sender), sizeof EmailParam::sender,
                 TextCoding::Ascii);
    form.addText(m_password, offsetof(EmailParam, password), sizeof EmailParam::password,
                 TextCoding::Ascii);
    form.addText(m_receivers[0], offsetof(EmailParam, receiver1), sizeof EmailParam::receiver1,
                 TextCoding::Ascii);
    form.addDecimal(m_port, offsetof(EmailParam, port), 4, 0, 65535);
    form.addList(m_encryption, offsetof(EmailParam, encryption));
    form.addList(m_interval, offsetof(EmailParam, interval));
}

// Without device info the answer is false, so the page falls back to the basic form.
bool EmailPage::extendedForm() const
{
    const RemoteDeviceInfo *info = deviceInfo();
    return info && info->bit(CapabilityByte, 4);
}

QString EmailPage::presetHost()
{
    return Settings::distValue(QStringLiteral("function-customize/mail_preset_host"),
                               QStringLiteral("127.0.0.1"))
        .toString();
}

// Label and field must change together, or a hidden field would leave its caption standing alone
// in the form.
void EmailPage::setRowShown(QWidget *field, bool shown)
{
    if (QWidget *label = m_formLayout->labelForField(field))
        label->setVisible(shown);
    field->setVisible(shown);
}

// Shapes the page for the device and edition, so the session and device info must be set
// beforehand. It is meant to run once: a second call would bind the extended fields and connect
// the signals again.
void EmailPage::initPage()
{
    const Settings *settings = Service::getSettings();
    const bool extended = extendedForm();
    m_encryption->clear();
    // The entry order matters because the test passes on the current index. The extended form
    // offers 0 to 3, the basic one only 0 and 1.
    if (extended) {
        m_encryption->addItems({languageText(1493), languageText(52), QStringLiteral("TSL"),
                                QStringLiteral("AUTO")});
        m_encryptionLabel->setText(QStringLiteral("Encription"));
    } else {
        m_encryption->addItems({languageText(1493), languageText(1494)});
    }
    m_encryption->setCurrentIndex(0);
    m_enable->clear();
    m_enable->addItems({languageText(1493), languageText(1494)});
    // The added entry has index 2, the value that disableChose and the test treat as the preset
    // service.
    if (settings->editionFlag(EditionFlag::PresetMailService)) {
        m_enable->addItem(languageText(60));
        m_test->hide();
        m_cancel->hide();
    }
    // This flag wins over the one above: with both set, the preset entry is taken out again and
    // the list ends at index 1.
    if (settings->editionFlag(EditionFlag::ServiceTestHiddenB)) {
        if (m_enable->count() > 2)
            m_enable->removeItem(2);
        m_test->hide();
        m_cancel->hide();
    }
    // isHidden asks whether the button itself was hidden. isVisible would also be false merely
    // because the page is not on screen yet.
    m_cancel->setVisible(extended && !m_test->isHidden());
    for (LineEdit *edit : {m_receivers[1], m_receivers[2], m_user})
        setRowShown(edit, extended);
    if (extended) {
        FieldForm &form = m_record.form();
        form.addText(m_receivers[1], offsetof(EmailParam, receiver2),
                     sizeof EmailParam::receiver2, TextCoding::Ascii);
        form.addText(m_receivers[2], offsetof(EmailParam, receiver3),
                     sizeof EmailParam::receiver3, TextCoding::Ascii);
        form.addText(m_user, offsetof(EmailParam, user_name), sizeof EmailParam::user_name,
                     TextCoding::Ascii);
    }
    m_enable->setCurrentIndex(0);
    m_interval->clear();
    m_interval->addItems(
        {languageText(1512), languageText(1514), languageText(1515), languageText(1516)});
    m_interval->setCurrentIndex(0);

    m_schedule->hide();
    const RemoteDeviceInfo *info = deviceInfo();
    if (info) {
        // Two bits decide: bit 7 of this byte and bit 0 of the next. With both set the schedule is
        // available. With bit 7 set and the other clear it is not, and the model list is not
        // consulted. Only with bit 7 clear can an edition flag together with a listed model make
        // it available.
        const bool own = info->bit(ScheduleBits, 7);
        if (own && info->bit(ScheduleBits + 1, 0))
            m_scheduleAvailable = true;
        else if (!own &&
                 (settings->editionFlag(EditionFlag::MailScheduleA) ||
                  settings->editionFlag(EditionFlag::MailScheduleB) ||
                  settings->editionFlag(EditionFlag::MailScheduleC)) &&
                 scheduleModel(info->familyValue(), info->modelWord()))
            m_scheduleAvailable = true;
        // Device kind 4 hides just the button; m_scheduleAvailable keeps its value.
        m_schedule->setVisible(m_scheduleAvailable && info->deviceKind() != 4);
    }
    // Connected last, so that filling the lists above does not run the handlers on a half-built
    // page.
    connect(m_enable, &QComboBox::currentIndexChanged, this, &EmailPage::disableChose);
    connect(m_encryption, &QComboBox::currentIndexChanged, this,
            &EmailPage::OnCbnSelchangeComboSsl);
}

// Brings the fields in line with the first list: 0 is off, 1 is on, 2 is the preset service. While
// the record fills the widgets the call does nothing; readValues repeats it once all values are in
// place.
void EmailPage::disableChose(int index)
{
    if (m_filling)
        return;
    if (index == 0 || index == 1) {
        const bool on = index == 1;
        m_group->setEnabled(on);
        m_test->setEnabled(on);
        m_cancel->setEnabled(on);
        m_schedule->setEnabled(on);
        // Undoes what the preset choice locked or hid. With index 0 these two still cannot be
        // used, because they sit in the disabled group.
        m_encryption->setEnabled(true);
        m_port->setEnabled(true);
        setRowShown(m_password, true);
        return;
    }
    if (index != 2)
        return;
    // The preset mail service: its host and port are the edition's. The
    // settings stay usable so that the sender the test needs can be typed.
    m_encryption->setCurrentIndex(0);
    m_port->setText(QString::number(PresetPort));
    m_server->setText(presetHost());
    // When the user picks the preset service, the old account's data is cleared. During a load the
    // same branch runs on values just read from the device, and those must survive.
    if (!m_loading) {
        for (LineEdit *edit : {m_sender, m_password, m_receivers[0], m_receivers[1],
                               m_receivers[2], m_user})
            edit->clear();
    }
    m_interval->setCurrentIndex(1);
    m_encryption->setEnabled(false);
    m_port->setEnabled(false);
    setRowShown(m_password, false);
    m_group->setEnabled(true);
    m_test->setEnabled(true);
    m_schedule->setEnabled(true);
    m_loading = false;
}

// Loads the current or default record into the widgets. While a test reply is pending it returns 1
// and leaves the widgets alone, so a reload cannot disturb a running test.
int EmailPage::readValues(bool defaults)
{
    if (m_command.replyPending())
        return 1;
    // m_filling has to be false again before disableChose is called below, or that call would
    // return at once and leave the fields in their old state.
    m_filling = true;
    const int result = m_record.query(session(), defaults);
    m_filling = false;
    if (result == 0) {
        setEnabled(true);
        if (!Service::getSettings()->editionFlag(EditionFlag::ServiceTestHiddenA) &&
            m_command.attach(session(), testCommand())) {
            // A test from an earlier window still waits; this page shows
            // its answer.
            setEnabled(false);
            m_command.setReplyPending(true);
        }
    } else {
        setEnabled(false);
    }
    // Called by hand because the selection handler was muted during the query, and because an
    // unchanged index would send no signal at all. m_loading keeps the loaded sender and receivers
    // if the preset entry is selected.
    m_loading = true;
    disableChose(m_enable->currentIndex());
    m_loading = false;
    return result == 0 ? 0 : 1;
}

// Writes only when there is a session, device info and a loaded record. If the form refuses a
// field, its tooltip is passed on as the message and nothing is written.
int EmailPage::setParam()
{
    if (!session() || !deviceInfo() || !m_record.loaded())
        return 1;
    if (QWidget *refused = m_record.refusal()) {
        FieldForm::refuse(refused, refused->toolTip());
        return 1;
    }
    return m_record.write(session(), m_record.build());
}

// Tests what is typed in the page now, including edits not yet saved, and uses only the first
// receiver. An empty block ends the test with 1 before anything is sent.
int EmailPage::OnBtnEMailTest()
{
    const auto field = [](LineEdit *edit, const QString &label) {
        return ServiceTest::MailField{edit ? edit->text() : QString(),
                                      ServiceTest::fieldName(label)};
    };
    ServiceTest::MailTest test;
    test.preset = m_enable->currentIndex() == 2;
    test.encryption = m_encryption->currentIndex();
    test.port = field(m_port, languageText(53));
    test.server = field(m_server, languageText(54));
    test.sender = field(m_sender, languageText(55));
    test.receiver = field(m_receivers[0], languageText(57));
    test.password = field(m_password, languageText(56));
    // Without the extended form the user field is hidden, so a null edit is passed and the test
    // gets an empty name instead of stale text.
    test.user = field(extendedForm() ? m_user : nullptr, QStringLiteral("Users"));
    const QByteArray block = ServiceTest::mailTestBlock(test);
    if (block.isEmpty())
        return 1;
    return m_command.send(session(), testCommand(), block,
                          ServiceTest::replyTimeout(TestTimeoutMs));
}

// A reply that belongs to the test command is consumed here and the window is told.
void EmailPage::customEvent(QEvent *event)
{
    if (m_command.takeReply(event)) {
        tellWindowOfReply(this);
        return;
    }
    // Edits go to the container, which marks page 10.
}

// The container.

Email_And_EmailSchedulePage::Email_And_EmailSchedulePage(QWidget *parent)
    : ParamDlg(parent), m_email(new EmailPage(this))
{
    setObjectName(QStringLiteral("pageWidget"));
    // Hidden, but the window names the page by it in its status line.
    infoLabel()->setText(languageText(49));
}

// Sets up the mail page first, since its initPage decides whether a schedule page is built at all.
// If not, m_schedule stays unset, which is why the other methods check it.
void Email_And_EmailSchedulePage::initPage()
{
    infoLabel()->hide();
    m_email->setSession(session());
    m_email->setChannelCount(channelCount());
    m_email->setDeviceInfo(deviceInfo());
    m_email->initPage();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_email);
    m_email->show();
    RemoteDeviceInfo *info = deviceInfo();
    if (!m_email->scheduleAvailable() || !info)
        return;
    const int family = info->familyCode();
    QPushButton *back = nullptr;
    // Families 2 and 3 and device type 3 get the newer schedule page. Both kinds supply a return
    // button, so the code after the branch can treat them alike.
    if (family == 2 || family == 3 || deviceType() == 3) {
        auto *schedule =
            new NewNVRSchedulePage(this, 1, info->byteAt(DevInfo::AlarmPageCount), info, family);
        back = schedule->returnButton;
        back->show();
        m_schedule = schedule;
    } else {
        // Older recorders keep the hours in one record without channel
        // elements.
        auto *schedule = new EmailSchedulePage(this);
        back = schedule->returnButton();
        m_schedule = schedule;
    }
    connect(back, &QPushButton::clicked, this,
            &Email_And_EmailSchedulePage::emailPageSwitchEmailSchedule);
    m_schedule->setObjectName(QString());
    m_schedule->setPageIndex(pageIndex());
    m_schedule->setSession(session());
    m_schedule->setChannelCount(channelCount());
    m_schedule->setDeviceInfo(info);
    m_schedule->initPage();
    layout->addWidget(m_schedule);
    // The mail page is the half shown first. The toggle relies on exactly one half being hidden.
    m_schedule->hide();
    connect(m_email->scheduleButton(), &QPushButton::clicked, this,
            &Email_And_EmailSchedulePage::emailPageSwitchEmailSchedule);
}

// Serves both the schedule button and the return button: the direction follows from which half is
// hidden. The first use also sets m_visited, which allows setParam to write the schedule.
void Email_And_EmailSchedulePage::emailPageSwitchEmailSchedule()
{
    if (!m_schedule)
        return;
    m_visited = true;
    const bool toMail = m_email->isHidden();
    m_schedule->setVisible(!toMail);
    m_email->setVisible(toMail);
    // The shown half takes the whole page at once, not at the next layout pass.
    if (layout())
        layout()->activate();
}

// Both halves are read even if the first one fails, but the page is marked ready only when both
// return 0.
int Email_And_EmailSchedulePage::getParam()
{
    int result = 0;
    if (m_schedule)
        result |= m_schedule->getParam();
    result |= m_email->getParam();
    if (result != 0)
        return 1;
    setPageReady();
    return 0;
}

// With a schedule page, a failure in either half still reports the defaults as loaded, though the
// page is not marked ready and the result is 1. Without one, a failed mail read returns before the
// report.
int Email_And_EmailSchedulePage::getDefaultParam()
{
    int result = 0;
    if (m_schedule)
        result |= m_schedule->getDefaultParam();
    result |= m_email->getDefaultParam();
    if (result != 0 && !m_schedule)
        return 1;
    if (result == 0)
        setPageReady();
    reportDefaultsLoaded();
    return result == 0 ? 0 : 1;
}

// A failed mail write does not stop the schedule from being written. The result is 0 only if
// neither failed: mail 1 and schedule 0 give 1.
int Email_And_EmailSchedulePage::setParam()
{
    const int mail = m_email->setParam();
    int schedule = 0;
    // A schedule never opened in this window is not written.
    if (m_schedule && m_visited)
        schedule = m_schedule->setParam();
    return mail == 0 && schedule == 0 ? 0 : 1;
}

// The mail test is the one operation offered here; a request for another yields 1, and command
// answers it with null.
int Email_And_EmailSchedulePage::startOperation(Operation operation)
{
    return operation == EmailTest ? m_email->OnBtnEMailTest() : 1;
}

RemoteConfig::RemoteCommand *Email_And_EmailSchedulePage::command(Operation operation)
{
    return operation == EmailTest ? &m_email->command() : nullptr;
}

QList<QPair<RemoteConfig::RemoteCommandPage::Operation, QAbstractButton *>>
Email_And_EmailSchedulePage::operationButtons()
{
    return {{EmailTest, m_email->testButton()}};
}

// Only the mail half's test command is detached, as it is the one command this page hands out.
void Email_And_EmailSchedulePage::detachReplyReceivers()
{
    m_email->command().detach(session());
}
