#pragma once
// Zeroed main-heap blocks for tests whose data the DMA walker reads (it takes
// arena addresses only, and the main heap lies in the arena); all are given
// back when the owner goes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MemPool.h"

namespace test {

class TestHeapBlocks {
public:
    TestHeapBlocks() = default;
    TestHeapBlocks(const TestHeapBlocks&) = delete;
    TestHeapBlocks& operator=(const TestHeapBlocks&) = delete;
    ~TestHeapBlocks() {
        for (void* p : m_blocks) Free(p);
    }

    // `bytes` aligned to the given power of two, plus `skew` bytes past it.
    uint8_t* Alloc(size_t bytes, size_t align = 64, size_t skew = 0) {
        void* p = MallocAligned(static_cast<unsigned>(align), static_cast<unsigned>(bytes + skew));
        std::memset(p, 0, bytes + skew);
        m_blocks.push_back(p);
        return static_cast<uint8_t*>(p) + skew;
    }

private:
    std::vector<void*> m_blocks;
};

}  // namespace test
