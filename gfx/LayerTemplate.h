#pragma once
// ".lyr2" layer templates: the shading picture of a kit part (or a flag, or
// a manager's jacket) and, per design, the masks of its layers.
//
// Layout (little-endian, offsets from the start of the file):
//   0   4      not read
//   4   2      width W           6  2  height H
//   8   4      offset of the shading picture: W x H pixels, r, g, b
//   12  4      read, not used
//   16  4 x T  offset of each design's layer table (T designs, up to the
//              shading picture or the first table, whichever comes first)
// A layer table is a u32 count N and N u32 offsets, one per layer id, of
// that layer's mask. A mask is a transposed flag byte, then run-length
// codes for W x H values: a non-zero byte is one pixel of that value; 0
// is followed by a value byte and a u16 count; 0, 0, 0xffff ends it. A
// transposed mask is a square stored by columns. 0 = no cover, 255 = full.
#include <cstdint>
#include <vector>

struct LayerTemplate {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    const char* name = "";
    uint16_t width = 0, height = 0;
    const uint8_t* shading = nullptr;
    uint32_t designs = 0;

    // Reads the header; a template too short for it or whose shading
    // picture lies outside the file stops the program naming the file.
    static LayerTemplate Read(const void* data, uint32_t size, const char* name);
    uint32_t Pixels() const { return uint32_t(width) * height; }
};

// The number of layer ids of a design (0 for a design the template lacks).
int NumberIdsInTemplate(const LayerTemplate& templ, int design);

// Decodes the mask of a design's layer into W x H values; false (nothing
// written) when the template has no such layer. A mask whose codes would
// write past W x H or read past the file stops the program naming the file.
// A last value of 0 becomes 1.
bool DecodeLayerMask(const LayerTemplate& templ, int design, int layerId, uint8_t* out);

// ---- Writing (tools) ----

// The run-length codes of a mask (without its flag byte), ended by 0, 0, 0xffff.
void EncodeMaskCodes(const uint8_t* values, uint32_t count, std::vector<uint8_t>& out);

struct LayerTemplateSource {
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> shading;  // W x H x 3
    // designs[d][id]: a mask of W x H values.
    std::vector<std::vector<std::vector<uint8_t>>> designs;
    // Masks stored by columns (square templates only).
    bool transposed = false;
};
std::vector<uint8_t> WriteLayerTemplate(const LayerTemplateSource& source);
