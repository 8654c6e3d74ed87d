#pragma once

#include "widgets/widget_dialogbase.h"

class LuComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Keeps the client locked until a listed user logs in again; the hosting
// dialog is closing-locked, so a successful login is the only way out.
class Widget_Account_Lock : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Account_Lock(QWidget *parent = nullptr);

    void setPasswordFocus();

    LuComboBox *userNameBox() const { return m_pComboUserName; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QPushButton *loginButton() const { return m_pBtnLogin; }

public slots:
    void login();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    LuComboBox *m_pComboUserName = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QPushButton *m_pBtnLogin = nullptr;
};
