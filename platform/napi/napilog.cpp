#include "napilog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace napi {

void debugLine(const char *format, ...)
{
    static const bool on = std::getenv("OCELLUS_NAPI_DEBUG") != nullptr;
    if (!on)
        return;
    va_list args;
    va_start(args, format);
    std::fputs("napi: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace napi
