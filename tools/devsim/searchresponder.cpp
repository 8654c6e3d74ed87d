/*
 * Answers search and network-change datagrams on behalf of the emulated devices. Each datagram
 * read from the socket goes through answer(), which decodes it, asks the devices concerned and
 * returns the encoded replies, and these go back to the sender's address and port. answer() itself
 * does not touch the socket, so it can be called without one being bound. Devices that are not
 * running stay silent in every exchange.
 */
#include "searchresponder.h"

#include "dodiv/dodiv.h"
#include "dodiv/wire.h"
#include "simdevice.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstring>

using namespace dodiv;

// The list is copied but the devices are not owned, so they must outlive this object.
SearchResponder::SearchResponder(const QList<SimDevice *> &devices, QObject *parent)
    : QObject(parent), m_devices(devices), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &SearchResponder::onReadyRead);
}

bool SearchResponder::listen(const QHostAddress &address, quint16 port)
{
    // With port 0 the system picks a free port, which port() then reports.
    return m_socket->bind(address, port);
}

quint16 SearchResponder::port() const
{
    return m_socket->localPort();
}

// The match is exact, including letter case. If two running devices share a MAC, the first in the
// list wins.
SimDevice *SearchResponder::deviceByMac(std::string_view mac) const
{
    for (SimDevice *d : m_devices) {
        if (d->isRunning() && d->config().mac.toStdString() == mac)
            return d;
    }
    return nullptr;
}

void SearchResponder::onReadyRead()
{
    // The queue is read until empty, because QUdpSocket does not signal readyRead again while a
    // datagram is left unread.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(4096);
        // Answers never leave this machine.
        if (!datagram.senderAddress().isLoopback())
            continue;
        for (const std::string &frame : answer(datagram.data())) {
            m_socket->writeDatagram(frame.data(), qint64(frame.size()), datagram.senderAddress(),
                                    quint16(datagram.senderPort()));
        }
    }
}

QList<std::string> SearchResponder::answer(const QByteArray &data)
{
    QList<std::string> out;
    wire::Message m;
    if (!wire::decodeDatagram(data.constData(), size_t(data.size()), &m)) {
        qDebug("devsim: malformed datagram (%lld bytes) dropped", qlonglong(data.size()));
        return out;
    }
    switch (m.kind) {
    case wire::SearchProbe:
        // One reply per running device, so three of them make three datagrams. Each repeats the
        // probe's nonce, which ties the reply to its probe.
        for (SimDevice *d : m_devices) {
            if (!d->isRunning())
                continue;
            const QByteArray record = d->searchRecord();
            wire::Writer w(wire::SearchReply);
            w.bytes(wire::TNonce, m.bytes(wire::TNonce))
                .bytes(wire::TRecord, record.constData(), size_t(record.size()));
            out.append(w.finish());
        }
        break;
    case wire::NetChallenge:
        // Only the device with this MAC answers; for an unknown or stopped one nothing is sent.
        if (SimDevice *d = deviceByMac(m.bytes(wire::TMac))) {
            const QByteArray nonce = d->challenge();
            wire::Writer w(wire::NetChallengeReply);
            w.bytes(wire::TMac, m.bytes(wire::TMac))
                .bytes(wire::TNonce, nonce.constData(), size_t(nonce.size()));
            out.append(w.finish());
        }
        break;
    case wire::NetChange: {
        const std::string_view record = m.bytes(wire::TRecord);
        // Any other size is dropped without a reply, as the copy below reads a whole struct.
        if (record.size() != sizeof(DODivNewDevInfo))
            break;
        DODivNewDevInfo request;
        std::memcpy(&request, record.data(), sizeof request);
        // The length is bounded by the field, since a MAC that fills it has no terminating zero.
        const std::string mac(request.mac, strnlen(request.mac, sizeof request.mac));
        SimDevice *d = deviceByMac(mac);
        if (!d)
            break;
        // The device gets the record as received, with the nonce and proof beside it. Its status
        // is sent back whatever the outcome, so a known device always replies to a record of the
        // right size.
        const quint32 status =
            d->netChange(QByteArray(record.data(), qsizetype(record.size())),
                         QByteArray::fromStdString(std::string(m.bytes(wire::TNonce))),
                         QByteArray::fromStdString(std::string(m.bytes(wire::TProof))));
        wire::Writer w(wire::NetChangeReply);
        w.text(wire::TMac, mac).u32(wire::TStatus, status);
        out.append(w.finish());
        break;
    }
    default:
        qDebug("devsim: datagram of kind %u dropped", m.kind);
        break;
    }
    return out;
}
