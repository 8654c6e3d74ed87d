/*
 * Edits an SNMP record in two ways: the community texts and the two trap flags are bound to the
 * form, while the version bits, the trap switch and the trap address are moved by hand in
 * showRecord and finishRecord. The version boxes show or hide the community rows, and the trap box
 * does the same for the trap rows. acceptSave has to pass before finishRecord is used, because
 * finishRecord converts the address without checking its numbers.
 */
#include "snmpbase.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

// Offsets of the fields that are read and written without a form binding.
constexpr int Versions = offsetof(SnmpParam, versions);
constexpr int TrapEnable = offsetof(SnmpParam, trap_enable);
constexpr int TrapAddress = offsetof(SnmpParam, trap_address);
// Includes the terminating NUL, hence the edits' limit of one less.
constexpr int CommunityWidth = int(sizeof SnmpParam::community1);

CheckBox *box(QWidget *parent, const QString &text, const char *name)
{
    return formCheck(name, text, parent);
}

LineEdit *edit(const char *name, int maxBytes)
{
    return formEdit(name, maxBytes, 200);
}

} // namespace

SnmpBase::SnmpBase(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_SNMP,
                  .size = int(sizeof(SnmpParam)),
                  .condition = Exchange::OwnRecord},
                 parent),
      m_v1(box(this, languageText(1945), "snmpV1")), m_v2(box(this, languageText(1946), "snmpV2c")),
      m_trap(box(this, languageText(1947), "trap")), m_address(edit("trapAddress", 15))
{
    infoLabel()->setText(languageText(1944));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(infoLabel());
    layout->addWidget(m_v1);
    layout->addWidget(m_v2);
    LineEdit *community1 = edit("community1", CommunityWidth - 1);
    LineEdit *community2 = edit("community2", CommunityWidth - 1);
    LineEdit *trapCommunity = edit("trapCommunity", CommunityWidth - 1);
    // The trap box is in this list too, so it appears and disappears with the community rows. Each
    // addRow also puts its row into the layout, so the order of the chain is the order on the
    // page.
    m_communityRows << addRow(layout, languageText(1948), community1, 125)
                    << addRow(layout, languageText(1949), community2, 125) << m_trap;
    layout->addWidget(m_trap);
    CheckBox *flag1 = box(nullptr, languageText(1494), "trapFlag1");
    CheckBox *flag2 = box(nullptr, languageText(1494), "trapFlag2");
    m_trapRows << addRow(layout, languageText(1950), trapCommunity, 125)
               << addRow(layout, languageText(1951), m_address, 125)
               << addRow(layout, languageText(1952), flag1, 125)
               << addRow(layout, languageText(1953), flag2, 125);
    layout->addStretch();

    form().addText(community1, offsetof(SnmpParam, community1), CommunityWidth, TextCoding::Ascii);
    form().addText(community2, offsetof(SnmpParam, community2), CommunityWidth, TextCoding::Ascii);
    form().addText(trapCommunity, offsetof(SnmpParam, trap_community), CommunityWidth,
                   TextCoding::Ascii);
    form().addFlag(flag1, offsetof(SnmpParam, trap_flag1));
    form().addFlag(flag2, offsetof(SnmpParam, trap_flag2));

    connect(m_v1, &QCheckBox::stateChanged, this, &SnmpBase::OnSNMPV1Clicked);
    connect(m_v2, &QCheckBox::stateChanged, this, &SnmpBase::OnSNMPV2CClicked);
    connect(m_trap, &QCheckBox::stateChanged, this, &SnmpBase::OnSNMPTrapClicked);
}

void SnmpBase::initPage()
{
    m_v1->setChecked(false);
    m_v2->setChecked(false);
    m_trap->setChecked(false);
    // setChecked sends no signal for a box that is already off, so the rows are hidden here
    // directly.
    for (QWidget *w : m_communityRows + m_trapRows)
        w->hide();
}

// Turning one version off closes the rows only when the other is off as well: with both on,
// clearing V1 leaves the rows and the trap box alone.
void SnmpBase::versionChanged(CheckBox *changed, CheckBox *other)
{
    if (changed->isChecked()) {
        for (QWidget *w : m_communityRows)
            w->show();
    } else if (!other->isChecked()) {
        for (QWidget *w : m_communityRows)
            w->hide();
        m_trap->setChecked(false);
        // Called directly, since a trap box that was already off sends no signal.
        OnSNMPTrapClicked();
    }
}

void SnmpBase::OnSNMPV1Clicked()
{
    versionChanged(m_v1, m_v2);
}

void SnmpBase::OnSNMPV2CClicked()
{
    versionChanged(m_v2, m_v1);
}

void SnmpBase::OnSNMPTrapClicked()
{
    for (QWidget *w : m_trapRows)
        w->setVisible(m_trap->isChecked());
}

QString SnmpBase::shownAddress() const
{
    const QByteArray &r = record();
    // Pads each part to three digits: the bytes 192, 168, 1, 20 give 192.168.001.020. The cast
    // keeps 192 from printing as -64 where char is signed.
    return QString::asprintf("%03d.%03d.%03d.%03d", quint8(r.at(TrapAddress)),
                             quint8(r.at(TrapAddress + 1)), quint8(r.at(TrapAddress + 2)),
                             quint8(r.at(TrapAddress + 3)));
}

void SnmpBase::showRecord()
{
    const qint64 versions = FieldForm::readNumber(record(), Versions, 1);
    m_v1->setChecked(versions & 1);
    m_v2->setChecked(versions & 2);
    // Set after the versions, because their slots can clear it: when the boxes go from V1 only to
    // V2c only, both are off for a moment and versionChanged unchecks the trap.
    m_trap->setChecked(FieldForm::readNumber(record(), TrapEnable, 1) != 0);
    // A change of state does not always come with a signal (a box already
    // in that state): the rows follow the boxes as loaded.
    for (QWidget *w : m_communityRows)
        w->setVisible(m_v1->isChecked() || m_v2->isChecked());
    OnSNMPTrapClicked();
    m_address->setText(shownAddress());
}

bool SnmpBase::acceptSave()
{
    // Only a whole address is taken: "10.1" over 192.168.1.20 would have
    // become 10.1.1.20, an address nobody typed.
    const QString text = m_address->text();
    // An untouched address passes by comparison with its padded form and does not depend on the
    // format check.
    if (text != shownAddress() && !FieldForm::isDottedAddress(text)) {
        FieldForm::refuse(m_address, languageText(94001));
        return false;
    }
    return true;
}

void SnmpBase::finishRecord(QByteArray *record) const
{
    // The other six bits are kept: 0x85 with only V2c ticked becomes 0x84 and then 0x86.
    quint8 versions = quint8(FieldForm::readNumber(*record, Versions, 1)) & ~quint8(3);
    versions |= (m_v1->isChecked() ? 1 : 0) | (m_v2->isChecked() ? 2 : 0);
    FieldForm::writeNumber(record, Versions, 1, versions);
    FieldForm::writeNumber(record, TrapEnable, 1, m_trap->isChecked() ? 1 : 0);
    const QStringList parts = m_address->text().split(QLatin1Char('.'));
    // toInt reads base 10, so a padded "020" gives 20. With any other number of parts the address
    // bytes stay as they were.
    if (parts.size() == 4) {
        for (int i = 0; i < 4; ++i)
            FieldForm::writeNumber(record, TrapAddress + i, 1, parts.at(i).toInt());
    }
}
