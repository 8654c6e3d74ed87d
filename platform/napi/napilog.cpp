/*
 * Formats lines for standard error, some switched on by the environment and some written once per
 * key; the set of keys already used is shared by all threads under g_warnedMutex.
 */
#include "napilog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace napi {

namespace {

std::mutex g_warnedMutex;
std::set<std::string> g_warned;

__attribute__((format(printf, 1, 0))) void writeLine(const char *format, va_list args)
{
    // One write per line, so lines of several threads do not interleave.
    char line[512];
    // A longer text is cut to 511 characters.
    std::vsnprintf(line, sizeof line, format, args);
    std::fprintf(stderr, "napi: %s\n", line);
}

} // namespace

void debugLine(const char *format, ...)
{
    // Read once, at the first call; a later change of the environment has no effect.
    static const bool on = std::getenv("OCELLUS_NAPI_DEBUG") != nullptr;
    if (!on)
        return;
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

void warningOnce(const char *key, const char *format, ...)
{
    {
        std::lock_guard lock(g_warnedMutex);
        if (!g_warned.insert(key).second)
            return;
    }
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

void forgetWarning(const char *key)
{
    std::lock_guard lock(g_warnedMutex);
    g_warned.erase(key);
}

} // namespace napi
