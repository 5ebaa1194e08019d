#pragma once
// The menu vector renderer: vector unit 1's programs that draw the menus'
// filled polygons and polylines, as host routines, and the packets that feed
// them.
//
// A draw list first holds the menu renderer's parameters (the screen offset
// at kScreenOffset and the scale at kScreenScale, written once per menu
// frame). Each shape then sends its placement: the anchor (display
// fractions) to kAnchor and its 2x2 matrix as two 2-float rows to kMatrix
// and kMatrix + 1, and calls the two set-up programs, which fold the
// parameters and the placement into the screen transform at kOrigin and
// kRows. Then it unpacks its buffer into the current double buffer and calls
// a drawing program:
//   [0] a GIF tag (NLOOP the vertex count, EOP, PRE with the primitive, packed,
//       one register XYZ2),
//   [1..NLOOP] the vertices as floats (x, y in display fractions, depth, w);
//   for the coloured program the tag names RGBAQ and XYZ2 and the colours
//   follow the vertices: one RGBAQ quadword (four 32-bit channels) for every
//   vertex but the first, which takes the mean of the others.
// A point (x, y) is placed at anchor + (x m00 + y m10, x m01 + y m11) and
// scaled to the screen; the depth goes to the depth buffer's range.
#include <cstdint>

class DmaStream;

namespace menu_vu {
// Data memory of vector unit 1, in quadwords.
constexpr uint32_t kAnchor = 0x1B;
constexpr uint32_t kMatrix = 0x1C;  // and 0x1D
constexpr uint32_t kScreenOffset = 0x1E;
constexpr uint32_t kScreenScale = 0x1F;
constexpr uint32_t kOrigin = 0x20;  // screen position of the anchor
constexpr uint32_t kRows = 0x21;    // and 0x22: the matrix in screen units
// Each of the two double buffers (BASE 0x32, OFFSET 0xF1).
constexpr uint32_t kBufferQuads = 0xF1;
// The most vertices a drawing program takes: a flat buffer is the tag and
// the vertices; a coloured one the tag, the vertices and a colour for all
// but the first, interleaved in place as the program sends them.
constexpr uint32_t kMaxFlatVertices = kBufferQuads - 1;
constexpr uint32_t kMaxColouredVertices = 122;
}  // namespace menu_vu

// Library entries of vector unit 1.
constexpr uint32_t kMenuVectorAnchorSetup = 44;
constexpr uint32_t kMenuVectorMatrixSetup = 45;
constexpr uint32_t kMenuVectorFlat = 46;
constexpr uint32_t kMenuVectorColoured = 47;

// Registers the four routines with vector unit 1's library (which must
// exist); registering again replaces them.
void RegisterMenuVectorPrograms();

// A shape's placement: its anchor in display fractions and its matrix.
struct MenuVectorPlacement {
    float x = 0.0f, y = 0.0f;
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;
};

// Appends the placement and the set-up calls to a VIF1 stream, uploading
// the programs first when they are not resident.
void AppendMenuVectorPlacement(DmaStream& stream, const MenuVectorPlacement& placement);
// Appends the unpack of a buffer of `quads` quadwords into the current
// double buffer and returns where the caller writes them; the quadwords
// must be filled before EndMenuVectorBuffer.
uint8_t* BeginMenuVectorBuffer(DmaStream& stream, uint32_t quads);
// Calls the flat or coloured drawing program on the buffer just unpacked.
void EndMenuVectorBuffer(DmaStream& stream, bool coloured);
// The buffer's GIF tag: packed, EOP, PRE with the primitive (its type and
// bits), one register XYZ2 or, coloured, RGBAQ then XYZ2.
void PutMenuVectorTag(uint8_t* at, uint32_t vertices, uint32_t prim, bool coloured);
