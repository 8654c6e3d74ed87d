/*
 * Edits the GB28181 registration record as a column of text rows that unfold under an enable box.
 * The constructor ties every input to its offset in Gb28181Param, so the form can move values
 * between the widgets and the block RecordPage handles. initPage sets the folded starting state,
 * and acceptSave can stop a save over the server address.
 */
#include "gb28181.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

struct TextRow
{
    const char *label;
    const char *name;
    int offset;
    int width;
};

constexpr int IdWidth = int(sizeof Gb28181Param::device_id);

} // namespace

GB28181::GB28181(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_GB28181,
                  .size = int(sizeof(Gb28181Param)),
                  .condition = Exchange::OwnRecord},
                 parent),
      m_enable(new CheckBox(this))
{
    infoLabel()->setText(QStringLiteral("GB28181"));
    m_enable->setText(languageText(1494));
    m_enable->setObjectName(QStringLiteral("enable"));
    auto *layout = infoColumn(10, 20, 10);
    layout->addWidget(m_enable);
    form().addFlag(m_enable, offsetof(Gb28181Param, enable));

    static constexpr TextRow Texts[] = {
        {"Device ID", "deviceId", offsetof(Gb28181Param, device_id), IdWidth},
        {"Alarm Input ID", "alarmInputId", offsetof(Gb28181Param, alarm_input_id), IdWidth},
        {"SIP Server ID", "sipServerId", offsetof(Gb28181Param, sip_server_id), IdWidth},
        {"SIP Server IP", "sipServerIp", offsetof(Gb28181Param, sip_server_ip), IdWidth},
    };
    int row = 0;
    auto addEdit = [&](const char *label, const char *name, int width) {
        // One byte less than the field leaves room for a closing zero; the port's width of 6 gives
        // five characters, enough for 65535.
        auto *edit = formEdit(name, width - 1, 300);
        layout->addSpacing(10);
        // Four table entries, then port and password, fill the six places of m_rows exactly.
        // Another row needs a larger array in the header.
        m_rows[size_t(row++)] = addRow(layout, QLatin1String(label), edit, 100, 0, 50);
        return edit;
    };
    for (const TextRow &t : Texts) {
        LineEdit *edit = addEdit(t.label, t.name, t.width);
        form().addText(edit, t.offset, t.width, TextCoding::Ascii);
        // acceptSave reads this edit later, so the table must keep an entry with this offset.
        if (t.offset == int(offsetof(Gb28181Param, sip_server_ip)))
            m_address = edit;
    }
    LineEdit *port = addEdit("SIP Server Port", "sipServerPort", 6);
    form().addDecimal(port, offsetof(Gb28181Param, sip_server_port), 4, 0, 65535);
    LineEdit *password =
        addEdit("SIP Password", "sipPassword", int(sizeof Gb28181Param::sip_password));
    password->setEchoMode(QLineEdit::Password);
    form().addText(password, offsetof(Gb28181Param, sip_password),
                   sizeof Gb28181Param::sip_password, TextCoding::Ascii);
    layout->addStretch();
    connect(m_enable, &QCheckBox::stateChanged, this, &GB28181::OnEnableChanged);
}

void GB28181::initPage()
{
    m_enable->setChecked(false);
    // Unticking a box that is already clear emits no stateChanged, so the rows are hidden by a
    // direct call.
    OnEnableChanged();
}

void GB28181::OnEnableChanged()
{
    for (QWidget *row : m_rows)
        row->setVisible(m_enable->isChecked());
}

bool GB28181::acceptSave()
{
    const QString address = m_address->text();
    // An empty address passes, and so does the text the device itself sent, even when it is not
    // dotted; only a changed text must be a dotted address.
    if (!address.isEmpty() && address != FieldForm::readText(record(), offsetof(Gb28181Param, sip_server_ip),
                                                    IdWidth, TextCoding::Ascii) &&
        !FieldForm::isDottedAddress(address)) {
        FieldForm::refuse(m_address, languageText(94001));
        return false;
    }
    return true;
}

QByteArray GB28181::writeBase() const
{
    return QByteArray(int(sizeof(Gb28181Param)), '\0');
}
