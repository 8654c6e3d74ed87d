/*
 * Edits the camera's network record: address mode, ports, mode-specific accounts and five IPv4
 * addresses. initPage fits the rows and the mode list to the device's capability bytes and the
 * edition flags, and must run before values are shown. readValues stores the reply in m_block and
 * show spreads it over the widgets; m_form handles the plain fields, while addresses, mode, extra
 * value and option B are moved by hand. setParam checks everything first, then lays the edits over
 * a copy of m_block, so untouched bytes go back as read.
 */
#include "networkpage.h"

#include "remoteconfig/framework/accountrecords.h"
#include "remoteconfig/framework/paramexchange.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstring>

using namespace RemoteConfig;

namespace {

// Same order as the address edits and their names, because one index runs through all of them when
// values are shown, checked and stored.
constexpr int AddressOffsets[] = {int(offsetof(NetworkParam, address)),
                                  int(offsetof(NetworkParam, netmask)),
                                  int(offsetof(NetworkParam, gateway)),
                                  int(offsetof(NetworkParam, dns1)),
                                  int(offsetof(NetworkParam, dns2))};
constexpr int ModeOffset = offsetof(NetworkParam, mode);
constexpr int ExtraOffset = offsetof(NetworkParam, extra_value);
constexpr int OptionBOffset = offsetof(NetworkParam, option_b);
// Taken from one field but used as the width of all six name, password and text fields.
constexpr int TextWidth = int(sizeof NetworkParam::mode1_name);

// Row numbers of the sixteen rows below the mode list.
enum Row {
    // These numbers index the labels, the controls and the visibility tables alike, so a new row
    // has to be added at the same place in each. doChannelComboBoxMode also relies on the rows up
    // to Dns1Row forming one run.
    MediaPortRow,
    WebPortRow,
    ExtraRow,
    Mode1NameRow,
    Mode1PasswordRow,
    Mode3Text1Row,
    Mode3Text2Row,
    Mode3NameRow,
    Mode3PasswordRow,
    AddressRow,
    MaskRow,
    GatewayRow,
    Dns1Row,
    Dns2Row,
    OptionARow,
    OptionBRow
};

LineEdit *namedEdit(const char *name, int maxBytes)
{
    return formEdit(name, maxBytes, 180);
}

ComboBox *namedCombo(const char *name)
{
    return formCombo(name, 180);
}

} // namespace

// Builds the edits, the grid of label and control pairs, the form bindings and the visibility
// tables. What depends on the device is left to initPage.
NetworkPage::NetworkPage(QWidget *parent)
    : ParamDlg(parent), m_mode(namedCombo("mode")), m_optionA(namedCombo("optionA")),
      m_optionB(namedCombo("optionB")), m_block(int(sizeof(NetworkParam)), '\0')
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(351));
    LineEdit *mediaPort = namedEdit("mediaPort", 1000);
    LineEdit *webPort = namedEdit("webPort", 1000);
    LineEdit *extra = namedEdit("extraValue", 1000);
    LineEdit *mode1Name = namedEdit("mode1Name", 32);
    LineEdit *mode1Password = namedEdit("mode1Password", 32);
    LineEdit *mode3Text1 = namedEdit("mode3Text1", 32);
    LineEdit *mode3Text2 = namedEdit("mode3Text2", 32);
    LineEdit *mode3Name = namedEdit("mode3Name", 32);
    LineEdit *mode3Password = namedEdit("mode3Password", 32);
    mode1Password->setEchoMode(QLineEdit::Password);
    mode3Password->setEchoMode(QLineEdit::Password);
    static const char *const addressNames[] = {"address", "mask", "gateway", "dns1", "dns2"};
    // Digits and dots as typed: a number above 255 stays as the operator
    // typed it and Save refuses it with the field's tool tip, where a tight
    // pattern would drop the key and turn "999.1.1.1" into "99.1.1.1".
    const QRegularExpression octets(QStringLiteral("([0-9]{1,3}\\.){0,3}[0-9]{0,3}"));
    for (int a = 0; a < AddressCount; ++a) {
        m_addresses[size_t(a)] = namedEdit(addressNames[a], 1000);
        m_addresses[size_t(a)]->setValidator(
            new QRegularExpressionValidator(octets, m_addresses[size_t(a)]));
    }
    extra->setText(QStringLiteral("0"));

    const bool plainLabels = Settings::instance()->editionFlag(EditionFlag::PlainPortLabels);
    // Listed in the order of Row. The address edits must exist by now, which is why they are made
    // above.
    m_controls = {mediaPort,     webPort,          extra,         mode1Name,
                  mode1Password, mode3Text1,       mode3Text2,    mode3Name,
                  mode3Password, addressEdit(DeviceAddress), addressEdit(Mask),
                  addressEdit(Gateway), addressEdit(Dns1), addressEdit(Dns2),
                  m_optionA,     m_optionB};
    // The rows for mode 1 and mode 3 share the same name and password labels; only the rows of the
    // chosen mode are shown, so they do not appear together.
    const QString labels[RowCount] = {plainLabels ? QStringLiteral("Media Port")
                                                  : languageText(353),
                                      plainLabels ? QStringLiteral("Web port") : languageText(354),
                                      languageText(366),
                                      languageText(358),
                                      languageText(359),
                                      languageText(364),
                                      languageText(365),
                                      languageText(358),
                                      languageText(359),
                                      languageText(355),
                                      languageText(356),
                                      languageText(357),
                                      languageText(360),
                                      languageText(361),
                                      languageText(362),
                                      languageText(363)};

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(8);
    auto *modeLabel = new QLabel(languageText(352), this);
    modeLabel->setFixedSize(120, 23);
    grid->addWidget(modeLabel, 0, 0);
    grid->addWidget(m_mode, 0, 1);
    // Grid row 0 belongs to the mode list, so each numbered row sits one line lower.
    for (int row = 0; row < RowCount; ++row) {
        m_labels[size_t(row)] = new QLabel(labels[row], this);
        m_labels[size_t(row)]->setFixedSize(120, 23);
        m_controls[size_t(row)]->setParent(this);
        grid->addWidget(m_labels[size_t(row)], row + 1, 0);
        grid->addWidget(m_controls[size_t(row)], row + 1, 1);
    }
    auto *h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addSpacing(40);
    h->addLayout(grid);
    h->addStretch();
    auto *layout = infoColumn(30);
    layout->addLayout(h);
    layout->addStretch();
    setRowShown(ExtraRow, false);

    m_form.addDecimal(mediaPort, offsetof(NetworkParam, media_port), 4, 0, 65535);
    m_form.addDecimal(webPort, offsetof(NetworkParam, web_port), 4, 0, 65535);
    // The extra value is not bound to m_form, so its range is checked again in setParam and its
    // bytes are written there.
    extra->setValidator(new QIntValidator(0, 65535, extra));
    // A number the device keeps for its own use: the row says so.
    m_labels[ExtraRow]->setToolTip(languageText(94640));
    extra->setToolTip(languageText(94640));
    const std::pair<LineEdit *, int> texts[] = {
        {mode1Name, offsetof(NetworkParam, mode1_name)},
        {mode1Password, offsetof(NetworkParam, mode1_password)},
        {mode3Text1, offsetof(NetworkParam, mode3_text1)},
        {mode3Text2, offsetof(NetworkParam, mode3_text2)},
        {mode3Name, offsetof(NetworkParam, mode3_name)},
        {mode3Password, offsetof(NetworkParam, mode3_password)}};
    for (const auto &[edit, offset] : texts) {
        m_form.addText(edit, offset, TextWidth, TextCoding::Utf8);
        // Set after the binding, so that 32 bytes is the last limit applied to these edits.
        edit->setMaxBytes(32);
    }
    m_form.addList(m_optionA, offsetof(NetworkParam, option_a));

    // One flag for each Row, in that order, where 1 shows the row. Modes 0 and 2 share the first
    // table, with all five addresses; mode 1 adds its name and password but drops the mask; mode 3
    // shows its own four text rows and drops mask and gateway. initPage adjusts the tables
    // afterwards.
    m_modes02 = {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0};
    m_mode1 = {1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0};
    m_mode3 = {1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0};
}

// Label and control change together, so no label is left without its input.
void NetworkPage::setRowShown(int row, bool shown)
{
    m_labels[size_t(row)]->setVisible(shown);
    m_controls[size_t(row)]->setVisible(shown);
}

void NetworkPage::setRowEnabled(int row, bool enabled)
{
    m_labels[size_t(row)]->setEnabled(enabled);
    m_controls[size_t(row)]->setEnabled(enabled);
}

// Adapts the page to the connected device. The order matters: flags and capability bytes change
// the tables first, then the mode list is filled, then the rows are shown from the tables, and the
// special case for type 4 comes last so that it wins.
void NetworkPage::initPage()
{
    RemoteDeviceInfo *info = deviceInfo();
    // Without device information a block of zeros stands in, and byteAt gives zero for an offset
    // beyond a short block, so the tests below need no further checks.
    const QByteArray block = info ? info->block : QByteArray(DevInfo::Size, '\0');
    const auto byteAt = [&block](int offset) {
        return offset < block.size() ? quint8(block.at(offset)) : quint8(0);
    };
    const int type = info ? info->windowType() : 0;
    // Both flags are kept as members, because show and setParam must treat option B and the mode
    // positions the same way as this set-up.
    m_optionBShown = Settings::instance()->editionFlag(EditionFlag::NetworkOptionB);
    m_fixedPorts = Settings::instance()->editionFlag(EditionFlag::FixedDevicePorts);
    // Set through the property, since the array does not hold its entries as line edits.
    m_controls[ExtraRow]->setProperty("text", QStringLiteral("0"));
    static_cast<LineEdit *>(m_controls[MediaPortRow])->setMaxLength(5);
    static_cast<LineEdit *>(m_controls[WebPortRow])->setMaxLength(5);
    if (m_fixedPorts) {
        setRowEnabled(MediaPortRow, false);
        setRowEnabled(WebPortRow, false);
    }
    // The flags only switch rows on here; a row already set to 1 stays so.
    for (RowTable *table : {&m_modes02, &m_mode1, &m_mode3}) {
        if (m_optionBShown)
            (*table)[OptionBRow] = 1;
        if (Settings::instance()->editionFlag(EditionFlag::NetworkExtraRow))
            (*table)[ExtraRow] = 1;
    }
    // A zero in this byte makes edition and device family decide over the extra row. That
    // overrides what the loop above put into the tables for modes 0, 2 and 3, while the table for
    // mode 1 keeps its value.
    if (byteAt(223) == 0) {
        const int family = info ? info->familyCode() : 0;
        const bool hide = Settings::instance()->editionFlag(EditionFlag::NetworkExtraRowHiddenA) ||
                          Settings::instance()->editionFlag(EditionFlag::NetworkExtraRowHiddenB) ||
                          family == 2 || family == 3;
        setRowShown(ExtraRow, !hide);
        m_modes02[ExtraRow] = m_mode3[ExtraRow] = hide ? 0 : 1;
    }
    for (LineEdit *edit : m_addresses)
        edit->setText(QStringLiteral("0.0.0.0"));

    m_mode->clear();
    // Each item carries the device's mode number as its data, because a left-out mode makes the
    // position in the list differ from that number.
    m_mode->addItem(languageText(368), 0);
    // Mode 1 is offered while the top bit of byte 240 is clear; a window type of 4 gets it
    // regardless.
    if (!((byteAt(240) >> 7) & 1) || type == 4)
        m_mode->addItem(languageText(369), 1);
    m_mode->addItem(languageText(370), 2);
    // Only the device's own capability bits grant the fourth mode.
    m_fourthMode = ((byteAt(229) >> 2) & 3) == 3;
    if (m_fourthMode)
        m_mode->addItem(languageText(367), 3);
    if (m_fixedPorts && m_mode->count() > 1)
        m_mode->removeItem(1);
    m_mode->setCurrentIndex(0);
    // Called directly, because on the first run the list's signal is not connected until the end
    // of this method.
    doChannelComboBoxMode();
    for (ComboBox *box : {m_optionA, m_optionB}) {
        box->clear();
        box->addItems({languageText(1493), languageText(1494)});
        box->setCurrentIndex(0);
    }
    // Covers all rows, the options included, from the table of mode 0, which is the mode selected
    // above.
    for (int row = 0; row < RowCount; ++row)
        setRowShown(row, m_modes02[size_t(row)]);
    if (type == 4) {
        // For this type mode 1 also shows the extra row and the mask, which its usual table hides.
        m_mode1 = {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0};
        setRowShown(ExtraRow, true);
        m_modes02[ExtraRow] = m_mode3[ExtraRow] = 1;
    }
    // Connected after the lists are filled, and as a unique connection, so running initPage again
    // does not make the slot run twice for one change.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &NetworkPage::doChannelComboBoxMode,
            Qt::UniqueConnection);
    connect(static_cast<LineEdit *>(m_controls[MediaPortRow]), &QLineEdit::textEdited, this,
            &NetworkPage::OnEnChangeEditPort, Qt::UniqueConnection);
}

int NetworkPage::selectedMode() const
{
    // Gives the mode number stored with the item, not its position. The result is -1 while nothing
    // is selected, for instance when clear empties the list.
    return m_mode->currentIndex() < 0 ? -1 : m_mode->currentData().toInt();
}

// Shows and enables the rows that belong to the selected mode. Visibility comes from the tables
// and the enabled state from the mode number; with no selection the table is null and nothing is
// switched by mode.
void NetworkPage::doChannelComboBoxMode()
{
    const int mode = selectedMode();
    const RowTable *table = mode == 0 || mode == 2 ? &m_modes02
                            : mode == 1            ? &m_mode1
                            : mode == 3            ? &m_mode3
                                                   : nullptr;
    if (table) {
        for (int row = 0; row <= Dns1Row; ++row)
            setRowShown(row, (*table)[size_t(row)]);
    }
    // The last three rows do not depend on the mode: they follow the shared table and are only
    // ever shown here, not hidden.
    for (int row : {Dns2Row, OptionARow, OptionBRow}) {
        if (m_modes02[size_t(row)])
            setRowShown(row, true);
    }
    // In these modes address, mask and gateway can be read but not typed, and the first DNS row is
    // open only in mode 1. Mode 2 opens all five addresses.
    if (mode == 0 || mode == 3 || mode == 1) {
        for (int row : {AddressRow, MaskRow, GatewayRow})
            setRowEnabled(row, false);
        setRowEnabled(Dns1Row, mode == 1);
    } else if (mode == 2) {
        for (int row : {AddressRow, MaskRow, GatewayRow, Dns1Row, Dns2Row})
            setRowEnabled(row, true);
    }
}

// Reads the current or the factory values into the page. The new block replaces m_block only on
// success, and a later save builds on it in both cases. A failure disables the page and makes
// setParam refuse until a read succeeds.
int NetworkPage::readValues(bool defaults)
{
    QByteArray reply(int(sizeof(NetworkParam)), '\0');
    // The block carries its own size in its first four bytes, already when the read is asked for.
    qToLittleEndian(qint32(reply.size()), reply.data());
    const int result = readHeadInto(session(), DODIV_PARAM_NETWORK, &reply, defaults);
    if (result != 0) {
        m_loaded = false;
        setEnabled(false);
        return result;
    }
    m_block = reply;
    m_loaded = true;
    show(m_block);
    setPageReady();
    setEnabled(true);
    return 0;
}

// Spreads a block over the widgets: the form's fields first, then the values it does not cover.
void NetworkPage::show(const QByteArray &block)
{
    m_form.load(block);
    for (int a = 0; a < AddressCount; ++a)
        m_addresses[size_t(a)]->setText(AccountRecords::dotted(block, AddressOffsets[a]));
    // The extra value is unsigned.
    static_cast<LineEdit *>(m_controls[ExtraRow])
        ->setText(QString::number(qFromLittleEndian<quint16>(block.constData() + ExtraOffset)));
    const int mode = quint8(block.at(ModeOffset));
    if (m_fixedPorts) {
        // With mode 1 out of the list the items are modes 0, 2 and 3, so mode 2 stands at position
        // 1 and mode 3 at position 2. setParam adds the one back.
        const int position = mode == 0 ? 0 : mode - 1;
        if (position < m_mode->count())
            m_mode->setCurrentIndex(position);
    } else if (const int index = m_mode->findData(mode); index >= 0) {
        m_mode->setCurrentIndex(index);
    }
    if (m_optionBShown)
        m_optionB->setCurrentIndex(quint8(block.at(OptionBOffset)) < 2 ? quint8(block.at(OptionBOffset))
                                                                       : -1);
    // Selecting the index that is already current emits no signal, so the rows are brought up to
    // date by a direct call.
    doChannelComboBoxMode();
}

// Checks every input, then writes the whole block. Each refusal returns 1 before anything is sent;
// otherwise the result of the write is returned.
int NetworkPage::setParam()
{
    if (!session() || !deviceInfo() || !m_loaded)
        return 1;
    // Every address whole: a missing octet is never guessed.
    std::array<QStringList, AddressCount> parts;
    for (int a = 0; a < AddressCount; ++a) {
        LineEdit *edit = m_addresses[size_t(a)];
        if (!FieldForm::isDottedAddress(edit->text())) {
            FieldForm::refuse(edit, languageText(94001));
            return 1;
        }
        // The check above ensures four parts, which the storing loop further down relies on when
        // it takes parts 0 to 3.
        parts[size_t(a)] = edit->text().split(QLatin1Char('.'));
    }
    if (QWidget *refused = m_form.refusal()) {
        FieldForm::refuse(refused, refused->toolTip());
        return 1;
    }
    auto *extra = static_cast<LineEdit *>(m_controls[ExtraRow]);
    bool extraOk = false;
    // An empty text counts as 0. The range is tested here as well, because the validator treats
    // 99999, with as many digits as 65535, as unfinished input and lets it be typed.
    const uint extraValue = extra->text().isEmpty() ? 0 : extra->text().toUInt(&extraOk);
    if (!extra->text().isEmpty() && (!extraOk || extraValue > 65535)) {
        FieldForm::refuse(extra, languageText(94000).arg(0).arg(65535));
        return 1;
    }
    // Puts the row's own note back in case an earlier refusal replaced it.
    extra->setToolTip(languageText(94640));
    const QStringList &address = parts[DeviceAddress];
    if (address == QStringList(4, QStringLiteral("0")) ||
        std::all_of(address.begin(), address.end(), [](const QString &p) { return p.toInt() == 255; })) {
        Dialog_Base box(new Widget_ConfirmBox(languageText(371)), languageText(1632), this);
        box.activateWindow();
        box.exec();
        return 1;
    }
    // Edits go into a copy, so m_block still holds the last values known from the device if the
    // write fails.
    QByteArray out = m_block;
    m_form.store(&out, m_block);
    for (int a = 0; a < AddressCount; ++a) {
        // Octets are read as decimal, so 010 is stored as 10; the earlier check keeps them within
        // one byte.
        for (int i = 0; i < 4; ++i)
            out[AddressOffsets[a] + i] = char(quint8(parts[size_t(a)].at(i).toInt()));
    }
    qToLittleEndian(quint16(extraValue), out.data() + ExtraOffset);
    // With no mode selected the byte stays as it was read.
    if (m_mode->currentIndex() >= 0) {
        const int position = m_mode->currentIndex();
        // The reverse of the mapping in show: position 0 is mode 0, and position 1 becomes mode 2.
        // Without fixed ports the number comes from the item's data.
        out[ModeOffset] = char(m_fixedPorts ? (position == 0 ? 0 : position + 1) : selectedMode());
    }
    if (m_optionBShown && m_optionB->currentIndex() >= 0)
        out[OptionBOffset] = char(m_optionB->currentIndex());
    qToLittleEndian(qint32(out.size()), out.data());
    const int result = RemoteConfig::writeParam(session(), DODIV_PARAM_NETWORK, out);
    // Only an accepted write becomes the new base for the next save and marks the form as stored.
    if (result == 0) {
        m_block = out;
        m_form.markStored();
    }
    return result;
}
