#pragma once

#include "widgets/widget_dialogbase.h"

class LUUser;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Creates the first user, the super user, and logs him in. Ends with
// RESULT_ACCEPTED and the new user's record when that worked, with
// RESULT_ACCEPTED and no record when storing or the login failed.
class Widget_Account_AddSupper : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Account_AddSupper(QWidget *parent = nullptr);

    void setUserNameFocus();

    QLineEdit *userNameEdit() const { return m_pEdtUserName; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QLineEdit *confirmEdit() const { return m_pEdtConfirm; }
    QCheckBox *autoLoginBox() const { return m_pCkbAutoLogin; }
    QPushButton *registerButton() const { return m_pBtnRegister; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void registerResponse();
    void cancelResponse();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    LUUser *newUser = nullptr;
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_4 = nullptr;
    QLineEdit *m_pEdtUserName = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QLineEdit *m_pEdtConfirm = nullptr;
    QCheckBox *m_pCkbAutoLogin = nullptr;
    QPushButton *m_pBtnRegister = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
