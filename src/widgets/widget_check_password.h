#pragma once

#include "widgets/widget_dialogbase.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the device's login password once more before a maintenance
// action; ends with 1 only when the typed text equals it exactly.
class Widget_Check_Password : public Widget_DialogBase
{
    Q_OBJECT
public:
    // Long enough for a whole device password, the longest a device takes.
    static constexpr int MaxPasswordLength = 32;

    Widget_Check_Password(const QString &expectedPassword, QWidget *parent = nullptr);

    void setPasswordFocus();
    QLabel *messageLabel() const { return label; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QPushButton *okButton() const { return m_pBtnLogin; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void loginResponse();
    void cancelResponse();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    const QString m_expected;
    QLabel *label = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QPushButton *m_pBtnLogin = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
