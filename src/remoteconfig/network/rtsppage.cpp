/*
 * Edits the RTSP settings of a device through a form bound to RtspParam. The constructor builds
 * rows and bindings; initPage then fills the lists, picks the instruction text and hides rows
 * according to device type and flags. Turning the service off disables the other controls without
 * clearing them. acceptSave takes the hidden state of the user row as the sign that there is no
 * account to check, so it depends on what initPage hid.
 */
#include "rtsppage.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

LineEdit *namedEdit(const char *name, int maxBytes)
{
    return formEdit(name, maxBytes, 160);
}

} // namespace

RTSPPage::RTSPPage(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_RTSP,
                  .size = int(sizeof(RtspParam)),
                  .form = Exchange::Buffer,
                  .condition = Exchange::NoCondition},
                 parent),
      m_service(new ComboBox), m_auth(new ComboBox), m_port(namedEdit("port", 5)),
      m_user(namedEdit("userName", 31)), m_password(namedEdit("password", 31)),
      m_instruction(new QLabel(this))
{
    infoLabel()->setText(languageText(1453));
    m_service->setObjectName(QStringLiteral("service"));
    m_auth->setObjectName(QStringLiteral("authentication"));
    m_service->setFixedSize(160, 23);
    m_auth->setFixedSize(160, 23);
    m_password->setEchoMode(QLineEdit::Password);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addSpacing(6);
    layout->addWidget(infoLabel());
    layout->addSpacing(30);
    addRow(layout, languageText(1454), m_service, 120, 0);
    // The three account rows are kept as widgets so that initPage can hide a whole row, not just
    // its control.
    m_authRow = addRow(layout, languageText(1455), m_auth, 120, 0);
    addRow(layout, languageText(1456), m_port, 120, 0);
    m_userRow = addRow(layout, languageText(1457), m_user, 120, 0);
    m_passwordRow = addRow(layout, languageText(1458), m_password, 120, 0);
    layout->addSpacing(20);
    layout->addWidget(m_instruction);
    layout->addStretch();

    form().addList(m_service, offsetof(RtspParam, enable), 4);
    form().addList(m_auth, offsetof(RtspParam, auth_mode), 4);
    // Five characters would let the user type up to 99999, so it is this range that refuses 65536
    // and above.
    form().addDecimal(m_port, offsetof(RtspParam, port), 4, 0, 65535);
    form().addText(m_user, offsetof(RtspParam, user_name), sizeof RtspParam::user_name,
                   TextCoding::Utf8);
    form().addText(m_password, offsetof(RtspParam, password), sizeof RtspParam::password,
                   TextCoding::Utf8);
    connect(m_service, &QComboBox::currentIndexChanged, this, &RTSPPage::OnCurrentIndexChanged);
}

void RTSPPage::initPage()
{
    // The service list is already connected here: clear() can report index -1, which the slot
    // ignores, and the first item added makes the index 0, which disables the other controls.
    for (ComboBox *box : {m_service, m_auth}) {
        box->clear();
        box->addItems({languageText(1493), languageText(1494)});
        box->setCurrentIndex(0);
    }
    const Settings *settings = Service::getSettings();
    // Each later case overwrites the text chosen before it, so the order sets the priority: a type
    // 4 device whose hybrid nibble is 1 ends with the hybrid text, not with 2003.
    m_instruction->setText(
        settings->editionFlag(EditionFlag::RtspOwnInstruction)
            ? languageText(1833)
            : QStringLiteral("Instruction:rtsp://IP:Port:/chA/B\nA:00(ch1),01(ch2)...\nB:0(main "
                             "stream),1(sub stream)\n"));
    const int family = familyCode();
    if ((family == 2 || family == 3) &&
        (settings->editionFlag(EditionFlag::RtspNumberedInstructionA) ||
         settings->editionFlag(EditionFlag::RtspNumberedInstructionB)))
        m_instruction->setText(languageText(2004));
    if (deviceType() == 4) {
        m_authRow->hide();
        m_userRow->hide();
        m_passwordRow->hide();
        m_instruction->setText(languageText(2003));
    }
    const RemoteDeviceInfo *info = deviceInfo();
    if (info && info->hybridNibble() == 1)
        m_instruction->setText(QStringLiteral(
            "Instruction:\nAnalog Channel:  rtsp://IP:Port/chA/B\nIP Channel:  "
            "rtsp://IP:Port/ipA/B\nA:00(ch1),01(ch2)...\nB:0(main stream),1(sub stream)"));
    if (info && info->bit(DevInfo::Flags418, 0)) {
        m_userRow->hide();
        m_passwordRow->hide();
    }
}

void RTSPPage::OnCurrentIndexChanged(int index)
{
    // An emptied list has index -1, which means neither on nor off.
    if (index == -1)
        return;
    const bool on = index != 0;
    m_auth->setEnabled(on);
    m_port->setEnabled(on);
    m_user->setEnabled(on);
    m_password->setEnabled(on);
}

bool RTSPPage::acceptSave()
{
    // Devices that keep no account (camera type, or rows hidden by the
    // device) are written without the account checks: the user could not
    // meet them.
    const bool account = deviceType() != 4 && !m_userRow->isHidden();
    // Families 2 and 3 also insist on a user name; the password length below is checked for other
    // families too.
    const int family = familyCode();
    if (account && (family == 2 || family == 3) && m_user->text().isEmpty()) {
        if (tell(languageText(1668)))
            m_user->setFocus();
        return false;
    }
    // Counts the characters of the QString, not its UTF-8 bytes: "abcde" has 5 and is refused,
    // "abcdef" has 6 and passes.
    if (account && m_password->text().size() < 6) {
        if (tell(languageText(1669)))
            m_password->setFocus();
        return false;
    }
    return true;
}
