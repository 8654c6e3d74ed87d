/*
 * Builds the two camera dialogs in code and turns what the user typed into the bytes of a channel
 * record. IPCEdit fills its widgets from the record it is given and, on OK, writes them over a
 * copy of it, while IPCAdd starts from zeros. In both, OK runs the refusing helpers first and the
 * storing helpers after them, an order that matters because the storing helpers check nothing
 * themselves. The outcome leaves through doneRequest, with an IpChannelResult on OK and a null
 * pointer on cancel. IPCEdit compares addresses against the list from setList, so that call has to
 * come before OK.
 */
#include "ipcdialogs.h"

#include "ipchannels.h"

#include "remoteconfig/framework/fieldform.h"

#include "core/languagetable.h"
#include "widgets/model_msghelper.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

using namespace IpChannels;
using RemoteConfig::FieldForm;
using RemoteConfig::TextCoding;

namespace {

QLabel *label(QWidget *parent, const char *name, int textId)
{
    auto *l = new QLabel(languageText(textId), parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumSize(150, 23);
    return l;
}

// T needs a constructor that takes just the parent; the parent then owns the widget.
template <typename T> T *field(QWidget *parent, const char *name)
{
    auto *f = new T(parent);
    f->setObjectName(QLatin1String(name));
    f->setMinimumSize(180, 23);
    return f;
}

QPushButton *button(QWidget *parent, const char *name, int textId)
{
    auto *b = new QPushButton(languageText(textId), parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(135, 23);
    return b;
}

// The stretches on both sides keep the pair centred. The row comes back without a parent, so the
// caller has to add it to a layout, which then owns it.
QHBoxLayout *buttonRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

// An address or netmask must be four numbers of 0 to 255; anything else is
// refused in the dialog (it was stored empty, or padded and cut).
bool dottedOrRefuse(QLineEdit *edit)
{
    if (FieldForm::isDottedAddress(edit->text()))
        return true;
    FieldForm::refuse(edit, languageText(94001));
    return false;
}

// A text for a 36-byte field: Latin-1, at most 35 bytes; refused otherwise.
bool textOrRefuse(QLineEdit *edit)
{
    // The reason doubles as the verdict: an empty string means the text is accepted, anything else
    // is the message shown at the edit.
    const QString reason = FieldForm::textRefusal(edit->text(), TextWidth, TextCoding::Latin1);
    if (reason.isEmpty())
        return true;
    FieldForm::refuse(edit, reason);
    return false;
}

// Needs a text that textOrRefuse has passed, since characters outside Latin-1 would not survive
// toLatin1().
void storeText(QByteArray *record, int offset, const QLineEdit *edit)
{
    setText(record, offset, TextWidth, edit->text().toLatin1());
}

// Needs a text that dottedOrRefuse has passed: replace() swaps four bytes for whatever it gets,
// and any other count would change the record's length and shift the fields behind.
void storeOctets(QByteArray *record, int offset, const QString &text)
{
    record->replace(offset, 4, FieldForm::dottedAddressBytes(text));
}

void storeAddress(QByteArray *record, const QString &normalized)
{
    setText(record, Address, AddressWidth, normalized.toLatin1());
}

} // namespace

// The signals are connected before showRecord() fills the widgets. That does not mark the protocol
// as chosen, because activated, unlike currentIndexChanged, is not emitted when code sets the
// index.
IPCEdit::IPCEdit(const QByteArray &record, int channel, QWidget *parent)
    : Widget_DialogBase(parent), m_record(record)
{
    // The channel shown comes from the record's own channel word, not from this argument.
    Q_UNUSED(channel);
    setObjectName(QStringLiteral("IPCEdit"));
    resize(358, 355);
    m_pEditChannel = field<QLineEdit>(this, "m_pEditChannel");
    m_pEditChannel->setReadOnly(true);
    m_pEditChAlias = field<QLineEdit>(this, "m_pEditChAlias");
    // 35 characters: one byte each in Latin-1, with the last byte of the field left for the
    // terminator.
    m_pEditChAlias->setMaxLength(TextWidth - 1);
    m_pComAliasPos = field<QComboBox>(this, "m_pComAliasPos");
    // The row number is the value stored in AliasPosition, so the order of these ids is part of
    // the record format.
    for (int id : {197, 198, 199, 200, 201})
        m_pComAliasPos->addItem(languageText(id));
    m_pEditIP = field<QLineEdit>(this, "m_pEditIP");
    m_pEditNetmask = field<QLineEdit>(this, "m_pEditNetmask");
    m_pEditPort = field<QLineEdit>(this, "m_pEditPort");
    m_pEditPort->setValidator(new QIntValidator(0, 65535, m_pEditPort));
    m_pComProtocol = field<QComboBox>(this, "m_pComProtocol");
    // Pairs of text id and protocol value. The value travels as item data because row and value
    // part after 7: there is no entry for 8, so value 9 sits in row 8.
    const QList<QPair<int, int>> protocols = {{191, 0},  {1824, 1}, {1825, 2},
                                              {1826, 3}, {195, 4},  {1827, 5},
                                              {1828, 6}, {1829, 7}, {1832, 9}};
    for (const auto &[textId, value] : protocols)
        m_pComProtocol->addItem(languageText(textId), value);
    m_pEditUser = field<QLineEdit>(this, "m_pEditUser");
    m_pEditUser->setMaxLength(TextWidth - 1);
    m_pEditPwd = field<QLineEdit>(this, "m_pEditPwd");
    m_pEditPwd->setMaxLength(TextWidth - 1);
    m_pEditPwd->setEchoMode(QLineEdit::Password);
    m_pBtnOK = button(this, "m_pBtnOK", 1495);
    m_pBtnCancel = button(this, "m_pBtnCancel", 1496);

    auto *form = new QFormLayout;
    form->setVerticalSpacing(10);
    form->addRow(label(this, "m_pLabChannel", 1489), m_pEditChannel);
    // Alias and its position stay in the record but are not offered.
    auto *aliasLabel = label(this, "m_pLabChAlias", 189);
    auto *positionLabel = label(this, "m_pLabAliasPos", 190);
    // These four are children of the dialog but in no layout, so left visible they would lie over
    // its top left corner.
    for (QWidget *w : {static_cast<QWidget *>(aliasLabel), static_cast<QWidget *>(positionLabel),
                       static_cast<QWidget *>(m_pEditChAlias),
                       static_cast<QWidget *>(m_pComAliasPos)})
        w->hide();
    form->addRow(label(this, "m_pLabIP", 175), m_pEditIP);
    form->addRow(label(this, "m_pLabNetmask", 181), m_pEditNetmask);
    form->addRow(label(this, "m_pLabPort", 176), m_pEditPort);
    form->addRow(label(this, "m_pLabProtocol", 184), m_pComProtocol);
    form->addRow(label(this, "m_pLabName", 45), m_pEditUser);
    form->addRow(label(this, "m_pLabPwd", 46), m_pEditPwd);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(m_pBtnOK, m_pBtnCancel));

    connect(m_pBtnOK, &QPushButton::clicked, this, &IPCEdit::OnClickOk);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &IPCEdit::OnClickCancel);
    // Only a choice of the user replaces the stored protocol.
    connect(m_pComProtocol, &QComboBox::activated, this, [this] { m_protocolChosen = true; });
    showRecord();
}

void IPCEdit::showRecord()
{
    // Pads a short record with zeros or cuts a long one, so the fixed field offsets used below and
    // in OnClickOk lie inside it.
    if (m_record.size() != RecordSize)
        m_record.resize(RecordSize, '\0');
    // For example, a channel word of 8 has bit 3 set and is shown as channel 4.
    m_pEditChannel->setText(languageText(1487) +
                            QString::number(shownChannel(quint32(number(m_record, Channel, 4)))));
    m_pEditChAlias->setText(text(m_record, Alias, TextWidth));
    // A stored position beyond the five entries, say 7, selects no row; OnClickOk then leaves that
    // byte alone.
    const int position = int(number(m_record, AliasPosition, 1));
    m_pComAliasPos->setCurrentIndex(position < m_pComAliasPos->count() ? position : -1);
    m_pEditIP->setText(text(m_record, Address, AddressWidth));
    m_pEditNetmask->setText(paddedOctets(m_record, Netmask));
    m_pEditPort->setText(QString::number(number(m_record, Port, 4)));
    // A protocol without an entry (8, 10) shows none and stays as read.
    m_pComProtocol->setCurrentIndex(m_pComProtocol->findData(int(number(m_record, Protocol, 1))));
    m_pEditUser->setText(text(m_record, UserName, TextWidth));
    m_pEditPwd->setText(text(m_record, Password, TextWidth));
}

// Checks the edits one after another and stops at the first refusal, so the user sees one message
// at a time and nothing is emitted. The hidden alias is checked as well, since it is written back
// too.
void IPCEdit::OnClickOk()
{
    if (!dottedOrRefuse(m_pEditIP) || !dottedOrRefuse(m_pEditNetmask) ||
        !textOrRefuse(m_pEditChAlias) || !textOrRefuse(m_pEditUser) || !textOrRefuse(m_pEditPwd))
        return;
    const QString typed = m_pEditIP->text();
    const QString address = normalizeAddress(typed);
    for (const QByteArray &other : std::as_const(m_list)) {
        const QString stored = normalizeAddress(text(other, Address, AddressWidth));
        if (stored == address && typed != stored) {
            if (Model_MsgHelper *helper = Service::getMsgHelper())
                helper->showMessage(languageText(1768));
            return;
        }
    }
    // Works on a copy, so m_record stays as loaded and bytes without a widget go back as they were
    // read.
    QByteArray record = m_record;
    storeText(&record, Alias, m_pEditChAlias);
    if (m_pComAliasPos->currentIndex() >= 0)
        setNumber(&record, AliasPosition, 1, m_pComAliasPos->currentIndex());
    storeAddress(&record, address);
    storeOctets(&record, Netmask, m_pEditNetmask->text());
    // An emptied port edit reads as 0.
    setNumber(&record, Port, 4, m_pEditPort->text().toInt());
    storeText(&record, UserName, m_pEditUser);
    storeText(&record, Password, m_pEditPwd);
    // Stores the item data, not the row. Without a choice by the user the stored byte stays, which
    // keeps a value such as 8 that has no entry here.
    if (m_protocolChosen && m_pComProtocol->currentIndex() >= 0)
        setNumber(&record, Protocol, 1, m_pComProtocol->currentData().toInt());
    // The dialog is the parent of the result, so a receiver that outlives the dialog has to copy
    // the record out.
    emit doneRequest(RESULT_ACCEPTED, new IpChannelResult(record, this));
}

void IPCEdit::OnClickCancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

IPCAdd::IPCAdd(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("IPCAdd"));
    resize(364, 230);
    m_pEditIP = field<QLineEdit>(this, "m_pEditIP");
    m_pEditPort = field<QLineEdit>(this, "m_pEditPort");
    m_pEditPort->setValidator(new QIntValidator(0, 65535, m_pEditPort));
    m_pComProtocol = field<QComboBox>(this, "m_pComProtocol");
    // No item data here, unlike IPCEdit: the row number itself, 0 or 1, is the protocol value that
    // OnClickOk stores.
    m_pComProtocol->addItem(languageText(1707));
    m_pComProtocol->addItem(languageText(1708));
    m_pEditName = field<QLineEdit>(this, "m_pEditName");
    // Tighter than the 35 bytes textOrRefuse allows, so for name and password its check comes down
    // to the characters.
    m_pEditName->setMaxLength(32);
    m_pEditPwd = field<QLineEdit>(this, "m_pEditPwd");
    m_pEditPwd->setMaxLength(32);
    m_pEditPwd->setEchoMode(QLineEdit::Password);
    m_pNetmask = field<QLineEdit>(this, "m_pNetmask");
    // Written in the same three-digit form that paddedOctets gives IPCEdit for a stored netmask.
    m_pNetmask->setText(QStringLiteral("255.255.000.000"));
    m_pBtnOK = button(this, "m_pBtnOK", 1495);
    m_pBtnCancel = button(this, "m_pBtnCancel", 1496);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setVerticalSpacing(10);
    form->addRow(label(this, "m_pLabIP", 175), m_pEditIP);
    form->addRow(label(this, "m_pLabPort", 176), m_pEditPort);
    form->addRow(label(this, "m_pLabProtocol", 184), m_pComProtocol);
    form->addRow(label(this, "m_pLabName", 45), m_pEditName);
    form->addRow(label(this, "m_pLabPwd", 46), m_pEditPwd);
    form->addRow(label(this, "m_pNetmasklab", 181), m_pNetmask);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(m_pBtnOK, m_pBtnCancel));

    connect(m_pBtnOK, &QPushButton::clicked, this, &IPCAdd::OnClickOk);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &IPCAdd::OnClickCancel);
}

// Collects a new camera. An empty address or name ends the click without a message, before the
// checks that do show one; an empty password is accepted.
void IPCAdd::OnClickOk()
{
    if (m_pEditIP->text().isEmpty())
        return;
    if (!dottedOrRefuse(m_pEditIP) || !dottedOrRefuse(m_pNetmask))
        return;
    if (m_pEditName->text().isEmpty())
        return;
    if (!textOrRefuse(m_pEditName) || !textOrRefuse(m_pEditPwd))
        return;
    // Starts from zeros, so fields not set below, the channel word and the alias among them, are
    // handed back as 0.
    QByteArray record(RecordSize, '\0');
    storeAddress(&record, normalizeAddress(m_pEditIP->text()));
    storeOctets(&record, Netmask, m_pNetmask->text());
    setNumber(&record, Port, 4, m_pEditPort->text().toInt());
    // The index is -1 when no row is selected; qMax turns that into protocol 0.
    setNumber(&record, Protocol, 1, qMax(0, m_pComProtocol->currentIndex()));
    storeText(&record, UserName, m_pEditName);
    storeText(&record, Password, m_pEditPwd);
    emit doneRequest(RESULT_ACCEPTED, new IpChannelResult(record, this));
}

void IPCAdd::OnClickCancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}
