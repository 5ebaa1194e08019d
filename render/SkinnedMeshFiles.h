#pragma once
// The skinned mesh files' writers, shared by the mesh tools and the tests,
// and the element sizes the loaders and writers agree on.
//
// A hard-skinned part's vertex batch (".hsm2") is three streams: texture
// coordinates (V2-16, 1.12 fixed point), the normal (V4-16: x, y, z in
// 4096ths, w the joint's palette address 4 x palette position, bit 0 of z
// the no-draw bit of the strip triangle ending at the vertex) and the
// position (V3-16, in the joint's space). A shadow part's batch is one
// stream, the position (V4-16, w holding the palette address and the
// no-draw bit 0).
//
// ".ssm": header {u32 vertex count V, 8 bytes, u32 part count P, u32 flags
// (any of bits 0-26: format 2), 44 bytes}, P part records of 16 bytes
// (u16 vertex count at 6, u16 first vertex at 8, u16 at 10 the loader's),
// the vertex blocks in pairs (80 bytes a pair in format 0, 48 in format 2),
// the texture coordinates (two s16 a vertex) and P 24-byte texture names.
#include <cstdint>
#include <string>
#include <vector>

namespace skinfile {

// Bytes of one element of an UNPACK command (its low four bits), 0 for
// codes that are no unpack.
uint32_t UnpackElementBytes(uint8_t command);

struct HardVertex {
    int16_t st[2] = {};
    int16_t normal[3] = {};
    uint8_t palette = 0;  // palette position: joint - 1
    bool noDraw = false;
    int16_t p[3] = {};
};
struct HardPart {
    std::string texture;
    std::vector<std::vector<HardVertex>> batches;  // each a triangle strip
};
// Mesh flags bit 0 writes every part as a shadow part.
std::vector<uint8_t> WriteHsm2(const std::vector<HardPart>& parts, uint32_t flags, uint32_t value);

struct SoftVertex {
    int16_t p[3] = {};       // bind space
    int16_t normal[3] = {};  // 4096ths; bit 0 of z passed through
    uint8_t palette[4] = {}; // palette positions (joint - 1)
    uint16_t weights[4] = {4096, 0, 0, 0};
    int16_t st[2] = {};
};
struct SoftPart {
    std::string texture;
    std::vector<SoftVertex> vertices;  // a triangle strip; a multiple of 4
};
// Format 0 (narrowed only) or 2 (four weighted joints).
std::vector<uint8_t> WriteSsm(const std::vector<SoftPart>& parts, int format);

constexpr uint32_t kSsmHeaderBytes = 64;
constexpr uint32_t kSsmPartBytes = 16;
constexpr uint32_t kSsmNameBytes = 24;
inline uint32_t SsmPairBytes(int format) { return format == 2 ? 48u : 80u; }

}  // namespace skinfile
