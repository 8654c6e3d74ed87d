/*
 * Creates channel entries and copies them field by field, since a QObject cannot be copied; a new
 * field needs its own line in copyValues.
 */
#include "luvirtualchannel.h"

#include "device/ludevice.h"

LUVirtualChannel::LUVirtualChannel(QObject *parent) : QObject(parent) {}

void LUVirtualChannel::copyValues(const LUVirtualChannel &other)
{
    ID = other.ID;
    VirtualDeviceID = other.VirtualDeviceID;
    RealDeviceID = other.RealDeviceID;
    realDevice = other.realDevice;
    ChannelNo = other.ChannelNo;
    RowNo = other.RowNo;
    removeMark = other.removeMark;
    handedOver = other.handedOver;
}
