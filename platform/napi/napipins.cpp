#include "napipins.h"

#include <map>
#include <mutex>

namespace napi {

namespace {
std::mutex g_mutex;
std::map<std::string, std::string> g_pins;
} // namespace

bool pinAllows(const std::string &host, uint16_t port, const std::string &fingerprint)
{
    if (fingerprint.empty())
        return false;
    const std::string key = host + ':' + std::to_string(port);
    std::lock_guard lock(g_mutex);
    auto [it, inserted] = g_pins.emplace(key, fingerprint);
    return inserted || it->second == fingerprint;
}

void forgetPin(const std::string &host, uint16_t port)
{
    std::lock_guard lock(g_mutex);
    g_pins.erase(host + ':' + std::to_string(port));
}

void forgetPins()
{
    std::lock_guard lock(g_mutex);
    g_pins.clear();
}

} // namespace napi
