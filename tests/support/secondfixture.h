#pragma once

// What the second family's device tests share: a fleet with devices of that
// family and family-1 logins through the facade.

#include "support/devicefixture.h"

#include <QJsonObject>

// A second-family device with the admin account and seeded recordings up
// to 2024-03-20.
QJsonObject secondFamilyDevice(const QString &name, int channels = 4,
                               const QJsonObject &extra = {});

// One family-1 login through the facade, logged out when it goes.
class SecondLogin
{
public:
    explicit SecondLogin(quint16 port, const QString &password = FleetPassword,
                         qintptr userValue = 77);
    ~SecondLogin();

    bool online(int ms = DeviceHangMs)
    {
        return receiver.waitForCode(ConnectStatusEventType, 101, ms);
    }
    DevLibHandle handle() const { return session ? session->mLoginHandle : 0; }

    EventRecorder receiver;
    QLUFactory *session = nullptr;

private:
    QByteArray m_password;
};
