#pragma once

#include <cstdint>
#include <string>

namespace napi {

// The refusal code of a device whose certificate changed.
constexpr int PinRefusal = 109;

// Devices are self-signed: the first certificate a host and port show is
// pinned for the process, and a later, different one is refused.
bool pinAllows(const std::string &host, uint16_t port, const std::string &fingerprint);
void forgetPins();
void forgetPin(const std::string &host, uint16_t port);

} // namespace napi
