/*
 * Builds the form that creates the first account and checks its input before anything is stored.
 * The Register button and the submit key both lead to registerResponse(), which tests the fields
 * from top to bottom, fills the form's own user record, gives a copy of it to the users model and
 * logs in with the values just typed. Registering and cancelling end in doneRequest(); a refused
 * field returns without emitting it, so the user can try again.
 */
#include "widget_account_addsupper.h"

#include "accountform.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lulog.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString notice(const QString &text)
{
    // The text is escaped because the label renders HTML: a translation holding "A & B" goes in as
    // "A &amp; B" and shows as written instead of being read as markup.
    return QStringLiteral("<html><head/><body><p><span style=\" font-size:10pt; "
                          "color:#467735;\">%1</span></p></body></html>")
        .arg(text.toHtmlEscaped());
}
} // namespace

// newUser is a child of this widget and dies with it, so a receiver of doneRequest() may use the
// record only while the form exists.
Widget_Account_AddSupper::Widget_Account_AddSupper(QWidget *parent)
    : Widget_DialogBase(parent), newUser(new LUUser(this))
{
    setObjectName(QStringLiteral("Widget_Account_AddSupper"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(340, 205);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(9);
    verticalLayout->setContentsMargins(20, 15, 20, 20);
    label =
        new QLabel(notice(QStringLiteral("Please create a super user before proceeding.")), this);
    verticalLayout->addWidget(label);

    auto *formLayout = new QFormLayout;
    label_2 = new QLabel(QStringLiteral("Super User:"), this);
    m_pEdtUserName = new QLineEdit(this);
    formLayout->addRow(label_2, m_pEdtUserName);
    label_3 = new QLabel(QStringLiteral("Password:"), this);
    m_pEdtPassword = new QLineEdit(this);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    formLayout->addRow(label_3, m_pEdtPassword);
    label_4 = new QLabel(QStringLiteral("Confirm:"), this);
    m_pEdtConfirm = new QLineEdit(this);
    m_pEdtConfirm->setEchoMode(QLineEdit::Password);
    formLayout->addRow(label_4, m_pEdtConfirm);
    m_pCkbAutoLogin = new QCheckBox(QStringLiteral("Enable Auto-login"), this);
    // The null label leaves the left column empty, so the box lines up with the edit fields.
    formLayout->addRow(nullptr, m_pCkbAutoLogin);
    verticalLayout->addLayout(formLayout);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->addSpacerItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnRegister = new QPushButton(QStringLiteral("Register"), this);
    m_pBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Return is answered by keyPressEvent; a default button would answer it twice.
    m_pBtnRegister->setAutoDefault(false);
    m_pBtnCancel->setAutoDefault(false);
    horizontalLayout->addWidget(m_pBtnRegister);
    horizontalLayout->addWidget(m_pBtnCancel);
    verticalLayout->addLayout(horizontalLayout);

    m_pBtnRegister->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    // These object names are shared by several widgets, so they can serve as a common style
    // selector but cannot tell one field or button from another in a lookup by name.
    for (QLineEdit *edit : {m_pEdtUserName, m_pEdtPassword, m_pEdtConfirm})
        edit->setObjectName(QStringLiteral("lineedit"));
    setAutoFillBackground(true);

    connect(m_pBtnRegister, &QPushButton::clicked, this,
            &Widget_Account_AddSupper::registerResponse);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Account_AddSupper::cancelResponse);

    // The English texts given at construction are replaced here, so a change to what the user
    // reads belongs in the language table.
    label->setText(notice(languageText(805)));
    label_2->setText(languageText(806));
    label_3->setText(languageText(808));
    label_4->setText(languageText(1633));
    m_pCkbAutoLogin->setText(languageText(812));
    m_pBtnRegister->setText(languageText(807));
    m_pBtnCancel->setText(languageText(1496));
}

void Widget_Account_AddSupper::setUserNameFocus()
{
    m_pEdtUserName->setFocus();
}

void Widget_Account_AddSupper::registerResponse()
{
    const QString name = m_pEdtUserName->text();
    const QString password = m_pEdtPassword->text();
    // The first failed check ends the attempt, and nothing is written until all four have passed.
    // An empty name reuses text 805, the same one the notice at the top shows.
    if (name.isEmpty()) {
        AccountForm::refuse(m_pEdtUserName, languageText(805));
        return;
    }
    if (password.isEmpty()) {
        AccountForm::refuse(m_pEdtPassword, languageText(811));
        return;
    }
    // The length counts UTF-16 units: "abcde" gives 5 and is refused, "abcdef" gives 6 and passes.
    // An empty password was caught above, so it gets its own message.
    if (password.size() < 6) {
        AccountForm::refuse(m_pEdtPassword, languageText(809));
        return;
    }
    if (m_pEdtConfirm->text() != password) {
        AccountForm::refuse(m_pEdtConfirm, languageText(810));
        return;
    }
    // An unticked box stores an empty name, which replaces a name remembered earlier.
    Service::getSettings()->autoLoginUserName.setValue(m_pCkbAutoLogin->isChecked() ? name
                                                                                    : QString());
    newUser->Name = name;
    newUser->setPassword(password);
    newUser->Type = LUUser::SuperUser;

    // The model gets a separate object without a parent, while newUser stays with the form and is
    // the one handed to the receiver.
    auto *stored = new LUUser;
    stored->assign(*newUser);
    LUUsersModel *users = Service::getUsersModel();
    // Zero from addUser() means success. The login runs only after that, because && stops at the
    // first failure, and it takes the plain password as typed.
    if (users->addUser(stored) == 0 && users->login(name, password)) {
        logLogin();
        emit doneRequest(RESULT_ACCEPTED, newUser);
        return;
    }
    emit doneRequest(RESULT_ACCEPTED, nullptr);
}

void Widget_Account_AddSupper::cancelResponse()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void Widget_Account_AddSupper::keyPressEvent(QKeyEvent *event)
{
    if (AccountForm::isSubmitKey(event))
        registerResponse();
    // Ignoring the event lets Qt offer the key to the parent widget as well, even when it has just
    // submitted the form.
    event->ignore();
}
