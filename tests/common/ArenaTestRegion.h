#pragma once
// DMA-visible memory for tests: the DMA walker accepts only arena addresses,
// and test code that does not go through the main heap takes its buffers from
// here, the top 4 MiB of the arena, handed out upwards and rewound by Reset.
// Nothing else uses that part of the arena in a test run.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Arena.h"
#include "platform/Fatal.h"

namespace testing_support {

class ArenaTestRegion {
public:
    static constexpr size_t kBytes = size_t(4) << 20;

    static uint8_t* Base() { return platform::ArenaBase() + platform::ArenaSize() - kBytes; }

    // Zeroed memory, aligned to the given power of two, plus an optional
    // byte offset past that alignment.
    static uint8_t* Alloc(size_t bytes, size_t align = 64, size_t skew = 0) {
        size_t at = (Used() + align - 1) & ~(align - 1);
        at += skew;
        if (at + bytes > kBytes) platform::FatalStop("ArenaTestRegion: out of room");
        Used() = at + bytes;
        std::memset(Base() + at, 0, bytes);
        return Base() + at;
    }
    static void Reset() { Used() = 0; }

private:
    static size_t& Used() {
        static size_t used = 0;
        return used;
    }
};

}  // namespace testing_support
