#pragma once

#include "napi.h"

#include <cstdint>
#include <string>

namespace napi {

// The refusal code of a device whose certificate changed.
constexpr int PinRefusal = NAPI_REFUSED_CERTIFICATE;

// Devices are self-signed: the first certificate a host and port show is
// pinned, and a later, different one is refused. The pins are the maker's
// library's, in its file when it was given one: a certificate pins the
// address whichever family speaks there, and a refused one is trusted the
// same way (DODIV_OPT_TRUST_PIN) for either.
bool pinAllows(const std::string &host, uint16_t port, const std::string &fingerprint);
void forgetPin(const std::string &host, uint16_t port);

} // namespace napi
