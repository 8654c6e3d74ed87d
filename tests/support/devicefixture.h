#pragma once

// What the device tests share: a receiver that keeps copies of the device
// events it gets, the emulator's fleet, and logins through the facade.

#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "support/devsim/devsimfixture.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <memory>

inline const QString FleetPassword = QStringLiteral("adm1n");

// One device event as its receiver saw it.
struct SeenEvent
{
    int type = 0;
    int code = 0; // code, status, or 0
    qintptr user = 0;
    QByteArray data;
    int value = 0, total = 0, extra = 0;
    QImage image;
    unsigned frameValue = 0;
    const void *handle = nullptr;
    QObject *namedReceiver = nullptr; // the receiver an event names (1009, 1017)
};

class EventRecorder : public QObject
{
    Q_OBJECT
public:
    QList<SeenEvent> events;

    int count(int type) const;
    QList<SeenEvent> ofType(int type) const;
    // Waits until at least n events of the type came. As a QTRY, the wait
    // lasts at least a minute whatever `ms` says: only a hang reaches it.
    bool waitFor(int type, int n = 1, int ms = DeviceHangMs);
    // Waits for an event of the type with this code, as long as waitFor.
    bool waitForCode(int type, int code, int ms = DeviceHangMs);

protected:
    bool event(QEvent *event) override;
};

// Settings that point the library at the emulator with short pauses and
// time-outs only a hung device reaches, then the libraries started with
// encryption; an error text, empty when done.
QString startDeviceLibraries(quint16 searchPort);

// A fleet of two devices ("dvr", "cam") and any more, with the admin
// account, and the libraries started against it.
QString startFleet(DevsimFixture *devsim, const QJsonArray &more = {});
// A connection object (ID 1) logged in to a device of the fleet as admin;
// null when it did not come online (waited for long enough for a loaded
// machine). family: 1 for a device of the second family.
std::unique_ptr<LUDevice> loggedIn(DevsimFixture &devsim, const QString &name,
                                   const QString &password = FleetPassword,
                                   int timeoutMs = 30000, int family = 0);

// A recorder with seeded recordings up to 2024-03-20.
QJsonObject recorderWithRecordings(const QString &name);

// One login through the facade, logged out when it goes.
class FacadeLogin
{
public:
    FacadeLogin(quint16 port, const QString &user = QStringLiteral("admin"),
                const QString &password = FleetPassword, qintptr userValue = 77);
    ~FacadeLogin();

    bool online(int ms = DeviceHangMs)
    {
        return receiver.waitForCode(ConnectStatusEventType, 101, ms);
    }
    void logout();

    EventRecorder receiver;
    QLUFactory *session = nullptr;

private:
    QByteArray m_address = "127.0.0.1";
    QByteArray m_user;
    QByteArray m_password;
};
