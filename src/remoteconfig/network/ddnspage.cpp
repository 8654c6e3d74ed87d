/*
 * Shows and edits a device's dynamic DNS record, and runs two remote commands: a test of the
 * values on screen and a request for a domain id. readValues() loads the record and fills the
 * form, the chosen service decides which text the shared domain field shows, and setParam()
 * patches a copy of the loaded record and writes it back, so a load has to come first. Replies to
 * the commands arrive later as events in customEvent(). A reload is turned down while either reply
 * is outstanding, and m_filling marks the changes that code, not the user, makes to the fields.
 */
#include "ddnspage.h"

#include "servicetest.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "device/remotereply.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>
#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int TestCommand = 302;
constexpr int IdCommand = 403;
constexpr int TestTimeoutMs = 120000;
constexpr int IdTimeoutMs = 60000;
// Listed services run from 0 to 44; readValues() skips a higher value even when the device's mask
// offers it.
constexpr int ServiceValues = 45;
constexpr int UserRecordSize = 272;
constexpr int UsersHeadSize = 48;

// DdnsTestBlock
constexpr int TestService = 0;
constexpr int TestHost = 1;
constexpr int TestUser = 37;
constexpr int TestPassword = 73;
constexpr int TestUserLogin = 110;
constexpr int TestEnable = 111;
// Width of each of the three texts, so they take bytes 1-36, 37-72 and 73-108 of the block. Byte
// 109 belongs to no field and stays zero. Changing this width means moving the offsets above as
// well.
constexpr int TestText = 36;

// Every lookup lands in the function-customize group of the distribution settings; the fallback is
// used when the key has no value there.
QString setting(const QString &key, const QString &fallback)
{
    return Settings::distValue(QStringLiteral("function-customize/") + key, fallback).toString();
}

LineEdit *edit(QWidget *parent)
{
    auto *e = new LineEdit(parent, 32);
    e->setFixedSize(160, 23);
    return e;
}

// The suffix an edition puts in front of every service, or empty.
QString editionSuffix()
{
    const Settings *settings = Service::getSettings();
    QString suffix;
    // The loop does not stop at a match, so with several of these flags set the last one in the
    // list decides the suffix.
    for (int flag : {EditionFlag::DdnsSuffixA, EditionFlag::DdnsSuffixB, EditionFlag::DdnsSuffixC,
                     EditionFlag::DdnsSuffixD}) {
        if (settings->editionFlag(flag))
            suffix = setting(QStringLiteral("ddns_suffix_edition%1").arg(flag), QString());
    }
    return suffix;
}

} // namespace

// Values without a fixed name take the setting ddns_service_N, or a made-up name: 18 gives "DDNS
// 18" when nothing is configured. setParam() compares the visible text with serviceName(18), so
// the list has to be filled from this same function.
QString DDNSPage::serviceName(int value)
{
    switch (value) {
    case 3:
        return QStringLiteral("3322");
    case 4:
        return QStringLiteral("DYNDNS");
    case 12:
        return QStringLiteral("NO-IP");
    case 13:
        return QStringLiteral("FREEDNS");
    case 14:
        return QStringLiteral("CHANGEIP");
    case 15:
        return QStringLiteral("DNSEXIT");
    default:
        return setting(QStringLiteral("ddns_service_%1").arg(value),
                       QStringLiteral("DDNS %1").arg(value));
    }
}

// Five services have a suffix of their own, which a setting can replace: 8 falls back to
// ".ddns8.invalid". Other values give an empty string. OnCbnSelchangeComboAddress() repeats the
// same five values and has to be kept in step.
QString DDNSPage::serviceSuffix(int value)
{
    if (value == 7 || value == 8 || value == 17 || value == 21 || value == 22)
        return setting(QStringLiteral("ddns_suffix_%1").arg(value),
                       QStringLiteral(".ddns%1.invalid").arg(value));
    return {};
}

DDNSPage::DDNSPage(QWidget *parent)
    : ParamDlg(parent), m_record(DODIV_PARAM_DDNS, int(sizeof(DdnsParam))),
      m_group(new GroupBox(this)), m_service(new ComboBox), m_domainLabel(new QLabel),
      m_domain(edit(nullptr)), m_suffix(new QLabel), m_get(new QPushButton(languageText(1773))),
      m_userLogin(new ComboBox), m_userLoginLabel(new QLabel(languageText(2170))),
      m_userLabel(new QLabel(languageText(45))), m_user(edit(nullptr)),
      m_passwordLabel(new QLabel(languageText(46))), m_password(edit(nullptr)),
      m_deviceIdLabel(new QLabel(languageText(220))), m_deviceId(edit(nullptr)),
      m_idStateLabel(new QLabel(languageText(1784))), m_idState(edit(nullptr)),
      m_test(new QPushButton(languageText(47), this))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(41));
    m_group->setTitle(languageText(42));
    m_group->setFixedSize(600, 240);
    m_group->setCheckable(true);
    m_group->setChecked(false);
    m_service->setFixedSize(160, 23);
    m_service->addItems({QStringLiteral("DYNDNS"), QStringLiteral("NO-IP"),
                         QStringLiteral("CHANGEIP"), QStringLiteral("DNSEXIT")});
    m_domainLabel->setText(languageText(44));
    m_domain->setObjectName(QStringLiteral("domain"));
    m_user->setObjectName(QStringLiteral("user"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_suffix->setFixedSize(160, 23);
    m_get->setFixedSize(100, 23);
    m_get->hide();
    m_userLogin->setFixedSize(160, 23);
    m_userLogin->addItems({QStringLiteral("Disable"), QStringLiteral("Enable")});
    m_deviceId->setReadOnly(true);
    m_idState->setReadOnly(true);

    // Most of the widgets were created without a parent; adding them to this grid makes m_group
    // their parent, and so their owner.
    auto *grid = new QGridLayout(m_group);
    grid->setVerticalSpacing(5);
    grid->setHorizontalSpacing(10);
    grid->addWidget(new QLabel(languageText(43)), 0, 0);
    grid->addWidget(m_service, 0, 1);
    grid->addWidget(m_domainLabel, 1, 0);
    grid->addWidget(m_domain, 1, 1);
    grid->addWidget(m_suffix, 1, 2);
    grid->addWidget(m_get, 1, 3);
    grid->addWidget(m_userLoginLabel, 3, 0);
    grid->addWidget(m_userLogin, 3, 1);
    grid->addWidget(m_userLabel, 4, 0);
    grid->addWidget(m_user, 4, 1);
    grid->addWidget(m_passwordLabel, 5, 0);
    grid->addWidget(m_password, 5, 1);
    grid->addWidget(m_deviceIdLabel, 6, 0);
    grid->addWidget(m_deviceId, 6, 1);
    grid->addWidget(m_idStateLabel, 7, 0);
    grid->addWidget(m_idState, 7, 1);
    // The device id and its state stay hidden until readValues() finds a record and an edition
    // that call for them.
    for (QWidget *w : {static_cast<QWidget *>(m_deviceIdLabel), static_cast<QWidget *>(m_deviceId),
                       static_cast<QWidget *>(m_idStateLabel), static_cast<QWidget *>(m_idState)})
        w->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(infoLabel());
    layout->addSpacing(30);
    layout->addWidget(m_group);
    layout->addSpacing(20);
    layout->addLayout(buttons);
    layout->addStretch();
}

void DDNSPage::initPage()
{
    const Settings *settings = Service::getSettings();
    const QString suffix = editionSuffix();
    m_suffix->setText(suffix);
    // These entries carry no item data, so currentValue() gives 0 for them. readValues() later
    // replaces them with entries that hold their service value, unless the edition has a single
    // service of its own.
    for (int v = 0; v <= 22; ++v)
        m_service->addItem(v == 4 ? QStringLiteral("DYNDNS ") : serviceName(v));
    m_service->setCurrentIndex(0);
    // Such an edition offers one entry, again without item data, which makes setParam() leave the
    // stored service byte alone. With both flags set the second name replaces the first.
    for (int flag : {EditionFlag::OwnDdnsService, EditionFlag::DdnsLoginService}) {
        if (!settings->editionFlag(flag))
            continue;
        m_service->clear();
        m_service->addItem(
            setting(QStringLiteral("ddns_service_edition%1").arg(flag), QStringLiteral("DDNS")));
        m_service->setCurrentIndex(0);
    }
    if (settings->editionFlag(EditionFlag::ServiceTestHiddenA) ||
        settings->editionFlag(EditionFlag::ServiceTestHiddenB) ||
        settings->editionFlag(EditionFlag::DdnsLoginService))
        m_test->hide();
    const bool login = settings->editionFlag(EditionFlag::DdnsLoginService);
    m_userLoginLabel->setVisible(login);
    m_userLogin->setVisible(login);
    if (login)
        m_userLabel->setText(languageText(2171));
    // Connected only after the list is filled, so the filling above does not run the slot before a
    // record is there.
    connect(m_service, &QComboBox::currentIndexChanged, this,
            &DDNSPage::OnCbnSelchangeComboAddress);
    connect(m_group, &QGroupBox::clicked, this, &DDNSPage::OnBnClickedCheckDdns);
    connect(m_userLogin, &QComboBox::currentIndexChanged, this,
            &DDNSPage::OnUserLoginComboxChange);
}

QString DDNSPage::recordText(int offset, int width) const
{
    return FieldForm::readText(m_record.record(), offset, width, TextCoding::Ascii);
}

// An entry without item data, or no selection at all, reads as 0. setParam() therefore checks the
// data itself before it trusts this value as a choice.
int DDNSPage::currentValue() const
{
    const QVariant v = m_service->currentData();
    return v.isValid() ? v.toInt() : 0;
}

int DDNSPage::readValues(bool defaults)
{
    // Refilling now would change the form underneath a command whose answer is still due.
    if (m_testCommand.replyPending() || m_idCommand.replyPending())
        return 1;
    // Forgets both texts of the shared domain field, so switchDomainMode() takes them afresh from
    // the new record instead of showing those of the previous load.
    m_normalLoaded = m_idLoaded = false;
    m_lastNormal = true;
    m_normalDomain.clear();
    m_idText.clear();
    const int result = m_record.query(session(), defaults);
    if (result != 0) {
        setEnabled(false);
        return 1;
    }
    const Settings *settings = Service::getSettings();
    const QByteArray &r = m_record.record();
    m_filling = true;
    m_domain->setText(recordText(offsetof(DdnsParam, domain), sizeof DdnsParam::domain));
    m_user->setText(recordText(offsetof(DdnsParam, user), sizeof DdnsParam::user));
    m_password->setText(recordText(offsetof(DdnsParam, password), sizeof DdnsParam::password));
    if (settings->editionFlag(EditionFlag::DdnsLoginService)) {
        const bool on = r.at(offsetof(DdnsParam, user_login)) != 0;
        // Setting an index that is already current emits no signal, so the two fields are enabled
        // or disabled here directly instead of through OnUserLoginComboxChange().
        m_userLogin->setCurrentIndex(on ? 1 : 0);
        m_user->setEnabled(on);
        m_password->setEnabled(on);
    }
    const QString deviceId = recordText(offsetof(DdnsParam, device_id), sizeof DdnsParam::device_id);
    if (settings->editionFlag(EditionFlag::DdnsDeviceId) &&
        settings->languageCurrent.value() == 2 && !deviceId.isEmpty()) {
        m_deviceId->setText(deviceId);
        m_deviceIdLabel->show();
        m_deviceId->show();
        const QString prefix = setting(QStringLiteral("ddns_device_id_prefix"), QStringLiteral("ZZZ"));
        // The state row depends on the prefix: with the default "ZZZ", a device id "ZZZ123" shows
        // it, while "ABC123" shows the id alone. An empty prefix setting turns the row off.
        if (!prefix.isEmpty() && deviceId.startsWith(prefix)) {
            m_idState->setText(languageText(r.at(offsetof(DdnsParam, id_state)) ? 1785 : 1786));
            m_idStateLabel->show();
            m_idState->show();
        }
    }
    m_group->setChecked(r.at(offsetof(DdnsParam, enable)) != 0);
    if (!settings->editionFlag(EditionFlag::OwnDdnsService) &&
        !settings->editionFlag(EditionFlag::DdnsLoginService)) {
        // The two little-endian words form a 64-bit map of the services the device offers. Value 5
        // is bit 5 of the first word, and value 33 is bit 1 of the second.
        const quint32 mask0 = qFromLittleEndian<quint32>(r.constData() + offsetof(DdnsParam, service_mask0));
        const quint32 mask1 = qFromLittleEndian<quint32>(r.constData() + offsetof(DdnsParam, service_mask1));
        const int chosen = quint8(r.at(offsetof(DdnsParam, service)));
        m_service->clear();
        for (int v = 0; v < 64; ++v) {
            const bool offered = v < 32 ? (mask0 >> v) & 1 : (mask1 >> (v - 32)) & 1;
            // Values beyond the services known have no name to list.
            if (!offered || v >= ServiceValues)
                continue;
            m_service->addItem(serviceName(v), v);
            if (v == chosen)
                m_service->setCurrentIndex(m_service->count() - 1);
        }
        // setChecked() emits toggled but not clicked, so OnBnClickedCheckDdns() has not run and
        // the button has to follow the check box here.
        m_test->setEnabled(m_group->isChecked());
    }
    m_filling = false;
    // Called by hand because the index may not have changed, or the list may not have been
    // refilled at all, and the suffix and domain field must still match the new record. The slot
    // can also have run during the refill, for an entry that was only briefly current.
    OnCbnSelchangeComboAddress();
    setPageReady();
    setEnabled(true);
    if (!settings->editionFlag(EditionFlag::ServiceTestHiddenA)) {
        // When attach() reports true, the command counts as awaiting its reply, and the page stays
        // disabled below while either one is.
        if (m_testCommand.attach(session(), TestCommand))
            m_testCommand.setReplyPending(true);
        if (m_idCommand.attach(session(), IdCommand))
            m_idCommand.setReplyPending(true);
        if (m_testCommand.replyPending() || m_idCommand.replyPending())
            setEnabled(false);
    }
    return 0;
}

void DDNSPage::OnCbnSelchangeComboAddress()
{
    const int value = currentValue();
    QString suffix = serviceSuffix(value);
    // Service 7 has its suffix only on families 2 and 3; elsewhere the label stays visible but
    // blank.
    if (value == 7 && familyCode() != 2 && familyCode() != 3)
        suffix.clear();
    if (!suffix.isEmpty()) {
        m_suffix->setText(suffix);
        m_suffix->show();
    } else if (value == 7 || value == 8 || value == 17 || value == 21 || value == 22) {
        m_suffix->clear();
        m_suffix->show();
    } else {
        m_suffix->hide();
        // Hiding alone is not enough: OnBtnDDNSTest() appends whatever text the label holds,
        // visible or not.
        m_suffix->clear();
    }
    switchDomainMode(!idMode(value));
}

// One line edit serves two record fields: the domain the user types, and the read-only domain id.
// The text of the mode being left is kept in a member. If "a" is typed as the domain and an id
// service is chosen, "a" goes to m_normalDomain and the id appears; choosing a normal service
// again brings "a" back, not the record's domain.
void DDNSPage::switchDomainMode(bool normal)
{
    const Settings *settings = Service::getSettings();
    for (QWidget *w : {static_cast<QWidget *>(m_userLabel), static_cast<QWidget *>(m_user),
                       static_cast<QWidget *>(m_passwordLabel),
                       static_cast<QWidget *>(m_password)})
        w->setVisible(normal);
    m_get->hide();
    // initPage() hid the test button for good on these editions, and setVisible(true) would bring
    // it back.
    if (!settings->editionFlag(EditionFlag::ServiceTestHiddenA) &&
        !settings->editionFlag(EditionFlag::ServiceTestHiddenB) &&
        !settings->editionFlag(EditionFlag::DdnsLoginService))
        m_test->setVisible(normal);
    // readValues() can reach this method with the flag already set, so the old state is saved and
    // restored; plain clearing would end the caller's filling too early.
    const bool filling = m_filling;
    m_filling = true;
    if (normal != m_lastNormal) {
        if (m_lastNormal)
            m_normalDomain = m_domain->text();
        else
            m_idText = m_domain->text();
    }
    m_lastNormal = normal;
    if (normal) {
        // Each text is read from the record once per load, on the first use of its mode; from then
        // on the member holds it.
        if (!m_normalLoaded) {
            m_normalDomain = recordText(offsetof(DdnsParam, domain), sizeof DdnsParam::domain);
            m_normalLoaded = true;
        }
        m_domain->setText(m_normalDomain);
        m_domainLabel->setText(languageText(44));
        m_domain->setReadOnly(false);
    } else {
        if (!m_idLoaded) {
            m_idText = recordText(offsetof(DdnsParam, domain_id), sizeof DdnsParam::domain_id);
            m_idLoaded = true;
        }
        m_domain->setText(m_idText);
        m_domainLabel->setText(languageText(48));
        m_domain->setReadOnly(true);
        if (settings->editionFlag(EditionFlag::DdnsGetDomain))
            m_get->show();
    }
    m_filling = filling;
}

void DDNSPage::OnBnClickedCheckDdns()
{
    m_test->setEnabled(m_group->isChecked());
}

void DDNSPage::OnUserLoginComboxChange()
{
    const bool on = m_userLogin->currentIndex() != 0;
    m_user->setEnabled(on);
    m_password->setEnabled(on);
}

// Returns 1 when there is nothing to write to or a field is refused, -1 when a test was started in
// place of the write, and otherwise the result of the write.
int DDNSPage::setParam()
{
    if (!session() || !deviceInfo() || !m_record.loaded())
        return 1;
    // On the login edition a save needs m_tested to be set, and starts the test itself when it is
    // not. The flag is cleared right after this check, so one test covers one save attempt, even
    // if a field is then refused.
    if (Service::getSettings()->editionFlag(EditionFlag::DdnsLoginService) && !m_tested) {
        OnBtnDDNSTest();
        return -1;
    }
    m_tested = false;
    // All changes go into this copy, so a refused field leaves the loaded record as it was, and
    // bytes the form does not show are written back unchanged.
    QByteArray out = m_record.record();
    // Checks one text and stores it zero-padded. The memcpy has no bound of its own and relies on
    // textRefusal() turning down text wider than the field. Clearing the field first keeps the
    // tail of a longer old value from surviving behind a shorter new one.
    const auto put = [&out](LineEdit *edit, int offset, int width) {
        const QString reason = FieldForm::textRefusal(edit->text(), width, TextCoding::Ascii);
        if (!reason.isEmpty()) {
            FieldForm::refuse(edit, reason);
            return false;
        }
        const QByteArray bytes = edit->text().toLatin1();
        std::memset(out.data() + offset, 0, size_t(width));
        std::memcpy(out.data() + offset, bytes.constData(), size_t(bytes.size()));
        return true;
    };
    // Here the domain field holds the id, so only domain_id is written, and the stored domain,
    // user and password stay untouched. The choice is made by the visible name, not by the service
    // value.
    if (m_service->currentText() == serviceName(18)) {
        if (!put(m_domain, offsetof(DdnsParam, domain_id), sizeof DdnsParam::domain_id))
            return 1;
    } else if (!put(m_domain, offsetof(DdnsParam, domain), sizeof DdnsParam::domain) ||
               !put(m_user, offsetof(DdnsParam, user), sizeof DdnsParam::user) ||
               !put(m_password, offsetof(DdnsParam, password), sizeof DdnsParam::password)) {
        return 1;
    }
    out[int(offsetof(DdnsParam, enable))] = char(m_group->isChecked() ? 1 : 0);
    // A service the list does not hold keeps the stored value.
    if (m_service->currentData().isValid())
        out[int(offsetof(DdnsParam, service))] = char(currentValue() & 0xff);
    if (m_userLogin->currentIndex() >= 0 &&
        Service::getSettings()->editionFlag(EditionFlag::DdnsLoginService))
        out[int(offsetof(DdnsParam, user_login))] = char(m_userLogin->currentIndex());
    // The record begins with its own size as a little-endian 32-bit integer.
    qToLittleEndian(qint32(sizeof(DdnsParam)), out.data());
    return m_record.write(session(), out);
}

// Sends what is on screen, not the stored record, so settings can be tried before they are saved.
// The result only says whether the command went out; the outcome comes with the reply.
int DDNSPage::OnBtnDDNSTest()
{
    QByteArray block(TestBlockSize, '\0');
    block[TestService] = char(currentValue() & 0xff);
    QString host = m_domain->text();
    // The host is tested with its suffix: "cam" on service 8 becomes "cam.ddns8.invalid" under the
    // default setting. The two together have to fit the 36-byte text.
    if (!m_suffix->text().isEmpty())
        host += m_suffix->text();
    const struct
    {
        int offset;
        QString text;
        int label;
    } texts[] = {
        {TestHost, host, 44},
        {TestUser, m_user->text(), 45},
        {TestPassword, m_password->text(), 46},
    };
    for (const auto &t : texts) {
        if (!ServiceTest::putText(&block, t.offset, TestText, t.text,
                                  ServiceTest::fieldName(languageText(t.label)),
                                  TextCoding::Ascii))
            return 1;
    }
    // With no selection the index is -1, which would be stored as 255; it is sent as 0 instead.
    block[TestUserLogin] = char(qMax(0, m_userLogin->currentIndex()));
    block[TestEnable] = char(m_group->isChecked() ? 1 : 0);
    return m_testCommand.send(session(), TestCommand, block,
                              ServiceTest::replyTimeout(TestTimeoutMs));
}

// Leaves the name in m_account and returns the result of the read. With no record m_account is not
// touched, so the caller clears it beforehand.
int DDNSPage::readFirstAccount()
{
    // Only the first account's name is kept: the records after it, with
    // every account's password in them, are dropped as they arrive, and the
    // first is wiped once its name is read.
    RemoteConfig::ParamRead read;
    read.paramId = DODIV_PARAM_USERS;
    read.condition = RemoteConfig::ParamRead::NoCondition;
    read.headSize = UsersHeadSize;
    read.elementSize = UserRecordSize;
    read.maxElements = 1;
    RemoteConfig::ParamData data;
    const int result = RemoteConfig::readParam(session(), read, &data);
    if (data.count(UserRecordSize) > 0) {
        // Copies the name field alone, so the password in the same record does not travel with it.
        const QByteArray name = data.elements.mid(offsetof(DODivUserRecord, user_name),
                                                  sizeof DODivUserRecord::user_name);
        m_account = QString::fromLatin1(textInBlock(name, 0));
    }
    data.elements.fill('\0');
    return result;
}

// Asks the device for an id only if the record already has one or an account name can be read;
// otherwise it shows a message and fails. The account list is read only without a stored id and
// with userRightsFlag() set. The command itself carries no data.
int DDNSPage::OnGetButtonClicked()
{
    const QString domainId =
        recordText(offsetof(DdnsParam, domain_id), sizeof DdnsParam::domain_id);
    int result = 0;
    if (domainId.isEmpty()) {
        m_account.clear();
        if (userRightsFlag())
            result = readFirstAccount();
    }
    if (domainId.isEmpty() && m_account.isEmpty()) {
        ServiceTest::toast(languageText(1777));
        // A read that succeeded but gave no name still has to count as a failure, hence the 1.
        return result == 0 ? 1 : result;
    }
    result = m_idCommand.send(session(), IdCommand, {}, ServiceTest::replyTimeout(IdTimeoutMs));
    if (result != 0)
        setEnabled(false);
    return result;
}

// The status is the signed 32-bit value at bytes 36-39, so a reply needs at least 40 bytes. A
// shorter one gives -1, the same value customEvent() treats as no id.
int DDNSPage::idResult() const
{
    const QByteArray &data = m_idCommand.reply().data;
    return data.size() >= 40 ? qFromLittleEndian<qint32>(data.constData() + 36) : -1;
}

int DDNSPage::startOperation(Operation operation)
{
    if (operation == DdnsTest)
        return OnBtnDDNSTest();
    if (operation == DdnsId)
        return OnGetButtonClicked();
    return 1;
}

RemoteConfig::RemoteCommand *DDNSPage::command(Operation operation)
{
    if (operation == DdnsTest)
        return &m_testCommand;
    if (operation == DdnsId)
        return &m_idCommand;
    return nullptr;
}

QList<QPair<RemoteConfig::RemoteCommandPage::Operation, QAbstractButton *>>
DDNSPage::operationButtons()
{
    return {{DdnsTest, m_test}, {DdnsId, m_get}};
}

// Both commands are detached, since either may still have a reply on its way to this page.
void DDNSPage::detachReplyReceivers()
{
    m_testCommand.detach(session());
    m_idCommand.detach(session());
}

// Each command is offered the event in turn and claims only its own reply; whatever neither takes
// goes on to the base class.
void DDNSPage::customEvent(QEvent *event)
{
    if (m_testCommand.takeReply(event)) {
        tellWindowOfReply(this);
        return;
    }
    if (m_idCommand.takeReply(event)) {
        // The id, unless the device had none to give.
        const QByteArray &data = m_idCommand.reply().data;
        // At most 11 characters of the reply's leading text are used. A status of -1 empties the
        // field, and an id shown here reaches the device only through a later setParam().
        const QString id = idResult() == -1 ? QString()
                                            : QString::fromLatin1(textInBlock(data, 0).left(11));
        m_filling = true;
        m_domain->setText(id);
        m_filling = false;
        tellWindowOfReply(this);
        return;
    }
    ParamDlg::customEvent(event);
}
