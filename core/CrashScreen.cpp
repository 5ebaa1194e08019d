#include "core/CrashScreen.h"

#include <cstdarg>
#include <cstdio>

#include "platform/Fatal.h"

void FatalErrorScreen(const char* message) { platform::FatalStop(message); }

void FatalErrorf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    FatalErrorScreen(text);
}
