/*
 * Edits the user name, password and port for mobile access, with RecordPage doing the exchange.
 * The constructor builds the rows and binds them to MobileAccessParam; initPage applies the
 * edition's port lock, and acceptSave demands a user name.
 */
#include "mobilepage.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

MobilePage::MobilePage(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_MOBILE_ACCESS,
                  .size = int(sizeof(MobileAccessParam)),
                  .form = Exchange::Buffer,
                  .condition = Exchange::NoCondition},
                 parent),
      m_user(new LineEdit(nullptr, 16)), m_password(new LineEdit(nullptr, 16)),
      m_port(new LineEdit(nullptr, 5))
{
    infoLabel()->setText(languageText(310));
    m_user->setObjectName(QStringLiteral("user"));
    m_password->setObjectName(QStringLiteral("password"));
    m_port->setObjectName(QStringLiteral("port"));
    m_password->setEchoMode(QLineEdit::Password);
    // The edits are made without a parent and come under the group box through the rows below.
    for (LineEdit *edit : {m_user, m_password, m_port})
        edit->setFixedSize(160, 23);

    auto *group = new QGroupBox(this);
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(15);
    addRow(rows, languageText(311), m_user, 110);
    addRow(rows, languageText(312), m_password, 110);
    addRow(rows, languageText(313), m_port, 110);

    auto *layout = infoColumn(60);
    layout->addWidget(group);
    layout->addStretch();

    form().addText(m_user, offsetof(MobileAccessParam, user), sizeof MobileAccessParam::user,
                   TextCoding::Ascii);
    form().addText(m_password, offsetof(MobileAccessParam, password),
                   sizeof MobileAccessParam::password, TextCoding::Ascii);
    // The edits keep the page's own 16-byte limit; the fields have room for 35.
    m_user->setMaxBytes(16);
    m_password->setMaxBytes(16);
    form().addDecimal(m_port, offsetof(MobileAccessParam, port), 4, 0, 65535);
}

void MobilePage::initPage()
{
    const Settings *settings = Service::getSettings();
    // Either flag alone is enough to lock the port.
    m_port->setEnabled(!(settings->editionFlag(EditionFlag::FixedDevicePorts) ||
                         settings->editionFlag(EditionFlag::FixedMobilePort)));
    // Five digits are enough for 65535, the upper bound of the port's range.
    m_port->setMaxLength(5);
}

bool MobilePage::acceptSave()
{
    // Only the user name is demanded here; an empty password does not stop the save.
    if (m_user->text().isEmpty()) {
        tell(languageText(314));
        return false;
    }
    return true;
}
