#pragma once
// Main-heap memory for the file layer.
// TODO(heap): stand-in until core/MemPool.h is in; then these forward to
// MallocAligned and Free, so loaded files lie in the arena.
#include <cstddef>
#include <cstdlib>

#include "core/CrashScreen.h"

inline void* DeviceMallocAligned(size_t size, size_t alignment) {
    size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    if (p == nullptr) FatalErrorf("Out of memory: %zu bytes", size);
    return p;
}

inline void DeviceFree(void* p) { std::free(p); }
