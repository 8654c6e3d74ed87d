/*
 * Compares a typed password with the one given at construction and reports the outcome through
 * doneRequest. The OK button and the Return keys both lead to loginResponse, which ends the dialog
 * on a match and otherwise prepares the field for another try. Cancel ends it without looking at
 * the text.
 */
#include "widget_check_password.h"

#include "core/languagetable.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Widget_Check_Password::Widget_Check_Password(const QString &expectedPassword, QWidget *parent)
    : Widget_DialogBase(parent), m_expected(expectedPassword)
{
    setObjectName(QStringLiteral("Widget_Check_Password"));
    setFixedSize(391, 186);

    label = new QLabel(QStringLiteral("TextLabel"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(40, 20, 291, 20);
    label->setAlignment(Qt::AlignCenter);
    m_pEdtPassword = new QLineEdit(this);
    m_pEdtPassword->setObjectName(QStringLiteral("m_pEdtPassword"));
    m_pEdtPassword->setGeometry(110, 70, 159, 20);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    // The field cuts off longer input, so this limit must not fall below the longest password
    // expected.
    m_pEdtPassword->setMaxLength(MaxPasswordLength);
    m_pBtnLogin = new QPushButton(QStringLiteral("OK"), this);
    m_pBtnLogin->setObjectName(QStringLiteral("m_pBtnLogin"));
    m_pBtnLogin->setGeometry(80, 120, 75, 23);
    m_pBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pBtnCancel->setGeometry(210, 120, 75, 23);
    for (QPushButton *button : {m_pBtnLogin, m_pBtnCancel})
        // Return is answered by keyPressEvent; a default button would answer it twice.
        button->setAutoDefault(false);

    connect(m_pBtnLogin, &QPushButton::clicked, this, &Widget_Check_Password::loginResponse);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Check_Password::cancelResponse);

    // These names replace the ones set above. Both buttons now share one, so a lookup by object
    // name cannot tell them apart; okButton and cancelButton can.
    m_pBtnLogin->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));
    label->setText(languageText(308));
    m_pBtnLogin->setText(languageText(1495));
    m_pBtnCancel->setText(languageText(1496));
}

void Widget_Check_Password::setPasswordFocus()
{
    m_pEdtPassword->setFocus(Qt::OtherFocusReason);
}

void Widget_Check_Password::loginResponse()
{
    if (m_pEdtPassword->text() == m_expected) {
        emit doneRequest(RESULT_ACCEPTED, nullptr);
        return;
    }
    // A mismatch emits nothing, so the dialog stays open with an empty, focused field and the
    // message changed to text 309.
    m_pEdtPassword->clear();
    m_pEdtPassword->setFocus(Qt::OtherFocusReason);
    label->setText(languageText(309));
}

void Widget_Check_Password::cancelResponse()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void Widget_Check_Password::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        loginResponse();
    // Ignoring the event passes it on to the parent widget, even after Return has been handled
    // here.
    event->ignore();
}
