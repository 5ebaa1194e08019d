#include "platform/Fatal.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

namespace platform {
namespace {
std::atomic<FatalDisplayHook> gDisplayHook{nullptr};
std::atomic<int> gStopping{0};
}  // namespace

void SetFatalDisplayHook(FatalDisplayHook hook) { gDisplayHook.store(hook); }

void FatalStop(const char* message) {
    // A second fatal stop while the first is reporting (a fault inside the
    // hook, another thread) ends at once rather than recursing.
    if (gStopping.exchange(1) != 0) _exit(1);
    std::fputs(message ? message : "(null)", stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::fflush(stdout);
    if (FatalDisplayHook hook = gDisplayHook.load()) hook(message);
    _exit(1);
}

void FatalStopf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    FatalStop(text);
}

}  // namespace platform
