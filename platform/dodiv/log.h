#pragma once

// Debug lines of the library. Never pass a password or a login block.

namespace dodiv {

// The client's menu entry that trusts a changed device certificate, as the
// lines about a refused certificate name it (the libraries of both device
// families write them).
inline constexpr const char *TrustActionName = "Trust the new certificate...";

using LogSink = void (*)(const char *line);
// nullptr restores the default (standard error).
void setLogSink(LogSink sink);
void debugLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A line about the state of something (a device's connection, its streams)
// that is retried: written when the state named differs from the one last
// written under the key, so a device that keeps failing says so once, and
// once more when it works again. The state "ok" as a key's first says
// nothing.
void stateLine(const char *key, const char *state, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Forgets the state of a key: its next line is written whatever it says.
void forgetState(const char *key);

} // namespace dodiv
