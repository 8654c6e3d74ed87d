#pragma once

#include "support/hangguard.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

// A running device emulator for one test program: started with a fleet on
// free loopback ports, driven through its control port, stopped at the end.
class DevsimFixture
{
public:
    DevsimFixture();
    ~DevsimFixture();

    // Writes the fleet file and starts the emulator; false with error(),
    // which tells what the emulator did and wrote meanwhile.
    bool start(const QJsonObject &fleet, int timeoutMs = ChildHangMs);
    void stop();
    // Ends the emulator without its "quit" (a power cut) and starts the same
    // fleet again on the ports it had bound, as a rebooted fleet comes back.
    bool killAndRestart(int timeoutMs = ChildHangMs);
    // Devices keep their key and certificate in this folder across starts
    // (--state-dir); empty: a new identity at every start.
    void setStateDir(const QString &dir) { m_stateDir = dir; }
    bool isRunning() const;
    // The emulator's process id, 0 while it is not running.
    qint64 pid() const { return m_process.processId(); }
    QString error() const { return m_error; }
    // What the emulator printed of the ports it bound.
    QJsonObject bound() const { return m_bound; }
    // Everything the emulator wrote to its debug log so far.
    QString logText() const;

    quint16 controlPort() const
    {
        return quint16(m_bound.value(QStringLiteral("control")).toInt());
    }
    quint16 searchPort() const { return quint16(m_bound.value(QStringLiteral("search")).toInt()); }
    // Bound ports of a device, 0 for an unknown name.
    quint16 port(const QString &device) const;
    quint16 webPort(const QString &device) const;
    QJsonObject deviceEntry(const QString &device) const;

    // One control command; the reply object ({"ok": false, ...} on failure).
    QJsonObject command(const QJsonObject &request, int timeoutMs = DeviceHangMs);
    bool ok(const QJsonObject &request, int timeoutMs = DeviceHangMs)
    {
        return command(request, timeoutMs).value(QStringLiteral("ok")).toBool();
    }
    // Re-reads the bound ports (after a device moved to other ports).
    bool refresh();
    // Whether a session of the device asks for its alarms: the emulator
    // sends them to those sessions only. The client asks as its login ends
    // and does not wait for the answer, so a device online is not yet one
    // whose alarms reach it.
    bool asksForAlarms(const QString &device);

    // A fleet entry with one administrator account.
    // The SHA-256 of the certificate a device shows on its port, read apart
    // from the client; empty when no TLS session came up.
    static QByteArray fingerprintAt(quint16 port);
    static QJsonObject device(const QString &name, const QString &profile, const QString &user,
                              const QString &password, const QJsonObject &extra = {});

private:
    // Gives up the claims on the ports of an emulator started again.
    void releaseClaims();
    // What the emulator is and wrote so far, for a failed start.
    QString seen(const QByteArray &printed) const;

    QTemporaryDir m_dir;
    QJsonObject m_fleet;
    QString m_stateDir;
    QProcess m_process;
    QList<quint16> m_claimedPorts;
    QTcpSocket m_control;
    QJsonObject m_bound;
    QString m_error;
};
