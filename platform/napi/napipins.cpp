/*
 * Checks a certificate fingerprint against the one stored for the device's "host:port" key, in a
 * store shared by the whole process.
 */
#include "napipins.h"

#include "dodiv/library.h"

namespace napi {

namespace {
std::string keyOf(const std::string &host, uint16_t port)
{
    return host + ':' + std::to_string(port);
}
} // namespace

bool pinAllows(const std::string &host, uint16_t port, const std::string &fingerprint)
{
    if (fingerprint.empty())
        return false;
    // Only Changed refuses, so an address without a pin passes.
    return dodiv::Library::instance().pins().check(keyOf(host, port), fingerprint) !=
           dodiv::PinStore::Check::Changed;
}

void forgetPin(const std::string &host, uint16_t port)
{
    dodiv::Library::instance().pins().forget(keyOf(host, port));
}

} // namespace napi
