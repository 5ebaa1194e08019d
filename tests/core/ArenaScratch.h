#pragma once
// Arena memory for tests and benchmarks of formats whose loaded words hold
// arena offsets. Main-heap memory is used as soon as operator new hands out
// arena blocks; until then the buffers are carved from the arena's top
// 64 MiB, which nothing else touches, and are never given back.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Arena.h"
#include "platform/Fatal.h"

class ArenaScratch {
public:
    explicit ArenaScratch(size_t size) : m_size(size) {
        void* p = ::operator new(size == 0 ? 1 : size);
        if (platform::InArena(p, size == 0 ? 1 : size)) {
            m_data = static_cast<uint8_t*>(p);
            m_fromHeap = true;
        } else {
            ::operator delete(p);
            m_data = Carve(size);
        }
    }
    explicit ArenaScratch(const std::vector<uint8_t>& bytes) : ArenaScratch(bytes.size()) {
        if (!bytes.empty()) std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~ArenaScratch() {
        if (m_fromHeap) ::operator delete(m_data);
    }
    ArenaScratch(const ArenaScratch&) = delete;
    ArenaScratch& operator=(const ArenaScratch&) = delete;

    uint8_t* data() const { return m_data; }
    uint32_t size() const { return static_cast<uint32_t>(m_size); }

    // Whether operator new already gives arena memory (the main heap is in).
    static bool HeapInArena() {
        void* p = ::operator new(16);
        bool in = platform::InArena(p, 16);
        ::operator delete(p);
        return in;
    }

private:
    static uint8_t* Carve(size_t size) {
        constexpr size_t kRegion = size_t(64) << 20;
        static size_t used = 0;
        size_t rounded = (size + 63) & ~size_t(63);
        if (rounded > kRegion - used) platform::FatalStop("ArenaScratch: test region exhausted");
        uint8_t* p = platform::ArenaBase() + platform::ArenaSize() - kRegion + used;
        used += rounded;
        return p;
    }

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_fromHeap = false;
};
