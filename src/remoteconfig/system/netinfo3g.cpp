/*
 * Shows a status number and two texts from one device record in read-only boxes. The constructor
 * tells RecordPage which parameter to read and how large its record is, and showRecord decodes the
 * record that the base class holds.
 */
#include "netinfo3g.h"

#include "remoteconfig/framework/fieldform.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

// The box is made without a parent; adding it to the page's layout gives it one, and with that an
// owner.
QLineEdit *field(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setFixedSize(180, 23);
    return edit;
}

} // namespace

NetInfo3G::NetInfo3G(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_3G_STATUS,
                  .size = int(sizeof(NetInfo3GParam)),
                  .form = Exchange::Buffer,
                  .disableOnFailure = false},
                 parent),
      m_value(field("statusValue")), m_text(field("statusText")), m_address(field("address"))
{
    infoLabel()->setText(languageText(2101));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(infoLabel());
    addRow(layout, languageText(2112), m_value, 120);
    addRow(layout, languageText(2113), m_text, 120);
    addRow(layout, languageText(997), m_address, 120);
    layout->addStretch();
}

void NetInfo3G::showRecord()
{
    m_value->setText(QString::number(
        FieldForm::readNumber(record(), offsetof(NetInfo3GParam, status_value), 4)));
    // The texts are read at the widths of the struct's own members, so a change to NetInfo3GParam
    // moves offset and width together.
    m_text->setText(FieldForm::readText(record(), offsetof(NetInfo3GParam, status_text),
                                        sizeof NetInfo3GParam::status_text, TextCoding::Ascii));
    m_address->setText(FieldForm::readText(record(), offsetof(NetInfo3GParam, address),
                                           sizeof NetInfo3GParam::address, TextCoding::Ascii));
}
