#include "app/Log.h"

#include <cstdarg>
#include <cstdio>

#include "app/CommandLine.h"
#include "platform/Print.h"

int gLogLevel = kLogInfo;

void LogPrintf(int level, const char* format, ...) {
    if (level > gLogLevel) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The game's own log is not the platform's diagnostic print: a quiet run
    // silences the latter but keeps the lines of level quiet.
    std::fputs(text, stdout);
    std::fflush(stdout);
}
