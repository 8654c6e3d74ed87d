#pragma once

#include "device/deviceblocks.h"

#include <QByteArray>
#include <QString>

class QLUFactory;

// The device as one remote configuration window sees it: the session, a
// copy of the device-information block taken when the window opened, and
// the connection's user name and password (kept for the password rules;
// never logged or shown). Every read of the block goes through DevInfo.
struct RemoteDeviceInfo
{
    // The family value of one kind of IP camera (its type bits give 4).
    static constexpr quint32 CameraFamily = 0x4C550406;

    QLUFactory *session = nullptr;
    QByteArray block = QByteArray(DevInfo::Size, '\0');
    QString userName;
    QString password;

    quint8 byteAt(int offset) const { return DeviceBlocks::u8(block, offset); }
    bool bit(int offset, int bit) const { return (byteAt(offset) >> bit) & 1; }

    // Bits 40-43 of the type field, as the device gives them.
    int deviceKind() const { return DevInfo::deviceKind(block); }
    // The window's type: 6 counts as 0.
    int windowType() const
    {
        const int kind = deviceKind();
        return kind == 6 ? 0 : kind;
    }
    quint32 familyValue() const { return DevInfo::familyValue(block); }
    quint32 modelWord() const { return DevInfo::modelWord(block); }
    bool cameraFamily() const { return familyValue() == CameraFamily; }
    int channelCount() const { return byteAt(DevInfo::ChannelCount); }
    int analogChannels() const { return byteAt(DevInfo::AnalogChannels); }
    int familyCode() const { return byteAt(DevInfo::FamilyCode); }
    int hybridNibble() const { return DevInfo::hybridNibble(block); }
    bool acceptsWrites() const { return bit(DevInfo::Ability, 0); }
    bool userRights() const { return byteAt(DevInfo::NewPassword) != 0; }
    bool analysisPages() const { return bit(DevInfo::Flags416, 3); }
    // The disks' no-record-time bit.
    bool noRecordTime() const { return bit(DevInfo::Flags228, 5); }
};
