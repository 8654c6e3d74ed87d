#pragma once

#include "devices/onlinedeviceinfo.h"
#include "device/devicerequests.h" // the library's record layouts

#include <QString>

#include <array>
#include <optional>

// The change request of a found device's network settings, built from its
// edited record without any widget. Every field goes into the request whole
// or the request is refused naming the field: a user name cut to its width
// would log in as someone else, and a port of 70000 would silently become
// 4464.
namespace NetworkChange {

enum class Field { None, Address, Gateway, Netmask, WebPort, MediaPort, UserName, Password, Mac };

inline constexpr int UserNameBytes = 10;
inline constexpr int PasswordBytes = 14;
inline constexpr int MacBytes = 36;

// Four numbers from 0 to 255 joined by dots, each with any leading zeros;
// the whole text must match.
bool isAddress(const QString &text);
// A port typed as a decimal number from 1 to 65535.
std::optional<quint16> portOf(const QString &text);
// The first four parts of the text split at dots; a part that is not a
// number from 0 to 255 gives 0, so nothing wraps into another address.
std::array<quint8, 4> octetsOf(const QString &text);

// The user name, password and ports typed into the network dialog, in the
// order the dialog reports them.
Field checkTyped(const QString &webPort, const QString &mediaPort, const QString &userName,
                 const QString &password);

struct Request
{
    Field refused = Field::None;
    DODivNewDevInfo block{};
};
// The request for the record; oldAddress is where the device was found.
Request build(const OnlineDeviceInfo &info, const QString &oldAddress);

// The toast that names a refused field.
QString refusalText(Field field);

} // namespace NetworkChange
