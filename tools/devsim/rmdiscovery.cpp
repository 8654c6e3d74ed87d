/*
 * Answers discovery probes on one UDP socket with a compact JSON datagram from each device in its
 * list. Once listen has bound the socket, onReadyRead filters what arrives through isProbe and
 * sends the devices' discoveryAnswer texts to the sender. The devices are not owned and must stay
 * alive while this object listens.
 */
#include "rmdiscovery.h"

#include "rmdevice.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QUdpSocket>

RmDiscovery::RmDiscovery(QList<RmDevice *> devices, QObject *parent)
    : QObject(parent), m_devices(std::move(devices))
{
}

bool RmDiscovery::listen(const QHostAddress &bind, quint16 port)
{
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(bind, port))
        return false;
    connect(m_socket, &QUdpSocket::readyRead, this, &RmDiscovery::onReadyRead);
    return true;
}

quint16 RmDiscovery::port() const
{
    // Gives the port really bound, which matters when listen was asked for port 0.
    return m_socket ? m_socket->localPort() : 0;
}

bool RmDiscovery::isProbe(const QByteArray &datagram)
{
    // The probe's compact JSON ends with one "." that is not JSON.
    QByteArray text = datagram;
    if (text.endsWith('.'))
        text.chop(1);
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // Missing keys read as empty text or an empty object, so they fail the comparison without
    // checks of their own.
    return o.value(QStringLiteral("MODULE")).toString() == QLatin1String("DISCOVERY") &&
           o.value(QStringLiteral("OPERATION")).toObject().value(QStringLiteral("NAME")).toString() ==
               QLatin1String("PROBE");
}

void RmDiscovery::onReadyRead()
{
    // Reads until nothing is pending, because Qt may not signal readyRead again for datagrams left
    // unread.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        if (!isProbe(d.data())) {
            qDebug("devsim: a datagram that is no discovery probe dropped");
            continue;
        }
        for (RmDevice *device : m_devices) {
            m_socket->writeDatagram(
                QJsonDocument(device->discoveryAnswer()).toJson(QJsonDocument::Compact),
                d.senderAddress(), quint16(d.senderPort()));
        }
    }
}
