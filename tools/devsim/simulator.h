#pragma once

// The emulator process: the devices of a fleet, the search responder and
// the control port, and the commands of the control interface.

#include "fleetconfig.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>

class ControlServer;
class RmDevice;
class RmDiscovery;
class SearchResponder;
class SimDevice;

class Simulator : public QObject
{
    Q_OBJECT

public:
    explicit Simulator(const FleetConfig &fleet, QObject *parent = nullptr);

    // Starts every device and the two ports; false with the reason.
    bool start(QString *error);
    // The line printed at start: bound ports per device.
    QJsonObject boundPorts() const;
    // One command of the control interface (see README.md).
    QJsonObject command(const QJsonObject &request);
    SimDevice *device(const QString &name) const;
    RmDevice *secondDevice(const QString &name) const;
    QList<SimDevice *> devices() const { return m_devices; }

signals:
    void quitRequested();

private:
    FleetConfig m_fleet;
    QHostAddress m_bind;
    QList<SimDevice *> m_devices;
    QList<RmDevice *> m_second; // devices of the second family
    SearchResponder *m_search = nullptr;
    RmDiscovery *m_discovery = nullptr;
    ControlServer *m_control = nullptr;
};
