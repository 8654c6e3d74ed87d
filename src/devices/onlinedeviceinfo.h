#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The network details of one device found by the LAN search, as the search
// dialog keeps them besides the row of the found-devices table; the network
// dialog edits a record in place and the change request is built from it.
struct OnlineDeviceInfo
{
    QString mac;
    QString version;
    QString address;
    quint16 mediaPort = 0;
    int channelCount = 0;
    QString deviceType;
    QString secondName;
    QString netmask;
    QString webPort; // decimal text
    QString gateway;
    QString userName; // typed in the network dialog
    QString password; // typed in the network dialog
    QString addressA;
    QString addressB;
    int addressMode = 0; // 2: the device lets its address be changed
    int valueA = 0;
    int valueB = 0;
    QString p2pId;

    // The whole search record, every text read within its own field: a
    // record that is not exactly one search record long, or whose address
    // is no dotted IPv4 address or whose media port is 0, gives nothing.
    static std::optional<OnlineDeviceInfo> fromRecord(const QByteArray &record);
    // Which device answered: its MAC address, else its address and port.
    // A device that answers again replaces its row.
    QString identity() const;

    bool isSecondFamily() const;
    // Whether this is the record behind a row of the found-devices table.
    bool matches(const QString &rowAddress, quint16 rowPort, int rowChannels) const;
};
