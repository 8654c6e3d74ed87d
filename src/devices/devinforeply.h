#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

// One row of the device information tree: its cells and its sub-rows.
struct DevInfoRow
{
    QStringList cells;
    QList<DevInfoRow> children;
};

// Turns the body of a device's "/action/getDeviceInfo" reply into the rows
// of one device: the device row with its identity, ports, disks and
// channels. No row for a body that is not JSON or whose root is neither an
// object nor null. A member of another type than expected gives an empty
// cell; the disk rows never outnumber the disk records sent.
std::optional<DevInfoRow> parseDevInfoReply(const QByteArray &body);

// The host text of an IPv4 address given as four octets, first octet first.
QString devInfoHost(const unsigned char octets[4]);
