#include "log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace dodiv {

static void stderrSink(const char *line)
{
    std::fprintf(stderr, "dodiv: %s\n", line);
}

static std::atomic<LogSink> g_sink{stderrSink};

void setLogSink(LogSink sink)
{
    g_sink.store(sink ? sink : stderrSink);
}

void debugLine(const char *format, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    g_sink.load()(line);
}

} // namespace dodiv
