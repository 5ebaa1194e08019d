#include "platform/Print.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {
std::atomic<bool> gPrintEnabled{true};
}  // namespace

void SetPrintEnabled(bool enabled) { gPrintEnabled.store(enabled); }

void Printf(const char* format, ...) {
    if (!gPrintEnabled.load()) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void HostError(const char* format, ...) {
    std::fflush(stdout);  // keeps the order of the two streams on a terminal
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

}  // namespace platform
