/*
 * Offers one number of a device record for editing; RecordPage is given the parameter and the
 * record size, and the form ties the edit to its field.
 */
#include "systemid.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

SystemID::SystemID(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_SYSTEM_ID,
                  .size = int(sizeof(SystemIdParam)),
                  .form = Exchange::Buffer,
                  .condition = Exchange::NoCondition},
                 parent),
      m_id(new LineEdit(nullptr, 3))
{
    infoLabel()->setText(languageText(714));
    m_id->setObjectName(QStringLiteral("systemId"));
    m_id->setFixedSize(120, 23);
    auto *layout = infoColumn(20);
    addRow(layout, languageText(715), m_id, 150);
    layout->addStretch();
    // The range of 0 to 999 fits the edit's limit of three characters, while the record keeps the
    // number in four bytes.
    form().addDecimal(m_id, offsetof(SystemIdParam, system_id), 4, 0, 999);
}
