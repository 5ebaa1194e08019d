/*
 * Builds the bytes of the two skinned mesh file kinds in memory and returns them. The hard writer
 * makes one packet of unpack records per part first, because the part table in front needs their
 * sizes and offsets. The soft writer joins the vertices of its parts into one run and lays out
 * fixed tables, paired vertex blocks, texture coordinates and names from it. Neither keeps state,
 * and all numbers are written little-endian.
 */
#include "render/SkinnedMeshFiles.h"

#include <cstring>

#include "platform/ByteOrder.h"

using platform::WriteS16LE;
using platform::WriteU16LE;
using platform::WriteU32LE;

namespace skinfile {

namespace {

constexpr uint8_t kV2_16 = 0x65, kV3_16 = 0x69, kV4_16 = 0x6D;
// Makes the unpack address relative to the vector unit's current input buffer, so the same batch
// works in either half of a double buffer.
constexpr uint32_t kRelative = 0x8000;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // An index is kept rather than a pointer, as the resize may move the bytes.
    const size_t at = out.size();
    out.resize(at + 4);
    WriteU32LE(&out[at], v);
}
void Put16(std::vector<uint8_t>& out, int16_t v) {
    const size_t at = out.size();
    out.resize(at + 2);
    WriteS16LE(&out[at], v);
}
void Pad16(std::vector<uint8_t>& out, size_t from) {
    while ((out.size() - from) % 16 != 0) out.push_back(0);
}

// One record: the code (VU address one below its landing place) and NUM
// elements, padded.
template <typename F>
void Record(std::vector<uint8_t>& out, uint8_t cmd, uint32_t address, uint32_t num, F element) {
    // Padding counts from the record's own start: five V3-16 elements take 4 + 30 = 34 bytes and
    // are padded to 48. Each record is thus whole quadwords, and so is each packet.
    const size_t from = out.size();
    Put32(out, uint32_t(cmd) << 24 | (num & 0xFF) << 16 | kRelative | address);
    for (uint32_t i = 0; i < num; ++i) element(i);
    Pad16(out, from);
}

}  // namespace

uint32_t UnpackElementBytes(uint8_t command) {
    // Indexed by the low four bits: 0x69 reads entry 9, three components of two bytes, so 6. Bit 4
    // only turns masking on and leaves the size alone, so 0x79 gives 6 as well.
    static const uint8_t kBytes[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};
    if (command < 0x60 || command > 0x7F) return 0;
    return kBytes[command & 0xF];
}

std::vector<uint8_t> WriteHsm2(const std::vector<HardPart>& parts, uint32_t flags, uint32_t value) {
    const bool shadow = (flags & 1) != 0;
    std::vector<std::vector<uint8_t>> packets;
    for (const HardPart& part : parts) {
        std::vector<uint8_t> out;
        for (const auto& batch : part.batches) {
            const uint32_t n = uint32_t(batch.size());
            auto word = [&](const HardVertex& v) {
                // A joint matrix is four quadwords, so four times the palette position is its
                // address in the palette. That leaves the low two bits clear, and bit 0 can hold
                // the no-draw flag: position 3 with the flag gives 13.
                return int16_t((v.palette * 4) | (v.noDraw ? 1 : 0));
            };
            if (shadow) {
                Record(out, kV4_16, 0, n, [&](uint32_t i) {
                    for (int16_t c : batch[i].p) Put16(out, c);
                    Put16(out, word(batch[i]));
                });
                continue;
            }
            Record(out, kV2_16, 0, n, [&](uint32_t i) {
                for (int16_t c : batch[i].st) Put16(out, c);
            });
            Record(out, kV4_16, 1, n, [&](uint32_t i) {
                const HardVertex& v = batch[i];
                Put16(out, v.normal[0]);
                Put16(out, v.normal[1]);
                // The flag takes the place of the normal's lowest bit, which shifts z by at most
                // 1/4096.
                Put16(out, int16_t((v.normal[2] & ~1) | (v.noDraw ? 1 : 0)));
                Put16(out, int16_t(v.palette * 4));
            });
            Record(out, kV3_16, 2, n, [&](uint32_t i) {
                for (int16_t c : batch[i].p) Put16(out, c);
            });
        }
        packets.push_back(std::move(out));
    }
    std::vector<uint8_t> file(16 + 32 * parts.size(), 0);
    WriteU32LE(&file[0], 0);
    WriteU32LE(&file[4], uint32_t(parts.size()));
    WriteU32LE(&file[8], flags);
    WriteU32LE(&file[12], value);
    uint32_t offset = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        uint8_t* d = &file[16 + 32 * i];
        WriteU32LE(d, uint32_t(packets[i].size()));
        // Offsets count from the first packet, not from the start of the file: packets of 96 and
        // 64 bytes get 0 and 96.
        WriteU32LE(d + 4, offset);
        // At most 23 characters are copied into the 24-byte field, so the zero already there ends
        // the name.
        std::strncpy(reinterpret_cast<char*>(d + 8), parts[i].texture.c_str(), 23);
        offset += uint32_t(packets[i].size());
    }
    for (const auto& p : packets) file.insert(file.end(), p.begin(), p.end());
    return file;
}

std::vector<uint8_t> WriteSsm(const std::vector<SoftPart>& parts, int format) {
    std::vector<SoftVertex> all;
    // Pairs are formed over the joined run. A part whose count is a multiple of four leaves the
    // next one starting at an even index, which is the start of a pair.
    for (const SoftPart& p : parts) all.insert(all.end(), p.vertices.begin(), p.vertices.end());
    const uint32_t v = uint32_t(all.size());
    const uint32_t pair = SsmPairBytes(format);
    std::vector<uint8_t> file(kSsmHeaderBytes + kSsmPartBytes * parts.size(), 0);
    WriteU32LE(&file[0], v);
    WriteU32LE(&file[12], uint32_t(parts.size()));
    WriteU32LE(&file[16], format == 2 ? 1u : 0u);
    uint32_t first = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        uint8_t* r = &file[kSsmHeaderBytes + kSsmPartBytes * i];
        WriteU16LE(r + 6, uint16_t(parts[i].vertices.size()));
        WriteU16LE(r + 8, uint16_t(first));
        first += uint32_t(parts[i].vertices.size());
    }
    const size_t blocks = file.size();
    // An odd vertex count still gets a whole last pair, its second half left zero.
    file.resize(blocks + pair * ((v + 1) / 2), 0);
    for (uint32_t k = 0; k < v; ++k) {
        const SoftVertex& x = all[k];
        uint8_t* b = &file[blocks + pair * (k / 2)];
        const bool second = (k & 1) != 0;
        if (format == 2) {
            // A format 2 pair is mirrored: the first vertex's 16 bytes, its weights at 16, the
            // second's weights at 24, then the second's 16 bytes at 32.
            uint8_t* base = b + (second ? 32 : 0);
            for (int j = 0; j < 4; ++j) base[j] = uint8_t(4 * x.palette[j]);
            for (int c = 0; c < 3; ++c) WriteS16LE(base + 4 + 2 * c, x.p[c]);
            for (int c = 0; c < 3; ++c) WriteS16LE(base + 10 + 2 * c, x.normal[c]);
            uint8_t* w = b + (second ? 24 : 16);
            for (int j = 0; j < 4; ++j) WriteU16LE(w + 2 * j, x.weights[j]);
        } else if (!second) {
            // In format 0 each component is widened to a 32-bit word. The first vertex's position
            // is split, x behind its normal at 12 but y and z at 48 and 52, while the second's
            // lies whole at 64.
            for (int c = 0; c < 3; ++c) WriteU32LE(b + 4 * c, uint32_t(int32_t(x.normal[c])));
            WriteU32LE(b + 12, uint32_t(int32_t(x.p[0])));
            WriteU32LE(b + 48, uint32_t(int32_t(x.p[1])));
            WriteU32LE(b + 52, uint32_t(int32_t(x.p[2])));
        } else {
            for (int c = 0; c < 3; ++c) WriteU32LE(b + 16 + 4 * c, uint32_t(int32_t(x.normal[c])));
            for (int c = 0; c < 3; ++c) WriteU32LE(b + 64 + 4 * c, uint32_t(int32_t(x.p[c])));
        }
    }
    for (const SoftVertex& x : all) {
        Put16(file, x.st[0]);
        Put16(file, x.st[1]);
    }
    for (const SoftPart& p : parts) {
        const size_t at = file.size();
        file.resize(at + kSsmNameBytes, 0);
        std::strncpy(reinterpret_cast<char*>(&file[at]), p.texture.c_str(), kSsmNameBytes - 1);
    }
    return file;
}

}  // namespace skinfile
