#pragma once

#include "device/ludevice.h"

#include <QByteArray>

// A read-only view over a device's channel records (LUDevice::channelRecords,
// the list the remote configuration window hands its pages): one record of
// LUDevice::ChannelRecordSize bytes per channel, with named questions so
// that no page reads the records by offset. A field that the records do
// not reach reads as 0: no state, no capability.
class ChannelStates
{
public:
    // Bits of the capability word that the device pages ask about, beside
    // the stream bits of LUDevice::ChannelCapability.
    enum PageCapability : quint32 {
        LiveSettable = 0x8,      // the channel's display can be set
        PrivacyZones = 0x40,     // the IP channel can mask zones
        ImageSettable = 0x800,   // the channel's image can be set
    };

    ChannelStates() = default;
    explicit ChannelStates(const QByteArray *records) : m_records(records) {}

    // Whether the device sent records at all.
    bool available() const { return m_records != nullptr; }
    // Whether channel n has a whole record.
    bool hasRecord(int channel) const;

    quint8 state(int channel) const { return byteAt(channel, LUDevice::ChannelRecordStateOffset); }
    bool connected(int channel) const { return state(channel) == LUDevice::ChannelConnected; }
    bool videoLost(int channel) const
    {
        return byteAt(channel, LUDevice::ChannelRecordVideoLossOffset) != 0;
    }
    quint32 capabilities(int channel) const
    {
        return wordAt(channel, LUDevice::ChannelRecordCapabilityOffset);
    }
    bool can(int channel, quint32 bits) const { return (capabilities(channel) & bits) != 0; }
    bool hasSubStream(int channel) const { return can(channel, LUDevice::HasSubStream); }
    // What an IP channel's camera is: the protocol it speaks (5 and 0 pick
    // the two kinds of camera firmware, 2 the cameras with angle and defog
    // settings) and its type byte.
    quint32 protocol(int channel) const { return wordAt(channel, ProtocolOffset); }
    quint8 cameraType(int channel) const { return byteAt(channel, CameraTypeOffset); }

private:
    static constexpr int CameraTypeOffset = 38;
    static constexpr int ProtocolOffset = 40;

    quint8 byteAt(int channel, int offset) const;
    quint32 wordAt(int channel, int offset) const;

    const QByteArray *m_records = nullptr;
};
