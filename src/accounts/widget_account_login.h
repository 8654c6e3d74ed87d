/*
 * Declares the login form, whose two slots serve the buttons and, for login, the submit key as
 * well. The outcome reaches the host through the base class's doneRequest(), not through a return
 * value.
 */
#pragma once

#include "widgets/widget_dialogbase.h"

class LuComboBox;
class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The login form: at start-up, and when the user switches users. A
// successful login ends the dialog with RESULT_ACCEPTED.
class Widget_Account_Login : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Account_Login(QWidget *parent = nullptr);

    void setUserNameFocus();

    // These accessors hand out the form's own child widgets. Qt deletes them with the form, so a
    // caller must neither delete them nor keep the pointers longer.
    LuComboBox *userNameBox() const { return m_CbUserName; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QCheckBox *autoLoginBox() const { return m_pCbAuto; }
    QPushButton *loginButton() const { return m_pBtnLogin; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void loginResponse();
    void cancelResponse();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *formLayoutWidget = nullptr;
    QFormLayout *formLayout = nullptr;
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    LuComboBox *m_CbUserName = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QCheckBox *m_pCbAuto = nullptr;
    QPushButton *m_pBtnLogin = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
