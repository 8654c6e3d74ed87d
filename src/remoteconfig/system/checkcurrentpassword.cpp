/*
 * Builds a small dialog with one masked entry and two buttons, and reports how it ended through
 * doneRequest. Both buttons lead to a slot that emits this signal once: OK passes on the typed
 * text unchecked, even when it is empty, and Cancel passes no object.
 */
#include "checkcurrentpassword.h"

#include "core/languagetable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CheckCurrentPassword::CheckCurrentPassword(int maxLength, QWidget *parent)
    : Widget_DialogBase(parent), m_edit(new QLineEdit(this)), m_pBtnOK(new QPushButton(this)),
      m_pBtnCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("CheckCurrentPassword"));
    resize(614, 179);
    auto *label = new QLabel(QStringLiteral("Please enter your current password"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumSize(300, 25);
    m_edit->setObjectName(QStringLiteral("lineEdit"));
    m_edit->setMinimumSize(200, 25);
    // The limit comes from the caller, and the edit cuts longer input to it, so a limit below the
    // real password length would make a correct entry fail to match.
    m_edit->setMaxLength(maxLength);
    m_edit->setEchoMode(QLineEdit::Password);
    m_pBtnOK->setObjectName(QStringLiteral("m_pBtnOK"));
    m_pBtnOK->setMinimumSize(100, 25);
    m_pBtnOK->setText(languageText(1495));
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pBtnCancel->setMinimumSize(100, 25);
    m_pBtnCancel->setText(languageText(1496));

    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    row->setContentsMargins(5, 5, 5, 5);
    row->addWidget(label);
    row->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 15, 20);
    buttons->addStretch();
    buttons->addWidget(m_pBtnOK);
    buttons->addWidget(m_pBtnCancel);
    auto *outer = new QVBoxLayout(this);
    auto *inner = new QVBoxLayout;
    inner->addLayout(row);
    inner->addLayout(buttons);
    outer->addLayout(inner);

    connect(m_pBtnOK, &QPushButton::clicked, this, &CheckCurrentPassword::OnBtnOkClicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &CheckCurrentPassword::OnBtnCancelClicked);
}

void CheckCurrentPassword::OnBtnOkClicked()
{
    // The object has no parent, so destroying the dialog does not delete it and the text can be
    // read after the dialog is gone.
    auto *entry = new QObject;
    entry->setProperty("text", m_edit->text());
    emit doneRequest(RESULT_ACCEPTED, entry);
}

void CheckCurrentPassword::OnBtnCancelClicked()
{
    // The object is null here, so a receiver must look at the result code before it reads the
    // "text" property.
    emit doneRequest(RESULT_CANCEL, nullptr);
}
