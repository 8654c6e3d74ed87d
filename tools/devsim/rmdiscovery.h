#pragma once

// Answers the second family's discovery probes: one JSON datagram per
// device of that family, sent back to the prober's address and port.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;
class RmDevice;

class RmDiscovery : public QObject
{
    Q_OBJECT

public:
    RmDiscovery(QList<RmDevice *> devices, QObject *parent = nullptr);
    bool listen(const QHostAddress &bind, quint16 port);
    quint16 port() const;

    // The answers a datagram earns: none unless it is a discovery probe.
    static bool isProbe(const QByteArray &datagram);

private:
    void onReadyRead();

    QList<RmDevice *> m_devices;
    QUdpSocket *m_socket = nullptr;
};
