/*
 * Builds group-pack chunks in memory, so that tests need no pack on disk. A chunk is an 8-byte
 * little-endian header of tag, count and size, followed by a leaf's data or by a container's
 * children laid end to end. Leaves are made first and then wrapped, so EntryChunk nests Word
 * leaves in two containers inside an outer one.
 */
#pragma once
// Group-pack chunks made by hand: entry chunks with their parameter (18) and
// value (19) containers, and the parameter definitions (chunk 27).
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "anim/layer/AnimPackFormat.h"
#include "platform/ByteOrder.h"

namespace test {

class ChunkBytes {
public:
    // A leaf with one 32-bit word.
    static std::vector<uint8_t> Word(uint32_t id, uint32_t word) {
        // 8 header bytes, 4 for the word and 4 of padding, which keeps the next chunk on an 8-byte
        // boundary. The size field counts only the 4 data bytes.
        std::vector<uint8_t> c(16, 0);
        Header(c.data(), AnimPackFormat::MakeTag(id, false), 1, 4);
        platform::WriteU32LE(c.data() + 8, word);
        return c;
    }
    static std::vector<uint8_t> Float(uint32_t id, float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return Word(id, w);
    }
    // A definition leaf: key, kind, name.
    static std::vector<uint8_t> Definition(int16_t key, uint32_t kind, const std::string& name) {
        // Key, gap and kind take 8 bytes, then comes the name with its ending zero. The name "abc"
        // gives 12 data bytes, 20 with the header, padded to 24.
        const uint32_t data = static_cast<uint32_t>(8 + name.size() + 1);
        std::vector<uint8_t> c((8 + data + 7) / 8 * 8, 0);
        Header(c.data(), AnimPackFormat::MakeTag(29, false), 1, data);
        platform::WriteU16LE(c.data() + 8, static_cast<uint16_t>(key));
        platform::WriteU32LE(c.data() + 12, kind);
        std::memcpy(c.data() + 16, name.c_str(), name.size() + 1);
        return c;
    }
    static std::vector<uint8_t> Container(uint32_t id, const std::vector<std::vector<uint8_t>>& children) {
        std::vector<uint8_t> c(8, 0);
        for (const auto& child : children) c.insert(c.end(), child.begin(), child.end());
        // Written last, once the children have settled the buffer's place and length. Unlike a
        // leaf's, a container's size includes its own 8 header bytes.
        Header(c.data(), AnimPackFormat::MakeTag(id, true), static_cast<uint16_t>(children.size()),
               static_cast<uint32_t>(c.size()));
        return c;
    }

private:
    static void Header(uint8_t* p, uint16_t tag, uint16_t count, uint32_t size) {
        platform::WriteU16LE(p, tag);
        platform::WriteU16LE(p + 2, count);
        platform::WriteU32LE(p + 4, size);
    }
};

// An entry chunk: parameter chunks (id, word) and value chunks (id, word).
inline std::vector<uint8_t> EntryChunk(const std::vector<std::pair<uint32_t, uint32_t>>& params,
                                       const std::vector<std::pair<uint32_t, uint32_t>>& values = {}) {
    std::vector<std::vector<uint8_t>> p, v;
    for (const auto& [id, word] : params) p.push_back(ChunkBytes::Word(id, word));
    for (const auto& [id, word] : values) v.push_back(ChunkBytes::Word(id, word));
    // Both containers are present even without values, so a reader finds an empty 19 rather than
    // none.
    return ChunkBytes::Container(0, {ChunkBytes::Container(18, p), ChunkBytes::Container(19, v)});
}

// Copies the float's bits; a plain conversion would turn 1.5 into 1.
inline uint32_t F(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

}  // namespace test
