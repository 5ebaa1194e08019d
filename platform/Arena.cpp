#include "platform/Arena.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>

#include "platform/Fatal.h"

namespace platform {
namespace {

uint8_t* gBase = nullptr;
size_t gSize = 0;

void Reserve() {
    size_t bytes = kArenaDefaultBytes;
    const char* setting = std::getenv("FOOTBALL_ARENA_MB");
    if (setting != nullptr && *setting != '\0') {
        size_t mb = ParseArenaMegabytes(setting);
        if (mb == 0) {
            // Before main: no option parsing, no heap yet; the standard error
            // stream needs neither.
            std::fprintf(stderr, "football: FOOTBALL_ARENA_MB=%s: wants a whole number of MiB from %zu to %zu\n",
                         setting, kArenaMinBytes >> 20, kArenaMaxBytes >> 20);
            std::_Exit(64);
        }
        bytes = mb << 20;
    }
    // Pages are committed as they are touched, so a large arena costs
    // nothing until the heap hands its memory out.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) FatalStopf("Arena: cannot reserve %zu bytes (errno %d)", bytes, errno);
    gBase = static_cast<uint8_t*>(p);
    gSize = bytes;
}

}  // namespace

size_t ParseArenaMegabytes(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    size_t v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        v = v * 10 + size_t(*p - '0');
        if (v > (kArenaMaxBytes >> 20)) return 0;
    }
    return v < (kArenaMinBytes >> 20) ? 0 : v;
}

uint8_t* ArenaBase() {
    // Runs during static initialisation, before any thread exists.
    if (gBase == nullptr) Reserve();
    return gBase;
}

size_t ArenaSize() {
    ArenaBase();
    return gSize;
}

bool InArena(const void* p, size_t bytes) {
    const uint8_t* base = ArenaBase();
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (b < base) return false;
    size_t off = static_cast<size_t>(b - base);
    return off < gSize && bytes <= gSize - off;
}

uint32_t ArenaOffset(const void* p) {
    if (p == nullptr) return 0;
    if (!InArena(p)) FatalStopf("ArenaOffset: address %p lies outside the arena", p);
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - gBase);
}

void* ArenaPtr(uint32_t offset) {
    if (offset == 0) return nullptr;
    uint8_t* base = ArenaBase();
    if (offset >= gSize) FatalStopf("ArenaPtr: offset 0x%08X lies beyond the arena", offset);
    return base + offset;
}

}  // namespace platform
