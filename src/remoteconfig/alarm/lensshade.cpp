/*
 * Binds three lists to byte offsets of one LensShadeRecord and leaves the exchange with the device
 * to RecordPage. initPage() fills the lists, and the switch's index then decides whether the other
 * two can be used.
 */
#include "lensshade.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

ComboBox *list(const char *name)
{
    return formCombo(name, 180);
}

} // namespace

LensShade::LensShade(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_LENS_SHADE,
                  .size = int(sizeof(LensShadeRecord)),
                  .carrier = Exchange::Element,
                  .disableOnFailure = false},
                 parent),
      m_switch(list("odSwitch")), m_choice(list("choice1971")), m_value(list("value348"))
{
    infoLabel()->setText(languageText(1969));
    auto *layout = infoColumn(10);
    addRow(layout, languageText(1970), m_switch, 100, 10, 20);
    layout->addSpacing(10);
    addRow(layout, languageText(1971), m_choice, 100, 10, 20);
    layout->addSpacing(10);
    addRow(layout, languageText(348), m_value, 100, 10, 20);
    layout->addStretch();
    // The switch first, so that its enabling is set when the others load.
    form().addList(m_switch, offsetof(LensShadeRecord, od_switch));
    form().addList(m_choice, offsetof(LensShadeRecord, choice1971));
    form().addList(m_value, offsetof(LensShadeRecord, value348));
    connect(m_switch, &QComboBox::currentIndexChanged, this, &LensShade::OnODSwitchChanged);
}

void LensShade::initPage()
{
    for (ComboBox *box : {m_switch, m_choice}) {
        box->clear();
        box->addItems({languageText(1493), languageText(1494)});
        box->setCurrentIndex(0);
    }
    m_value->clear();
    // The list runs downwards, so index i shows 6 - i: index 0 is 6 and index 5 is 1.
    m_value->addItems({"6", "5", "4", "3", "2", "1"});
    m_value->setCurrentIndex(0);
    // The switch now stands at index 0, which counts as off, so the two other lists start
    // disabled.
    OnODSwitchChanged();
}

void LensShade::OnODSwitchChanged()
{
    const bool on = m_switch->currentIndex() != 0;
    m_choice->setEnabled(on);
    m_value->setEnabled(on);
}

void LensShade::finishRecord(QByteArray *record) const
{
    // Puts -1, four bytes with all bits set, into `all` whatever the controls hold.
    FieldForm::writeNumber(record, offsetof(LensShadeRecord, all), 4, -1);
}
