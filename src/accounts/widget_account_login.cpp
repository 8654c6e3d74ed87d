/*
 * Lets a user log in by picking or typing a name and giving a password. The constructor lists the
 * known users except the one now logged in, and some editions start with the password field
 * filled. The Login button and the submit key both go through loginResponse(), which remembers or
 * clears the auto-login name and logs the login only after AccountForm::tryLogin() has succeeded.
 * Both login and cancel report through doneRequest().
 */
#include "widget_account_login.h"

#include "accountform.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lulog.h"
#include "data/luuser.h"
#include "data/luusertable.h"
#include "widgets/lucombobox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The editions that pre-fill the login form's password, each its own.
constexpr int PrefillPasswordFlagA = 37;
// Each number is repeated at the end of the matching settings key, as in
// "login_prefill_password_edition41", so a changed flag needs its key looked at too.
constexpr int PrefillPasswordFlagB = 41;

Widget_Account_Login::Widget_Account_Login(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_Account_Login"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(340, 195);

    formLayoutWidget = new QWidget(this);
    formLayoutWidget->setGeometry(30, 40, 281, 99);
    formLayout = new QFormLayout(formLayoutWidget);
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setHorizontalSpacing(20);
    formLayout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(QStringLiteral("User Name:"), formLayoutWidget);
    m_CbUserName = new LuComboBox(formLayoutWidget);
    // Editing lets the user enter a name that the list leaves out, such as the current user's.
    m_CbUserName->setEditable(true);
    // A typed name is only a name to log in with, never a new list entry.
    m_CbUserName->setInsertPolicy(QComboBox::NoInsert);
    formLayout->addRow(label, m_CbUserName);
    label_2 = new QLabel(QStringLiteral("Password:"), formLayoutWidget);
    m_pEdtPassword = new QLineEdit(formLayoutWidget);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    formLayout->addRow(label_2, m_pEdtPassword);
    m_pCbAuto = new QCheckBox(QStringLiteral("Enable Auto-login"), formLayoutWidget);
    formLayout->addRow(nullptr, m_pCbAuto);

    // The buttons end where the fields end; the style sheet decides their
    // width, so a row lays them out rather than fixed places.
    auto *buttonRow = new QWidget(this);
    // The rectangles are fixed and belong together: the fields end at y = 40 + 99 = 139, the
    // buttons start at 148 and end at 178, inside the form's height of 195. A further form row
    // needs all of them moved.
    buttonRow->setGeometry(30, 148, 281, 30);
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch();
    m_pBtnLogin = new QPushButton(QStringLiteral("Login"), buttonRow);
    m_pBtnCancel = new QPushButton(QStringLiteral("Cancel"), buttonRow);
    buttons->addWidget(m_pBtnLogin);
    buttons->addWidget(m_pBtnCancel);
    // Return is answered by keyPressEvent; a default button would answer it twice.
    m_pBtnLogin->setAutoDefault(false);
    m_pBtnCancel->setAutoDefault(false);

    // At start-up there may be no current user, and then every name is listed. When switching, the
    // current one is skipped: with A, B and C known and B logged in, the box offers A and C, with
    // A preselected.
    const LUUser *current = Service::getCurUser();
    for (const QString &name : LUUserTable().namesByLastLogin())
        if (!current || name != current->Name)
            m_CbUserName->addItem(QIcon(), name);

    connect(m_pBtnLogin, &QPushButton::clicked, this, &Widget_Account_Login::loginResponse);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Account_Login::cancelResponse);

    m_pBtnLogin->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));
    setAutoFillBackground(true);

    label->setText(languageText(820));
    label_2->setText(languageText(821));
    m_pCbAuto->setText(languageText(826));
    m_pBtnLogin->setText(languageText(824));
    m_pBtnCancel->setText(languageText(1496));

    // The edition's default super-user password, from "default.ini".
    const Settings *settings = Service::getSettings();
    // With neither flag set the field stays empty. The two tests are independent, so if both flags
    // were set the second value would replace the first.
    if (settings->editionFlag(PrefillPasswordFlagA))
        m_pEdtPassword->setText(
            Settings::distValue(
                QStringLiteral("function-customize/login_prefill_password_edition37"))
                .toString());
    if (settings->editionFlag(PrefillPasswordFlagB))
        m_pEdtPassword->setText(
            Settings::distValue(
                QStringLiteral("function-customize/login_prefill_password_edition41"))
                .toString());
}

void Widget_Account_Login::setUserNameFocus()
{
    m_CbUserName->setFocus();
}

void Widget_Account_Login::loginResponse()
{
    const QString name = m_CbUserName->currentText();
    // A failed attempt returns here, leaving the auto-login setting, the log and the dialog
    // untouched.
    if (!AccountForm::tryLogin(name, m_pEdtPassword, {823, 822, 825}))
        return;
    // Unticking the box and logging in is how a remembered name gets cleared, since an empty one
    // is stored over it.
    Service::getSettings()->autoLoginUserName.setValue(m_pCbAuto->isChecked() ? name : QString());
    logLogin();
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

void Widget_Account_Login::cancelResponse()
{
    // Cancelling writes no setting and no log entry, so an earlier auto-login choice survives it.
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void Widget_Account_Login::keyPressEvent(QKeyEvent *event)
{
    if (AccountForm::isSubmitKey(event))
        loginResponse();
    // Left unaccepted so that the parent widget gets the key too, even after a submit.
    event->ignore();
}
