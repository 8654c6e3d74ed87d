#pragma once

// Debug lines of the library. Never pass a password or a login block.

namespace dodiv {

using LogSink = void (*)(const char *line);
// nullptr restores the default (standard error).
void setLogSink(LogSink sink);
void debugLine(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace dodiv
