/*
 * Builds a small form for one device record, fills it from that record and writes the input back
 * once all checks pass. The constructor runs buildForm, then fill, and connects the buttons last.
 * Modify checks the fields from top to bottom and stops at the first bad one through refuse. The
 * caller's record stays untouched until every check has passed; then ModifyClicked hands it on,
 * and the dialog itself sends nothing to the device.
 */
#include "widget_device_modify.h"

#include "devices/onlinedeviceinfo.h"

#include "core/languagetable.h"
#include "core/userprompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using NetworkChange::Field;

// The form must exist before fill runs, because fill sets texts on the widgets that buildForm
// creates.
widget_device_modify::widget_device_modify(QWidget *parent, OnlineDeviceInfo *info)
    : Widget_DialogBase(parent), m_info(info)
{
    buildForm();
    fill();
    connect(m_btnModify, &QPushButton::clicked, this, &widget_device_modify::Modify);
    connect(m_btnCancel, &QPushButton::clicked, this, &widget_device_modify::cancel);
}

void widget_device_modify::buildForm()
{
    setObjectName(QStringLiteral("widget_device_modify"));
    resize(288, 341);
    setMinimumSize(288, 341);
    auto *verticalLayout_4 = new QVBoxLayout(this);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    auto *formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setVerticalSpacing(20);
    formLayout->setContentsMargins(0, 5, 0, 0);
    verticalLayout_4->addLayout(formLayout);

    // Creates one label and edit pair and stores both in the members passed by reference. The
    // label text is a placeholder that fill replaces.
    const auto row = [this, formLayout](QLabel *&label, const char *labelName, QLineEdit *&edit,
                                        const char *editName) {
        label = new QLabel(QStringLiteral("TextLabel"), this);
        label->setObjectName(QString::fromLatin1(labelName));
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        formLayout->addRow(label, edit);
    };
    row(m_LabelIP, "m_LabelIP", m_EditIP, "m_EditIP");
    row(m_LabelGateWay, "m_LabelGateWay", m_EditGateWay, "m_EditGateWay");
    row(m_LableNetMask, "m_LableNetMask", m_EditNetMask, "m_EditNetMask");
    row(m_LabelWebPort, "m_LabelWebPort", m_EditWebPort, "m_EditWebPort");
    row(m_LabelMediaPort, "m_LabelMediaPort", m_EditMediaPort, "m_EditMediaPort");
    row(m_LabelName, "m_LabelName", m_EditName, "m_EditName");
    row(m_LabelPwd, "m_LabelPwd", m_EditPwd, "m_EditPwd");

    auto *horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addStretch();
    m_btnModify = new QPushButton(QStringLiteral("PushButton"), this);
    m_btnModify->setObjectName(QStringLiteral("m_btnModify"));
    m_btnCancel = new QPushButton(QStringLiteral("PushButton"), this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    for (QPushButton *button : {m_btnModify, m_btnCancel}) {
        button->setMinimumSize(80, 20);
        horizontalLayout_2->addWidget(button);
    }
    verticalLayout_4->addLayout(horizontalLayout_2);
}

void widget_device_modify::fill()
{
    m_LabelIP->setText(languageText(948));
    m_LabelGateWay->setText(languageText(357));
    m_LableNetMask->setText(languageText(356));
    m_LabelWebPort->setText(languageText(354));
    m_LabelMediaPort->setText(languageText(353));
    m_LabelName->setText(languageText(950));
    m_LabelPwd->setText(languageText(951));
    m_btnModify->setText(languageText(1628));
    m_btnCancel->setText(languageText(1496));
    // Without a record the dialog still shows its texts, but the fields stay empty and Modify does
    // nothing.
    if (!m_info)
        return;
    m_EditIP->setText(m_info->address);
    m_EditGateWay->setText(m_info->gateway);
    m_EditNetMask->setText(m_info->netmask);
    m_EditWebPort->setText(m_info->webPort);
    m_EditMediaPort->setText(QString::number(m_info->mediaPort));
    // User name and password are not taken from the record: they start empty and have to be typed
    // for each change.
    m_EditName->clear();
    m_EditPwd->clear();
    m_EditPwd->setEchoMode(QLineEdit::Password);
    // Gateway and netmask are for display only, so Modify reads back what the record held. The
    // address can be edited only when addressMode is 2.
    m_EditGateWay->setEnabled(false);
    m_EditNetMask->setEnabled(false);
    m_EditIP->setEnabled(m_info->addressMode == 2);
}

// Remembers the field, moves the focus to it and tells the user why it was refused. The member is
// set before the prompt, so refusedField() is already right while the message is up.
void widget_device_modify::refuse(QWidget *field, Field which)
{
    m_refusedField = field;
    field->setFocus(Qt::OtherFocusReason);
    UserPrompt::tell(NetworkChange::refusalText(which));
}

void widget_device_modify::Modify()
{
    if (!m_info)
        return;
    // The address is read once, so the text that was checked is the text that gets stored.
    const QString address = m_EditIP->text();
    if (!NetworkChange::isAddress(address))
        return refuse(m_EditIP, Field::Address);
    if (!NetworkChange::isAddress(m_EditGateWay->text()))
        return refuse(m_EditGateWay, Field::Gateway);
    if (!NetworkChange::isAddress(m_EditNetMask->text()))
        return refuse(m_EditNetMask, Field::Netmask);
    // The four typed fields are checked in one call that reports a single field, and the switch
    // maps that answer to the matching edit.
    const Field typed = NetworkChange::checkTyped(m_EditWebPort->text(), m_EditMediaPort->text(),
                                                  m_EditName->text(), m_EditPwd->text());
    switch (typed) {
    case Field::WebPort:
        return refuse(m_EditWebPort, typed);
    case Field::MediaPort:
        return refuse(m_EditMediaPort, typed);
    case Field::UserName:
        return refuse(m_EditName, typed);
    case Field::Password:
        return refuse(m_EditPwd, typed);
    default:
        break;
    }
    // Everything has passed, so an earlier refusal is forgotten. From here on the record changes,
    // and a caller that may need the old values has to copy them before the dialog runs.
    m_refusedField = nullptr;
    m_info->address = address;
    m_info->gateway = m_EditGateWay->text();
    m_info->netmask = m_EditNetMask->text();
    // Both dereferences rely on checkTyped having accepted the port texts. The web port is kept as
    // text but rebuilt from the parsed number, while the media port is stored as a number.
    m_info->webPort = QString::number(*NetworkChange::portOf(m_EditWebPort->text()));
    m_info->mediaPort = *NetworkChange::portOf(m_EditMediaPort->text());
    m_info->userName = m_EditName->text();
    m_info->password = m_EditPwd->text();
    emit ModifyClicked(m_info);
}

// Leaves the record as it is; input that was not confirmed is simply dropped with the form.
void widget_device_modify::cancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}
