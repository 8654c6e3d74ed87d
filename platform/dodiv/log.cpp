/*
 * Formats debug lines into a fixed buffer and hands them to a replaceable sink, dropping repeats
 * of an unchanged state per key.
 */
#include "log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace dodiv {

static void stderrSink(const char *line)
{
    std::fprintf(stderr, "dodiv: %s\n", line);
}

static std::atomic<LogSink> g_sink{stderrSink};

void setLogSink(LogSink sink)
{
    // The sink is never null, so writeLine() can call it unchecked.
    g_sink.store(sink ? sink : stderrSink);
}

__attribute__((format(printf, 1, 0))) static void writeLine(const char *format, va_list ap)
{
    char line[512];
    // Longer text is cut to 511 characters.
    std::vsnprintf(line, sizeof line, format, ap);
    g_sink.load()(line);
}

void debugLine(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    writeLine(format, ap);
    va_end(ap);
}

namespace {

std::mutex g_statesMutex;
std::map<std::string, std::string> g_states;

} // namespace

void stateLine(const char *key, const char *state, const char *format, ...)
{
    {
        std::lock_guard lock(g_statesMutex);
        // For one key, "ok", "down", "down", "ok" writes the second and fourth lines only. The
        // lock ends before the sink runs.
        const auto [it, first] = g_states.try_emplace(key, state);
        // Working from the start is nothing to tell.
        if (first ? std::string_view(state) == "ok" : it->second == state)
            return;
        it->second = state;
    }
    va_list ap;
    va_start(ap, format);
    writeLine(format, ap);
    va_end(ap);
}

void forgetState(const char *key)
{
    std::lock_guard lock(g_statesMutex);
    g_states.erase(key);
}

} // namespace dodiv
