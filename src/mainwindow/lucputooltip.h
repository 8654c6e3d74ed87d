#pragma once

#include <QFrame>

class QLabel;

// The window below the CPU meter that names the user logged in.
class LuCpuToolTip : public QFrame
{
    Q_OBJECT
public:
    explicit LuCpuToolTip(QWidget *parent = nullptr);

    // Fills the labels from the user logged in now (empty when nobody is).
    void showCurrentUser();

    QLabel *userNameLabel() const { return m_userName; }
    QLabel *userTypeLabel() const { return m_userType; }
    QLabel *lastLoginLabel() const { return m_lastLogin; }

private:
    QLabel *m_userName = nullptr;
    QLabel *m_userType = nullptr;
    QLabel *m_lastLogin = nullptr;
};
