#pragma once

// Debug lines of the command library on standard error, when the
// environment variable OCELLUS_NAPI_DEBUG is set. Never given a password or
// a command text.
namespace napi {
void debugLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
}
