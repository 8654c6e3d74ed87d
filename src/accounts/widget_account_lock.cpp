/*
 * Shows the lock form and lets a user back in. The constructor logs the lock and fills the name
 * list from the user table; the Login button and the submit key both run login(), which logs the
 * unlock and emits doneRequest() once the password is accepted. There is no cancel path here, and
 * a failed attempt emits nothing.
 */
#include "widget_account_lock.h"

#include "accountform.h"

#include "core/languagetable.h"
#include "data/lulog.h"
#include "data/luusertable.h"
#include "widgets/lucombobox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Widget_Account_Lock::Widget_Account_Lock(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_Account_Lock"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(340, 140);

    auto *layoutWidget = new QWidget(this);
    layoutWidget->setGeometry(40, 23, 261, 82);
    auto *formLayout = new QFormLayout(layoutWidget);
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setHorizontalSpacing(20);
    formLayout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(QStringLiteral("User Name"), layoutWidget);
    m_pComboUserName = new LuComboBox(layoutWidget);
    m_pComboUserName->setMinimumSize(120, 25);
    m_pComboUserName->setMaximumHeight(25);
    formLayout->addRow(label, m_pComboUserName);
    label_2 = new QLabel(QStringLiteral("Password"), layoutWidget);
    m_pEdtPassword = new QLineEdit(layoutWidget);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    m_pEdtPassword->setMinimumSize(120, 25);
    m_pEdtPassword->setMaximumHeight(25);
    formLayout->addRow(label_2, m_pEdtPassword);

    // The button ends where the fields end, whatever width the style gives it.
    auto *buttonRow = new QWidget(this);
    // Same left edge and width as the field area above, so both end at x = 40 + 261 = 301. Change
    // the two rectangles together.
    buttonRow->setGeometry(40, 96, 261, 30);
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    m_pBtnLogin = new QPushButton(QStringLiteral("Login"), buttonRow);
    buttons->addWidget(m_pBtnLogin);
    // Return is answered by keyPressEvent; a default button would answer it twice.
    m_pBtnLogin->setAutoDefault(false);

    // Building the form is what logs the lock, so create an instance only when the client is
    // really being locked.
    logLock();
    // The first name added to the empty box becomes the current one, so the head of the list is
    // preselected.
    for (const QString &name : LUUserTable().namesByLastLogin())
        m_pComboUserName->addItem(QIcon(), name);
    // Without editing, currentText() can only be a listed name, or empty when the table has no
    // users.
    m_pComboUserName->setEditable(false);

    connect(m_pBtnLogin, &QPushButton::clicked, this, &Widget_Account_Lock::login);

    m_pBtnLogin->setObjectName(QStringLiteral("pushbutton"));
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));
    setAutoFillBackground(true);

    label->setText(languageText(814));
    label_2->setText(languageText(817));
    m_pBtnLogin->setText(languageText(818));
}

void Widget_Account_Lock::setPasswordFocus()
{
    m_pEdtPassword->setFocus();
}

void Widget_Account_Lock::login()
{
    // The three text numbers are matched by position, and the login form passes its own set, so
    // keep their order. On failure the form stays as it is, with no unlock logged.
    if (!AccountForm::tryLogin(m_pComboUserName->currentText(), m_pEdtPassword, {816, 815, 819}))
        return;
    logUnlock();
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

void Widget_Account_Lock::keyPressEvent(QKeyEvent *event)
{
    if (AccountForm::isSubmitKey(event))
        login();
    // Left unaccepted so that the parent widget gets the key too.
    event->ignore();
}
