/*
 * Walks, checks and writes mesh blocks and the PRIM container around them. Reading goes from
 * NextBlock or FindDataBlock to a payload, through Validate, and then to FirstBatchStreams, whose
 * count BatchBytes, BatchBox and BatchSphere need to step over a batch. Those three follow the
 * lengths in the data without checking them, so Validate must have accepted the block first.
 * Writing runs the other way, from MeshBlockWriter to AppendPrimBlock.
 */
#include "render/MeshData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"

namespace mesh {

using platform::ReadS16LE;
using platform::ReadU32LE;
using platform::WriteU32LE;

uint32_t ElementBytes(uint8_t command) {
    // Both bits together mark an UNPACK. The low nibble is (components - 1) x 4 plus a width code,
    // so 0x69 gives index 9: three 16-bit values, 6 bytes. Bit 4, the mask flag, is ignored.
    if ((command & 0x60) != 0x60) return 0;
    static const uint8_t kSizes[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};
    return kSizes[command & 0xF];
}

uint32_t PacketBytes(const char* block) { return ReadU32LE(block + 28); }

int FirstBatchStreams(const char* block, uint8_t* commands) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(block) + kHeaderBytes;
    const uint32_t area = PacketBytes(block);
    int n = 0;
    uint8_t first = 0;
    for (uint32_t at = 0; at < area && n < int(kMaxStreams); ++n) {
        const uint32_t code = ReadU32LE(p + at);
        // Nothing marks a batch's end but the first command coming round again, so one batch
        // cannot hold two streams of that command.
        if (n > 0 && CodeCommand(code) == first) break;
        if (n == 0) first = CodeCommand(code);
        if (commands != nullptr) commands[n] = CodeCommand(code);
        at += CodeStride(code);
    }
    return n;
}

uint32_t BatchBytes(const uint8_t* batch, int streams) {
    uint32_t bytes = 0;
    for (int s = 0; s < streams; ++s) bytes += CodeStride(ReadU32LE(batch + bytes));
    return bytes;
}

Box BatchBox(const uint8_t* batch, int streams) {
    Box box;
    const uint8_t* code = batch;
    for (int s = 0; s < streams; ++s, code += CodeStride(ReadU32LE(code))) {
        const uint32_t word = ReadU32LE(code);
        if (CodeCommand(word) != kPositions) continue;
        for (uint32_t i = 0; i < CodeNum(word); ++i)
            for (int c = 0; c < 3; ++c) {
                const float v = ReadS16LE(code + 4 + 6 * i + 2 * c);
                // The first vertex seeds the box; starting from the zeros would always pull the
                // origin in.
                if (i == 0 || v < box.min[c]) box.min[c] = v;
                if (i == 0 || v > box.max[c]) box.max[c] = v;
            }
        break;
    }
    return box;
}

void BatchSphere(const uint8_t* batch, int streams, float out[4]) {
    const Box box = BatchBox(batch, streams);
    float d2 = 0.0f;
    for (int c = 0; c < 3; ++c) {
        out[c] = (box.min[c] + box.max[c]) * 0.5f;
        const float d = box.max[c] - box.min[c];
        d2 += d * d;
    }
    // Half the box's diagonal plus a margin: sides 6, 8 and 0 give 10 / 2 + 2 = 7.
    out[3] = std::sqrt(d2) * 0.5f + 2.0f;
    if (out[3] >= 10000.0f) {
        uint32_t bits;
        std::memcpy(&bits, &out[3], 4);
        bits |= 1;
        std::memcpy(&out[3], &bits, 4);
    }
}

bool Validate(const char* block, uint32_t payloadBytes, uint32_t bufferQuadwords, std::string* error) {
    auto fail = [&](const std::string& why) {
        *error = why;
        return false;
    };
    if (payloadBytes < kHeaderBytes) return fail("mesh block of " + std::to_string(payloadBytes) + " bytes has no header");
    if (std::memchr(block, 0, kTextureNameBytes) == nullptr) return fail("texture name is not terminated");
    const uint32_t area = PacketBytes(block);
    if (area > payloadBytes - kHeaderBytes)
        return fail("packet bytes " + std::to_string(area) + " run past the block's " + std::to_string(payloadBytes));
    if (area == 0) return fail("mesh has no batches");
    const uint8_t* p = reinterpret_cast<const uint8_t*>(block) + kHeaderBytes;
    uint8_t formats[kMaxStreams] = {};
    int streams = 0;
    uint32_t at = 0;
    int batch = 0;
    while (at < area) {
        uint8_t num = 0;
        for (int s = 0;; ++s) {
            // The first batch has no known stream count yet and ends where its first command
            // repeats or the area stops; later ones must supply exactly the same streams.
            if (batch > 0 && s == streams) break;
            if (at >= area) {
                if (batch == 0) break;
                return fail("batch " + std::to_string(batch) + " ends after " + std::to_string(s) + " of " +
                            std::to_string(streams) + " streams");
            }
            if (area - at < 4) return fail("code at packet byte " + std::to_string(at) + " is cut off");
            const uint32_t code = ReadU32LE(p + at);
            const uint8_t command = CodeCommand(code);
            if (batch == 0 && s > 0 && command == formats[0]) break;
            if (ElementBytes(command) == 0) {
                char text[64];
                std::snprintf(text, sizeof text, "code 0x%08X at packet byte %u is no unpack", code, at);
                return fail(text);
            }
            // The hardware reads NUM 0 as 256 elements, while CodeStride counts none.
            if (CodeNum(code) == 0) return fail("batch " + std::to_string(batch) + " has no vertices");
            if (s == 0) num = CodeNum(code);
            else if (CodeNum(code) != num) return fail("batch " + std::to_string(batch) + " mixes vertex counts");
            if (batch == 0) {
                if (s == int(kMaxStreams)) return fail("first batch has more than 15 streams");
                formats[s] = command;
                streams = s + 1;
            } else if (command != formats[s]) {
                return fail("batch " + std::to_string(batch) + " has other streams than the first");
            }
            const uint32_t stride = CodeStride(code);
            // Only the elements must fit, not the padding: four positions need 28 bytes of a
            // 32-byte stride, so a last block cut at 28 passes and the step below stops at the
            // area's end.
            if (4 + CodeNum(code) * ElementBytes(command) > area - at)
                return fail("batch " + std::to_string(batch) + "'s data runs past the packets");
            at += std::min(stride, area - at);
        }
        if (formats[0] != kPositions) return fail("first stream is not positions (V3-16)");
        // For three streams, 241 quadwords hold 79 vertices (2 + 237 = 239); 80 would need 242.
        const uint32_t quadwords = 2 + uint32_t(num) * uint32_t(std::max(streams, 3));
        if (quadwords > bufferQuadwords)
            return fail("batch " + std::to_string(batch) + " of " + std::to_string(num) +
                        " vertices does not fit a double buffer of " + std::to_string(bufferQuadwords) + " quadwords");
        ++batch;
    }
    return true;
}

bool NextBlock(const char* file, uint32_t size, uint32_t* offset, Block* block, std::string* error) {
    uint32_t at = *offset;
    while (at < size && file[at] == 0) ++at;
    // error is left alone at a plain end, so a caller that must tell it from a truncated file
    // passes an empty string.
    if (at >= size) {
        *offset = at;
        return false;
    }
    if (size - at < 16) {
        *error = "block header at byte " + std::to_string(at) + " is cut off";
        return false;
    }
    const uint32_t bytes = ReadU32LE(file + at + 4);
    if (bytes > size - at - 16) {
        *error = "block at byte " + std::to_string(at) + " claims " + std::to_string(bytes) + " bytes past the end";
        return false;
    }
    std::memcpy(block->tag, file + at, 4);
    block->tag[3] = 0;
    block->payload = file + at + 16;
    // The payload size stays exact while the offset is rounded: 20 bytes move it on by 16 + 32 =
    // 48. It may pass size after an unpadded last block, which the next call takes as the end.
    block->bytes = bytes;
    *offset = at + 16 + ((bytes + 15) & ~15u);
    return true;
}

const char* FindDataBlock(const char* file, const char* tag, uint32_t size, int n, uint32_t* bytes) {
    uint32_t offset = 0;
    Block block;
    std::string error;
    while (NextBlock(file, size, &offset, &block, &error)) {
        // NextBlock cuts tags to three characters, so a longer tag never matches; n counts
        // matching blocks only.
        if (std::strncmp(block.tag, tag, 4) != 0) continue;
        if (n-- == 0) {
            if (bytes) *bytes = block.bytes;
            return block.payload;
        }
    }
    // A truncated file ends here too, its reason dropped.
    return nullptr;
}

MeshBlockWriter::MeshBlockWriter(const std::string& textureName) : m_bytes(kHeaderBytes, 0) {
    // At most 23 bytes are copied, so the zero-filled header keeps a terminator.
    std::memcpy(m_bytes.data(), textureName.data(), std::min<size_t>(textureName.size(), kTextureNameBytes - 1));
}

void MeshBlockWriter::AddBatch(const std::vector<Stream>& streams, uint32_t vertices) {
    for (size_t s = 0; s < streams.size(); ++s) {
        const size_t at = m_bytes.size();
        // The count has one byte, so vertices must be 1 to 255: 256 would be stored as 0, which
        // Validate refuses.
        const uint32_t code = uint32_t(s) | kFlg | (vertices & 0xFF) << 16 | uint32_t(streams[s].command) << 24;
        m_bytes.resize(at + CodeStride(code), 0);
        WriteU32LE(m_bytes.data() + at, code);
        std::memcpy(m_bytes.data() + at + 4, streams[s].elements.data(),
                    std::min<size_t>(streams[s].elements.size(), CodeStride(code) - 4));
    }
    WriteU32LE(m_bytes.data() + 28, uint32_t(m_bytes.size() - kHeaderBytes));
}

const std::vector<uint8_t>& MeshBlockWriter::Bytes() { return m_bytes; }

// The file should be empty or end on a multiple of 16, as it does after each call, so that the new
// header is aligned. The header stores the payload's size without the padding.
void AppendPrimBlock(std::vector<uint8_t>& file, const char* tag, const std::vector<uint8_t>& payload) {
    const size_t at = file.size();
    file.resize(at + 16, 0);
    std::memcpy(file.data() + at, tag, std::min<size_t>(std::strlen(tag), 3));
    WriteU32LE(file.data() + at + 4, uint32_t(payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    file.resize((file.size() + 15) & ~size_t(15), 0);
}

}  // namespace mesh
