#pragma once

#include <QList>
#include <QString>

class LUDevice;

// What one row of a device's channel list shows.
struct ChannelRow
{
    bool connected = false;
    QString text;

    bool operator==(const ChannelRow &) const = default;
};

// The rows of a device's channel list, one per channel (ChannelNum of a
// real device, the virtual channel list of a virtual one).
//
// A real recorder of a kind that reports each channel's connection is shown
// by those reports, any other device by its own login state. A virtual
// device's row borrows the state of its real channel, where only the first
// recorder kind's reports count; a row whose real device is gone is never
// connected and is labelled with its number alone.
QList<ChannelRow> channelRowsOf(const LUDevice *device);

// Whether any row of a virtual device is connected.
bool anyRowConnected(const QList<ChannelRow> &rows);
