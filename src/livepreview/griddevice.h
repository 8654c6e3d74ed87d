#pragma once

#include <QByteArray>

class LUDevice;
class LUGroupChannel;

// What the grid, its control bar and its PTZ commands read of a device
// beyond the connection object's columns.
namespace griddevice {

inline constexpr int InfoBlockSize = 1232;

// The device logged in through the P2P relay.
bool relayMode(const LUDevice *device);
// The device still uses the factory-default password and must change it
// before its channels open.
bool needsPasswordChange(const LUDevice *device);
// Reads the 1232-byte information block through the device's session;
// false (block untouched) when the device has none or the read fails.
bool readInfoBlock(const LUDevice *device, QByteArray &block);
// Byte of a block read by readInfoBlock, 0 outside it.
quint8 infoByte(const QByteArray &block, int offset);
// The device shown by a channel node: its real device.
LUDevice *deviceOf(const LUGroupChannel *channel);
// Stream type a channel opens with: 2 for device kinds 3 and 4, else 1.
int openingStreamType(const LUGroupChannel *channel);

} // namespace griddevice
