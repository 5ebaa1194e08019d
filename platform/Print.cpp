#include "platform/Print.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

void Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace platform
