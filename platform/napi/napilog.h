#pragma once

// Lines of the command library on standard error. Never given a password or
// a command text.
namespace napi {
// Written when the environment variable OCELLUS_NAPI_DEBUG is set.
void debugLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Written whatever the switch, once under key (a device's address) until
// forgetWarning(key): a device refused at every login says so once.
void warningOnce(const char *key, const char *format, ...) __attribute__((format(printf, 2, 3)));
void forgetWarning(const char *key);
} // namespace napi
