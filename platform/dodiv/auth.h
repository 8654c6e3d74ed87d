#pragma once

// Proofs of the login and of the network change, so that no password ever
// travels on the wire, with or without TLS (docs/protocol.md).

#include <string>
#include <string_view>

namespace dodiv::auth {

constexpr size_t NonceSize = 32;

std::string randomBytes(size_t n);
// HMAC-SHA256 keyed with the password over a domain label and the values.
std::string loginProof(std::string_view password, std::string_view serverNonce,
                       std::string_view clientNonce, std::string_view user);
std::string netChangeProof(std::string_view password, std::string_view nonce,
                           std::string_view request);
// Constant-time comparison.
bool equal(std::string_view a, std::string_view b);
std::string sha256Hex(std::string_view data);

} // namespace dodiv::auth
