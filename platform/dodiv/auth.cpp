/*
 * Builds the keyed proofs, random nonces and digests used by the login and the network change.
 * Each proof is an HMAC-SHA256 over a fixed label and length-prefixed values; the labels differ,
 * so a proof made for one purpose does not fit the other. When OpenSSL fails, the result is an
 * empty string.
 */
#include "auth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdint>

namespace dodiv::auth {

std::string randomBytes(size_t n)
{
    std::string out(n, '\0');
    if (n && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(n)) != 1)
        return {};
    return out;
}

static void appendPart(std::string &msg, std::string_view part)
{
    // Length-prefixed parts keep "ab"+"c" apart from "a"+"bc".
    const uint32_t n = uint32_t(part.size());
    // Lowest byte first: a part of 300 bytes is preceded by 2c 01 00 00.
    msg.push_back(char(n & 0xff));
    msg.push_back(char((n >> 8) & 0xff));
    msg.push_back(char((n >> 16) & 0xff));
    msg.push_back(char((n >> 24) & 0xff));
    msg.append(part);
}

static std::string hmac(std::string_view key, const std::string &msg)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLen = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()),
              reinterpret_cast<const unsigned char *>(msg.data()), msg.size(), out, &outLen))
        return {};
    // The raw 32 bytes of the digest, which may include zeros, hence the explicit length.
    return std::string(reinterpret_cast<const char *>(out), outLen);
}

std::string loginProof(std::string_view password, std::string_view serverNonce,
                       std::string_view clientNonce, std::string_view user)
{
    std::string msg = "ocellus-login-v1";
    appendPart(msg, serverNonce);
    appendPart(msg, clientNonce);
    appendPart(msg, user);
    return hmac(password, msg);
}

std::string netChangeProof(std::string_view password, std::string_view nonce,
                           std::string_view request)
{
    std::string msg = "ocellus-netchange-v1";
    appendPart(msg, nonce);
    appendPart(msg, request);
    return hmac(password, msg);
}

bool equal(std::string_view a, std::string_view b)
{
    // Different lengths return early; only the contents are compared in constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string sha256Hex(std::string_view data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr))
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        // The high half goes first, so the byte 0xa7 becomes "a7" and a digest becomes 64
        // characters.
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

} // namespace dodiv::auth
