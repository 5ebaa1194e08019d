#pragma once
// Prebuilt chains of the mesh renderers, the grass and the vertex-animated
// meshes: cnt tags whose VIF words run on into their data, ref, call and
// ret tags, written into a growing buffer and copied into an aligned arena
// block once whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"

class ChainWriter {
public:
    void Open() {
        Close();
        m_tag = m_out.size();
        m_out.resize(m_tag + 16, 0);
        platform::WriteU32LE(m_out.data() + m_tag, kDmaTagCnt);
        m_words = 0;
        m_open = true;
    }
    void Word(uint32_t w) {
        if (m_words < 2) platform::WriteU32LE(m_out.data() + m_tag + 8 + 4 * m_words, w);
        else Append(&w, 4);
        ++m_words;
    }
    void Data(const uint8_t* bytes, size_t n) {
        while (m_words < 2) Word(0u);
        Append(bytes, n);
    }
    void Close() {
        if (!m_open) return;
        while ((m_out.size() - m_tag) % 16 != 0) Word(0u);
        platform::WriteU32LE(m_out.data() + m_tag, kDmaTagCnt | uint32_t((m_out.size() - m_tag - 16) / 16));
        m_open = false;
    }
    void Tag(uint32_t id, uint32_t address, uint32_t vif0 = 0u, uint32_t vif1 = 0u) {
        Close();
        const size_t at = m_out.size();
        m_out.resize(at + 16);
        platform::WriteU32LE(m_out.data() + at, id);
        platform::WriteU32LE(m_out.data() + at + 4, address);
        platform::WriteU32LE(m_out.data() + at + 8, vif0);
        platform::WriteU32LE(m_out.data() + at + 12, vif1);
    }
    const std::vector<uint8_t>& Bytes() {
        Close();
        return m_out;
    }

private:
    void Append(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_out.insert(m_out.end(), b, b + n);
    }
    std::vector<uint8_t> m_out;
    size_t m_tag = 0;
    int m_words = 0;
    bool m_open = false;
};

// The chain in a 64-byte aligned arena block of its length rounded up to 64
// bytes (zero padded), which DMA reads from; *bytes gets that length.
inline uint8_t* StoreChainAligned(const std::vector<uint8_t>& chain, uint32_t* bytes) {
    const uint32_t n = static_cast<uint32_t>((chain.size() + 63) & ~size_t(63));
    auto* block = static_cast<uint8_t*>(MallocAligned(64, n));
    std::memset(block, 0, n);
    if (!chain.empty()) std::memcpy(block, chain.data(), chain.size());
    if (bytes != nullptr) *bytes = n;
    return block;
}
