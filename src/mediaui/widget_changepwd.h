#pragma once

#include "widgets/widget_dialogbase.h"

#include <QByteArray>
#include <QVector>

class LUDevice;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a new password of a device that still uses the factory-default
// one and writes it into the device's first user account (parameter 505).
// Ends with (1, a changed copy of the device) on success, which the caller
// then owns; (1, null) when the accounts could not be read or written;
// (-1, null) on cancel.
class Widget_ChangePwd : public Widget_DialogBase
{
    Q_OBJECT
public:
    // Password states of the device copy.
    enum PasswordState { MustChange = 1, Changing = 2, Changed = 3, ChangeFailed = 4 };
    static constexpr int UserRecordSize = 272;
    static constexpr int UsersHeadSize = 48;

    explicit Widget_ChangePwd(LUDevice *device, QWidget *parent = nullptr);
    ~Widget_ChangePwd() override;

    void setNewPasswordFocus();
    QLineEdit *newPasswordEdit() const { return m_newPassword; }
    QLineEdit *confirmPasswordEdit() const { return m_confirmPassword; }
    int passwordState() const { return m_state; }
    // The six-digit password devices leave the factory with; empty when the
    // installation has none configured.
    static QString factoryPassword();

public slots:
    void OnModifyPwd();
    void OnCancel();

private:
    bool validate();
    bool queryUsers();
    bool writeUsers();
    static void headElement(const void *data, void *user);
    static void userElement(const void *data, void *user);

    QVector<QByteArray> m_users;
    QByteArray m_head;
    QLabel *m_info;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirmPassword;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    LUDevice *m_copy = nullptr;
    // The device logs in with the 32-byte password fields (information
    // byte 228 bit 3): the new password goes there too.
    bool m_longPasswords = false;
    bool m_handedOver = false;
    int m_state = MustChange;
};
