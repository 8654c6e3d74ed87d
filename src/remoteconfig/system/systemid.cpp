#include "systemid.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

RecordPage::Exchange systemIdExchange()
{
    RecordPage::Exchange e;
    e.paramId = DODIV_PARAM_SYSTEM_ID;
    e.size = int(sizeof(SystemIdParam));
    e.form = RecordPage::Exchange::Buffer;
    e.condition = RecordPage::Exchange::NoCondition;
    return e;
}

} // namespace

SystemID::SystemID(QWidget *parent)
    : RecordPage(systemIdExchange(), parent), m_id(new LineEdit(nullptr, 3))
{
    infoLabel()->setText(languageText(714));
    m_id->setObjectName(QStringLiteral("systemId"));
    m_id->setFixedSize(120, 23);
    auto *layout = infoColumn(20);
    addRow(layout, languageText(715), m_id, 150);
    layout->addStretch();
    form().addDecimal(m_id, offsetof(SystemIdParam, system_id), 4, 0, 999);
}
