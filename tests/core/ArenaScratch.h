#pragma once
// Main-heap memory for tests and benchmarks of formats whose loaded words
// hold arena offsets (the main heap lies in the arena), given back when the
// scratch goes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MemPool.h"

class ArenaScratch {
public:
    explicit ArenaScratch(size_t size)
        : m_data(static_cast<uint8_t*>(MallocAligned(64, static_cast<unsigned>(size == 0 ? 1 : size)))), m_size(size) {}
    explicit ArenaScratch(const std::vector<uint8_t>& bytes) : ArenaScratch(bytes.size()) {
        if (!bytes.empty()) std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~ArenaScratch() { Free(m_data); }
    ArenaScratch(const ArenaScratch&) = delete;
    ArenaScratch& operator=(const ArenaScratch&) = delete;

    uint8_t* data() const { return m_data; }
    uint32_t size() const { return static_cast<uint32_t>(m_size); }

private:
    uint8_t* m_data;
    size_t m_size;
};
