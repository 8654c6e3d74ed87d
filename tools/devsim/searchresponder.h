#pragma once

// Answers LAN search probes for every running device of the emulator and
// carries out network changes, over one UDP port.

#include <QList>
#include <QObject>

#include <string>

class QUdpSocket;
class SimDevice;
class QHostAddress;

class SearchResponder : public QObject
{
    Q_OBJECT

public:
    SearchResponder(const QList<SimDevice *> &devices, QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    // The datagrams that answer one received datagram.
    QList<std::string> answer(const QByteArray &datagram);

private:
    void onReadyRead();
    SimDevice *deviceByMac(std::string_view mac) const;

    QList<SimDevice *> m_devices;
    QUdpSocket *m_socket;
};
