/*
 * Edits a device's cloud storage settings and the mail account that goes with them, and runs the
 * activation, upgrade and mail test commands. A container holds both pages, gives them its
 * session, index and device info, and shows one at a time. initPage picks the plain or extended
 * record and binds controls to its offsets, so it must run before getParam, and setParam writes
 * only after a successful read. Commands are answered later: each page takes its own reply in
 * customEvent and then tells the window.
 */
#include "cloudpage.h"

#include "emailpage.h"
#include "servicetest.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/recschedulebox.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "widgets/dialog_base.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <bit>
#include <cstddef>

using namespace RemoteConfig;

namespace {

constexpr int KindByte = DevInfo::Flags230;    // bits 1-4: the cloud kind
constexpr int ServiceByte = DevInfo::Flags231; // low nibble: the services offered
constexpr int CommandTimeoutMs = 30000;
constexpr int MailTimeoutMs = 60000;
constexpr int PresetPort = 2525;
constexpr int FourChannels = RecScheduleBox::Limit;
// The plain record holds one word of channels.
constexpr int PlainChannels = 32;

// Drops bit 0 and keeps the next four: a byte of 0x06 gives kind 3. Without device info the kind
// is 0.
int kindOf(const RemoteDeviceInfo *info)
{
    return info ? (info->byteAt(KindByte) >> 1) & 0xF : 0;
}

// Hands the widget back so that it can be created and sized within a member initialiser.
template <typename T> T *sized(T *w, int width, int height)
{
    w->setFixedSize(width, height);
    return w;
}

LineEdit *textEdit(int maxBytes, const char *name)
{
    return formEdit(name, maxBytes, 180);
}

// A hidden row is also taken out of the grid, so it leaves no gap. Showing it later would not put
// it back in its cells, so the choice is made once, while the page is set up.
void setRowShown(QGridLayout *grid, QWidget *label, QWidget *field, bool shown)
{
    label->setVisible(shown);
    field->setVisible(shown);
    if (!shown) {
        grid->removeWidget(label);
        grid->removeWidget(field);
    }
}

// The channel words of a record: the plain one word at 4, the extended
// one at 424 and seven at 464.
int channelWordOffset(bool extended, int word)
{
    if (!extended)
        return int(offsetof(CloudStorageParam, channels));
    // Word 1 sits at 464 and each further one 4 bytes on, so word 7 is at 464 + 24 = 488.
    return word == 0 ? int(offsetof(CloudStorageExParam, channels0))
                     : int(offsetof(CloudStorageExParam, channels1)) + 4 * (word - 1);
}

} // namespace

// Confirm_Widget

Confirm_Widget::Confirm_Widget(const QString &message, QWidget *parent)
    : Widget_DialogBase(parent), m_pLabel(new QLabel(message, this)),
      m_pOK(new QPushButton(languageText(1495), this)),
      m_pCancel(new QPushButton(languageText(1496), this))
{
    setObjectName(QStringLiteral("Confirm_Widget"));
    m_pLabel->setWordWrap(true);
    m_pOK->setObjectName(QStringLiteral("pushbutton"));
    m_pCancel->setObjectName(QStringLiteral("pushbutton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pOK);
    buttons->addWidget(m_pCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pLabel);
    layout->addLayout(buttons);
    connect(m_pOK, &QPushButton::clicked, this, &Confirm_Widget::OkResponse);
    connect(m_pCancel, &QPushButton::clicked, this, &Confirm_Widget::cancelResponse);
}

void Confirm_Widget::OkResponse()
{
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

void Confirm_Widget::cancelResponse()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

// Return and Enter accept from anywhere in the dialog and go no further; other keys keep the base
// class's handling.
void Confirm_Widget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OkResponse();
        return;
    }
    Widget_DialogBase::keyPressEvent(event);
}

namespace CloudReplies {

// Reads the phase from byte 1 and a signed little-endian status from bytes 4 to 7. The bytes 00 02
// 00 00 06 00 00 00 give phase 2, status 6. A block shorter than 8 bytes returns false and leaves
// both outputs untouched.
bool upgradeAnswer(const QByteArray &block, int *phase, int *status)
{
    if (block.size() < 8)
        return false;
    *phase = quint8(block.at(1));
    *status = qFromLittleEndian<qint32>(block.constData() + 4);
    return true;
}

// Returns the text to show for an upgrade answer, or 0 for none. Phase 1 with status 2 has no text
// here because upgradeAnswered turns it into a question first.
int upgradeToast(int phase, int status)
{
    if (phase == 1) {
        switch (status) {
        case 3:
            return 2137;
        case 4:
            return 2138;
        default:
            return 0;
        }
    }
    if (phase == 2) {
        switch (status) {
        case 6:
            return 2139;
        case 7:
            return 2140;
        case 4:
            return 2138;
        default:
            return 0;
        }
    }
    return 0;
}

} // namespace CloudReplies

// CloudStoragePage

CloudStoragePage::CloudStoragePage(QWidget *parent)
    : ParamDlg(parent), m_grid(new QGridLayout), m_enable(sized(new ComboBox, 180, 23)),
      m_serviceLabel(new QLabel(languageText(34))), m_service(sized(new ComboBox, 180, 23)),
      m_channels(new RecScheduleBox(nullptr, 1, true)), m_period(sized(new ComboBox, 180, 23)),
      m_option(sized(new ComboBox, 180, 23)), m_account(textEdit(15, "account")),
      m_receiverLabel(new QLabel(languageText(35))), m_receiver(textEdit(35, "receiver")),
      m_test(new QPushButton(languageText(36), this)),
      m_email(new QPushButton(languageText(37), this)),
      m_upgrade(sized(new QPushButton(languageText(2142), this), 200, 23))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(26));
    m_enable->setObjectName(QStringLiteral("enable"));
    m_channels->setAllButtonText(languageText(38));
    m_channels->setAllButtonWidth(28);
    m_channels->setButtonSize(24, 23);
    m_channels->setButtonStyleSheet(QStringLiteral(":checked {background-color: green;}"));

    m_grid->setVerticalSpacing(8);
    m_grid->setHorizontalSpacing(10);
    const auto label = [](int id) { return sized(new QLabel(languageText(id)), 150, 23); };
    m_serviceLabel->setFixedSize(150, 23);
    m_receiverLabel->setFixedSize(150, 23);
    m_grid->addWidget(label(27), 0, 0);
    m_grid->addWidget(m_enable, 0, 1);
    m_grid->addWidget(m_serviceLabel, 1, 0);
    m_grid->addWidget(m_service, 1, 1);
    m_grid->addWidget(label(1489), 2, 0, Qt::AlignTop);
    m_grid->addWidget(m_channels, 2, 1);
    m_grid->addWidget(label(28), 3, 0);
    m_grid->addWidget(m_period, 3, 1);
    m_grid->addWidget(label(29), 4, 0);
    m_grid->addWidget(m_option, 4, 1);
    m_grid->addWidget(label(30), 5, 0);
    m_grid->addWidget(m_account, 5, 1);
    m_grid->addWidget(m_receiverLabel, 6, 0);
    m_grid->addWidget(m_receiver, 6, 1);
    auto *indent = new QHBoxLayout;
    indent->addSpacing(40);
    indent->addLayout(m_grid);
    indent->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(40);
    buttons->addWidget(m_test);
    buttons->addSpacing(20);
    buttons->addWidget(m_email);
    buttons->addStretch();
    auto *upgrade = new QHBoxLayout;
    upgrade->addSpacing(40);
    upgrade->addWidget(m_upgrade);
    upgrade->addStretch();

    // Installing the layouts on the page also makes it the parent of the controls created without
    // one, so they are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(infoLabel());
    layout->addLayout(indent);
    layout->addLayout(buttons);
    layout->addLayout(upgrade);
    layout->addStretch();
    connect(m_enable, &QComboBox::currentIndexChanged, this,
            &CloudStoragePage::OnCurrentIndexChanged);
}

CloudStoragePage::~CloudStoragePage() = default;

void CloudStoragePage::initPage()
{
    m_kind = kindOf(deviceInfo());
    // Adding the first item switches every control off.
    m_enable->clear();
    m_enable->addItems({languageText(1493), languageText(1494)});
    m_enable->setCurrentIndex(0);
    fillTexts(m_period, {1512, 1514, 1515, 1516, 1517, 1518, 1519});
    m_option->clear();
    m_option->addItems({languageText(1493), languageText(1494)});
    m_option->setCurrentIndex(0);

    const bool extended = extendedForm();
    if (extended) {
        m_record = std::make_unique<ServiceRecord>(DODIV_PARAM_CLOUD_STORAGE_EX,
                                                   int(sizeof(CloudStorageExParam)));
        m_service->clear();
        // 0 offers both services, 1 only the first and 2 only the second. Any other value, or no
        // device info, leaves the list empty; the index then stays -1 and setParam sends the
        // service byte back as read. The item data, not the row, is the value stored, since with 2
        // the second service sits in row 0.
        const int offered = deviceInfo() ? deviceInfo()->byteAt(ServiceByte) & 0xF : -1;
        if (offered == 0 || offered == 1)
            m_service->addItem(languageText(32), 0);
        if (offered == 0 || offered == 2)
            m_service->addItem(languageText(33), 1);
        m_service->setCurrentIndex(0);
        // The extended form binds no receiver on this page; the mail page edits it there. The
        // plain form below keeps the receiver and drops the service row instead.
        setRowShown(m_grid, m_receiverLabel, m_receiver, false);
        FieldForm &form = m_record->form();
        form.addList(m_enable, offsetof(CloudStorageExParam, enable));
        form.addList(m_period, offsetof(CloudStorageExParam, period));
        form.addList(m_option, offsetof(CloudStorageExParam, option));
        form.addText(m_account, offsetof(CloudStorageExParam, account),
                     sizeof CloudStorageExParam::account, TextCoding::Ascii);
    } else {
        m_record = std::make_unique<ServiceRecord>(DODIV_PARAM_CLOUD_STORAGE,
                                                   int(sizeof(CloudStorageParam)));
        setRowShown(m_grid, m_serviceLabel, m_service, false);
        FieldForm &form = m_record->form();
        form.addList(m_enable, offsetof(CloudStorageParam, enable));
        form.addList(m_period, offsetof(CloudStorageParam, period));
        form.addList(m_option, offsetof(CloudStorageParam, option));
        form.addText(m_account, offsetof(CloudStorageParam, account),
                     sizeof CloudStorageParam::account, TextCoding::Ascii);
        form.addText(m_receiver, offsetof(CloudStorageParam, receiver),
                     sizeof CloudStorageParam::receiver, TextCoding::Ascii);
    }
    // Channels beyond the record's room are not offered.
    const int room = extended ? RecScheduleBox::MaxButtons : PlainChannels;
    // A device with 64 channels gets 32 buttons in the plain form, since its record has one 32-bit
    // word for them.
    m_channels->setButtonCount(qBound(0, channelCount(), room));
    OnCurrentIndexChanged(m_enable->currentIndex());
}

void CloudStoragePage::OnCurrentIndexChanged(int index)
{
    // Clearing the list reports -1. That is no choice, so the controls stay as they are.
    if (index == -1)
        return;
    const bool on = index != 0;
    // The enable list itself is left out, or the user could not switch the service on again.
    for (QWidget *w : std::initializer_list<QWidget *>{m_period, m_option, m_service, m_account,
                                                       m_receiver, m_channels, m_test, m_email,
                                                       m_upgrade})
        w->setEnabled(on);
}

QString CloudStoragePage::receiverText() const
{
    return m_receiver->text();
}

// Shows the record's channel words on the buttons. The form does not bind them, so getParam calls
// this after a successful query, and withChannels is its counterpart when saving.
void CloudStoragePage::loadChannels()
{
    const QByteArray &r = m_record->record();
    const auto wordAt = [&r](int offset) { return qFromLittleEndian<quint32>(r.constData() + offset); };
    if (!extendedForm()) {
        // The limit would refuse a fifth channel the device itself chose.
        m_channels->limitSelection(0);
        m_channels->setCheckedMask(int(wordAt(channelWordOffset(false, 0))));
        // The limit is put back only once the device's own choice is on the buttons, so it governs
        // later clicks and not the loading.
        m_channels->setSelectionLimited(true);
        m_channels->applySelectionLimit();
        m_channels->limitSelection(1);
        return;
    }
    RecScheduleBox::Mask words{};
    for (int w = 0; w < RecScheduleBox::MaskWords; ++w)
        words[size_t(w)] = wordAt(channelWordOffset(true, w));
    // Up to 32 buttons need the first word only; more of them take the whole set of words.
    if (m_channels->buttonCount() > 32)
        m_channels->setCheckedBits(words);
    else
        m_channels->setCheckedMask(int(words[0]));
}

// Works on its own copy of the record and returns it with the channel words merged in. The page's
// stored record is not changed here.
QByteArray CloudStoragePage::withChannels(QByteArray record) const
{
    const bool extended = extendedForm();
    const RecScheduleBox::Mask &checked = m_channels->checkedMask();
    const int count = m_channels->buttonCount();
    for (int w = 0; w < (extended ? RecScheduleBox::MaskWords : 1); ++w) {
        const int first = w * 32;
        // Words that begin past the last button are left exactly as read.
        if (first >= count)
            break;
        const int shown = qMin(32, count - first);
        // With 40 buttons, word 0 offers all 32 bits, word 1 offers 8 and gets 0xFF, and word 2 is
        // not reached. A full word is handled apart because shifting a 32-bit value by 32 is
        // undefined.
        const quint32 offered = shown == 32 ? ~0u : (1u << shown) - 1;
        const int offset = channelWordOffset(extended, w);
        // Bits of channels the page does not offer stay as read.
        const quint32 read = qFromLittleEndian<quint32>(record.constData() + offset);
        // Unoffered bits come from the record and offered ones from the buttons: read 0x0F01,
        // offered 0xFF and checked 0x02 give 0x0F02.
        qToLittleEndian((read & ~offered) | (checked[size_t(w)] & offered),
                        record.data() + offset);
    }
    return record;
}

int CloudStoragePage::getParam()
{
    // While a command awaits its reply the page is not read again; before initPage there is no
    // record to read into. Both cases return 1, as a failed read does.
    if (m_command.replyPending() || !m_record)
        return 1;
    if (m_record->query(session(), false) != 0) {
        setEnabled(false);
        return 1;
    }
    loadChannels();
    if (extendedForm()) {
        const int service = quint8(m_record->record().at(offsetof(CloudStorageExParam, service)));
        // A service the list does not offer shows none and goes back as read.
        m_service->setCurrentIndex(m_service->findData(service));
    }
    // Called by hand because the list sends no signal when the loaded index equals the one it
    // already had.
    OnCurrentIndexChanged(m_enable->currentIndex());
    setPageReady();
    setEnabled(true);
    PageEditState::active().setModified(pageIndex(), false);
    if (m_command.attach(session(), ActivateCommand)) {
        // An activation from an earlier window still waits: this page
        // shows its answer.
        setEnabled(false);
        // While this is set, a further getParam returns at once and does not enable the page
        // again.
        m_command.setReplyPending(true);
    }
    return 0;
}

// Checks first, then writes: a field the form refuses, or a channel choice that does not fit, ends
// the save with 1 before anything is sent. The modified mark is cleared only after the write
// returned 0.
int CloudStoragePage::setParam()
{
    if (!session() || !m_record || !m_record->loaded())
        return 1;
    if (QWidget *refused = m_record->refusal()) {
        FieldForm::refuse(refused, refused->toolTip());
        return 1;
    }
    const bool extended = extendedForm();
    // This needs all of it: the extended form, the first period, a hybrid nibble of 0 and too many
    // channels in the first word. With a limit of four, channels 0 to 4 (mask 0x1F) are refused
    // and channels 0 to 3 (0x0F) pass.
    if (extended && std::popcount(m_channels->checkedMask()[0]) > FourChannels &&
        m_period->currentIndex() == 0 && deviceInfo() && deviceInfo()->hybridNibble() == 0) {
        ServiceTest::toast(languageText(1772));
        return 1;
    }
    // build() supplies the fields bound to the form. Channels and service are not bound, so they
    // are laid over its result before the write.
    QByteArray head = withChannels(m_record->build());
    if (extended && m_service->currentIndex() >= 0)
        head[int(offsetof(CloudStorageExParam, service))] = char(m_service->currentData().toInt());
    const int result = m_record->write(session(), head);
    if (result != 0)
        return 1;
    PageEditState::active().setModified(pageIndex(), false);
    return 0;
}

// Sends the activation command without a payload. The result only tells whether the request went
// out; the device's answer arrives later through customEvent.
int CloudStoragePage::OnBtnCloudStorageTest()
{
    return m_command.send(session(), ActivateCommand, {},
                          ServiceTest::replyTimeout(CommandTimeoutMs));
}

// Asks a yes or no question and waits for the answer. Any result other than RESULT_ACCEPTED counts
// as no.
bool CloudStoragePage::confirmed(int textId)
{
    Dialog_Base dialog(new Confirm_Widget(languageText(textId), this), QString(), this);
    dialog.raise();
    dialog.activateWindow();
    dialog.setDialogWindowFlags(true);
    return dialog.exec() == RESULT_ACCEPTED;
}

// Builds a zeroed block with 1 in byte 0 and the step in byte 1. Step 1 opens the upgrade exchange
// after the user's first yes; step 2 follows when the device's answer led to a second yes.
int CloudStoragePage::sendUpgrade(int step)
{
    QByteArray block(UpgradeBlockSize, '\0');
    block[0] = 1;
    block[1] = char(step);
    const int result = m_command.send(session(), UpgradeCommand, block,
                                      ServiceTest::replyTimeout(CommandTimeoutMs));
    // The window does not look at this result: a request that did not go
    // out must not leave the page waiting for an answer.
    if (result != 0)
        m_command.setReplyPending(false);
    return result;
}

int CloudStoragePage::OnBtnUpgradeCloudStorage()
{
    // Declining is no failure: nothing is sent and 0 is returned.
    if (!confirmed(2141))
        return 0;
    return sendUpgrade(1);
}

// Carries the upgrade exchange on from a reply. Phase 1 with status 2 asks the user again, and a
// yes sends step 2, whose own reply comes back through customEvent to this method. Other answers
// end in a toast or, where no text belongs to them, in silence. A block too short to read is
// dropped.
void CloudStoragePage::upgradeAnswered()
{
    int phase = 0;
    int status = 0;
    if (!CloudReplies::upgradeAnswer(m_command.reply().data, &phase, &status))
        return;
    if (phase == 1 && status == 2) {
        if (confirmed(2136))
            sendUpgrade(2);
        return;
    }
    if (const int text = CloudReplies::upgradeToast(phase, status))
        ServiceTest::toast(languageText(text));
}

void CloudStoragePage::customEvent(QEvent *event)
{
    if (m_command.takeReply(event)) {
        // Activation and upgrade share one command object, so the reply's command number tells
        // them apart. The upgrade is worked through before the window is told, so an accepted
        // second step has already been sent by then.
        if (m_command.reply().command == UpgradeCommand)
            upgradeAnswered();
        tellWindowOfReply(this);
        return;
    }
    ParamDlg::customEvent(event);
}

// CloudEmailPage

CloudEmailPage::CloudEmailPage(CloudStoragePage *storage, QWidget *parent)
    : ParamDlg(parent), m_storage(storage), m_enable(sized(new ComboBox, 180, 23)),
      m_encryption(sized(new ComboBox, 180, 23)), m_port(textEdit(5, "port")),
      m_server(textEdit(35, "server")), m_sender(textEdit(35, "sender")),
      m_password(textEdit(35, "password")), m_receiverLabel(new QLabel(languageText(35))),
      m_receiver(textEdit(35, "receiver")), m_test(new QPushButton(languageText(20), this)),
      m_return(new QPushButton(languageText(21), this))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(13));
    m_enable->setObjectName(QStringLiteral("enable"));
    m_enable->addItems({languageText(1493), languageText(1494)});
    m_encryption->addItems({languageText(1493), languageText(1494)});
    m_port->setValidator(new QIntValidator(0, 65535, m_port));
    m_password->setEchoMode(QLineEdit::Password);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    const auto label = [](int id) { return sized(new QLabel(languageText(id)), 120, 23); };
    grid->addWidget(label(14), 0, 0);
    grid->addWidget(m_enable, 0, 1);
    grid->addWidget(label(15), 1, 0);
    grid->addWidget(m_encryption, 1, 1);
    grid->addWidget(label(16), 2, 0);
    grid->addWidget(m_port, 2, 1);
    grid->addWidget(label(17), 3, 0);
    grid->addWidget(m_server, 3, 1);
    grid->addWidget(label(18), 4, 0);
    grid->addWidget(m_sender, 4, 1);
    grid->addWidget(label(19), 5, 0);
    grid->addWidget(m_password, 5, 1);
    m_receiverLabel->setFixedSize(120, 23);
    grid->addWidget(m_receiverLabel, 6, 0);
    grid->addWidget(m_receiver, 6, 1);
    auto *indent = new QHBoxLayout;
    indent->addSpacing(40);
    indent->addLayout(grid);
    indent->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(40);
    buttons->addWidget(m_test);
    buttons->addSpacing(20);
    buttons->addWidget(m_return);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(infoLabel());
    layout->addLayout(indent);
    layout->addLayout(buttons);
    layout->addStretch();
}

CloudEmailPage::~CloudEmailPage() = default;

// Expects to run once for each page: the constructor put in the first two entries of the enable
// list, and this may append a third, which must land at index 2. The record's layout follows the
// form, as on the storage page.
void CloudEmailPage::initPage()
{
    const Settings *settings = Service::getSettings();
    m_kind = kindOf(deviceInfo());
    // The test button is hidden in three cases: an edition with the preset mail service, one with
    // the hiding flag, and family codes 2 and 3 unless the device type is 3.
    if (settings->editionFlag(EditionFlag::PresetMailService)) {
        m_enable->addItem(languageText(22));
        m_test->hide();
    } else if (settings->editionFlag(EditionFlag::ServiceTestHiddenB)) {
        m_test->hide();
    } else if ((familyCode() == 2 || familyCode() == 3) && deviceType() != 3) {
        m_test->hide();
    }
    const bool extended = extendedForm();
    m_receiverLabel->setVisible(extended);
    m_receiver->setVisible(extended);
    m_record = std::make_unique<ServiceRecord>(
        extended ? DODIV_PARAM_CLOUD_EMAIL_EX : DODIV_PARAM_CLOUD_EMAIL,
        extended ? int(sizeof(CloudEmailExParam)) : int(sizeof(CloudEmailParam)));
    // The two records agree up to the receiver and from the port on.
    FieldForm &form = m_record->form();
    form.addList(m_enable, offsetof(CloudEmailParam, enable));
    form.addList(m_encryption, offsetof(CloudEmailParam, encryption));
    form.addDecimal(m_port, offsetof(CloudEmailParam, port), 4, 0, 65535);
    form.addText(m_server, offsetof(CloudEmailParam, server), sizeof CloudEmailParam::server,
                 TextCoding::Ascii);
    form.addText(m_sender, offsetof(CloudEmailParam, sender), sizeof CloudEmailParam::sender,
                 TextCoding::Ascii);
    form.addText(m_password, offsetof(CloudEmailParam, password),
                 sizeof CloudEmailParam::password, TextCoding::Ascii);
    if (extended)
        form.addText(m_receiver, offsetof(CloudEmailExParam, receiver),
                     sizeof CloudEmailExParam::receiver, TextCoding::Ascii);
    // The shared bindings above use the plain record's offsets for both forms. These checks stop
    // the build if one of the three fields moves in one record only.
    static_assert(offsetof(CloudEmailParam, port) == offsetof(CloudEmailExParam, port));
    static_assert(offsetof(CloudEmailParam, enable) == offsetof(CloudEmailExParam, enable));
    static_assert(offsetof(CloudEmailParam, password) == offsetof(CloudEmailExParam, password));
    // Connected last, so filling the list above does not run the slot; getParam calls it once the
    // values are in.
    connect(m_enable, &QComboBox::currentIndexChanged, this,
            &CloudEmailPage::OnComboxChangedEmailEnable);
}

// Fits the fields to the chosen entry: 0 switches them off, 1 on, and 2 fills in the preset
// service and locks what belongs to it. Index 2 exists only where initPage added the third entry.
void CloudEmailPage::OnComboxChangedEmailEnable(int index)
{
    if (index == 2) {
        // The preset mail service: its host and port are the edition's.
        m_encryption->setCurrentIndex(0);
        m_port->setText(QString::number(PresetPort));
        m_server->setText(EmailPage::presetHost());
        m_encryption->setEnabled(false);
        m_port->setEnabled(false);
        m_server->setEnabled(false);
        m_password->hide();
        return;
    }
    // isHidden tells whether the field itself was hidden, as index 2 does, even while the whole
    // page is out of view. That matters because the container reads this page before it is ever
    // shown.
    if (m_password->isHidden())
        m_password->show();
    const bool on = index != 0;
    for (QWidget *w : std::initializer_list<QWidget *>{m_encryption, m_port, m_server, m_sender,
                                                       m_password, m_receiver})
        w->setEnabled(on);
}

int CloudEmailPage::getParam()
{
    if (m_command.replyPending() || !m_record)
        return 1;
    if (m_record->query(session(), false) != 0) {
        setEnabled(false);
        return 1;
    }
    OnComboxChangedEmailEnable(m_enable->currentIndex());
    setPageReady();
    setEnabled(true);
    PageEditState::active().setModified(pageIndex(), false);
    if (m_command.attach(session(), TestCommand)) {
        setEnabled(false);
        m_command.setReplyPending(true);
    }
    return 0;
}

// Saves the form's fields alone. In the plain form the receiver is not among them: it belongs to
// the storage page's record and is written by that page.
int CloudEmailPage::setParam()
{
    if (!session() || !m_record || !m_record->loaded())
        return 1;
    if (QWidget *refused = m_record->refusal()) {
        FieldForm::refuse(refused, refused->toolTip());
        return 1;
    }
    if (m_record->write(session(), m_record->build()) != 0)
        return 1;
    PageEditState::active().setModified(pageIndex(), false);
    return 0;
}

// Tests the account as it stands in the fields, without saving it first. With the preset entry
// chosen, port, server and encryption come from the preset values and not from the fields.
int CloudEmailPage::OnBtnCloudEmailTest()
{
    // Pairs each text with the name of its label, so every value of the test travels with the name
    // the user sees.
    const auto field = [](const QString &text, int label) {
        return ServiceTest::MailField{text, ServiceTest::fieldName(languageText(label))};
    };
    ServiceTest::MailTest test;
    test.preset = m_enable->currentIndex() == 2;
    test.encryption = test.preset ? 0 : m_encryption->currentIndex();
    test.port = field(test.preset ? QString::number(PresetPort) : m_port->text(), 16);
    test.server = field(test.preset ? EmailPage::presetHost() : m_server->text(), 17);
    test.sender = field(m_sender->text(), 18);
    test.password = field(m_password->text(), 19);
    // The receiver of the plain form is typed on the cloud storage page.
    test.receiver = field(extendedForm() || !m_storage ? m_receiver->text()
                                                       : m_storage->receiverText(),
                          35);
    // An empty block means no test could be made from the fields; nothing is sent and 1 is
    // returned.
    const QByteArray block = ServiceTest::mailTestBlock(test);
    if (block.isEmpty())
        return 1;
    // The mail test asks for a reply time based on 60 seconds, twice that of the storage page's
    // commands.
    return m_command.send(session(), TestCommand, block, ServiceTest::replyTimeout(MailTimeoutMs));
}

// A mail reply needs no further step here, so the window is told at once. Events that are not this
// page's reply go on to the base class.
void CloudEmailPage::customEvent(QEvent *event)
{
    if (m_command.takeReply(event)) {
        tellWindowOfReply(this);
        return;
    }
    ParamDlg::customEvent(event);
}

// The container.

CloudStorage_And_EmailPage::CloudStorage_And_EmailPage(QWidget *parent)
    : ParamDlg(parent), m_storage(new CloudStoragePage(this)),
      m_email(new CloudEmailPage(m_storage, this))
{
    setObjectName(QStringLiteral("pageWidget"));
    // Hidden, but the window names the page by it in its status line.
    infoLabel()->setText(languageText(26));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_storage);
    layout->addWidget(m_email);
}

// Must run once: a second run would connect both buttons twice, and each click would then switch
// the view there and back.
void CloudStorage_And_EmailPage::initPage()
{
    infoLabel()->hide();
    for (ParamDlg *page : std::initializer_list<ParamDlg *>{m_storage, m_email}) {
        // Both pages carry the container's index, so clearing the modified mark from either one
        // clears the same entry. Device info has to be set before initPage, which derives the kind
        // from it.
        page->setPageIndex(pageIndex());
        page->setSession(session());
        page->setChannelCount(channelCount());
        page->setDeviceInfo(deviceInfo());
        page->initPage();
    }
    // The explicit hide sets the flag that the button slot tests to decide which way to switch.
    m_email->hide();
    m_storage->show();
    connect(m_storage->emailButton(), &QPushButton::clicked, this,
            &CloudStorage_And_EmailPage::OnBtnClickedButtonEmailAndReturn);
    connect(m_email->returnButton(), &QPushButton::clicked, this,
            &CloudStorage_And_EmailPage::OnBtnClickedButtonEmailAndReturn);
}

// Serves both buttons by swapping whichever page is hidden. The storage page is shown first, so
// the first click opens the mail account and marks it as visited for setParam.
void CloudStorage_And_EmailPage::OnBtnClickedButtonEmailAndReturn()
{
    m_visited = true;
    const bool toMail = m_email->isHidden();
    m_storage->setVisible(!toMail);
    m_email->setVisible(toMail);
    // Lays the newly shown page out now instead of at the next layout event.
    if (layout())
        layout()->activate();
}

int CloudStorage_And_EmailPage::getParam()
{
    // Both pages are read even if the first fails, so each one sets its own enabled state. The
    // container is ready only when both reads returned 0.
    const int storage = m_storage->getParam();
    const int email = m_email->getParam();
    if (storage != 0 || email != 0)
        return 1;
    setPageReady();
    return 0;
}

// The mail account is still tried when the storage page fails, so a result of 1 can mean that one
// of the two was written. An account not opened counts as success.
int CloudStorage_And_EmailPage::setParam()
{
    const int storage = m_storage->setParam();
    // The mail account is written only once the user opened it here.
    const int email = m_visited ? m_email->setParam() : 0;
    return storage == 0 && email == 0 ? 0 : 1;
}

// Starts the command behind an operation and returns its result; an operation this page does not
// know gives 1. A new operation also needs its entry in command(), operationButtons() and, if it
// belongs to the mail page, operationWidget().
int CloudStorage_And_EmailPage::startOperation(Operation operation)
{
    switch (operation) {
    case CloudActivate:
        return m_storage->OnBtnCloudStorageTest();
    case CloudUpgradeCheck:
        return m_storage->OnBtnUpgradeCloudStorage();
    case CloudEmailTest:
        return m_email->OnBtnCloudEmailTest();
    default:
        return 1;
    }
}

// Activation and upgrade return the same object, so the two share one pending state. An unknown
// operation gives null, which callers must expect.
RemoteConfig::RemoteCommand *CloudStorage_And_EmailPage::command(Operation operation)
{
    switch (operation) {
    case CloudActivate:
    case CloudUpgradeCheck:
        return &m_storage->command();
    case CloudEmailTest:
        return &m_email->command();
    default:
        return nullptr;
    }
}

// Lists only the buttons that start a command. The two that switch between the pages are connected
// in initPage instead.
QList<QPair<RemoteConfig::RemoteCommandPage::Operation, QAbstractButton *>>
CloudStorage_And_EmailPage::operationButtons()
{
    return {{CloudActivate, m_storage->testButton()},
            {CloudUpgradeCheck, m_storage->upgradeButton()},
            {CloudEmailTest, m_email->testButton()}};
}

// Whatever is not the mail test belongs to the storage page, unknown operations included.
QWidget *CloudStorage_And_EmailPage::operationWidget(Operation operation)
{
    return operation == CloudEmailTest ? static_cast<QWidget *>(m_email)
                                       : static_cast<QWidget *>(m_storage);
}

// Undoes the tie of both commands to the session. It is the counterpart of attach() in the
// getParam methods, by which a later page picks up a command that is still waiting.
void CloudStorage_And_EmailPage::detachReplyReceivers()
{
    m_storage->command().detach(session());
    m_email->command().detach(session());
}
