#pragma once
// The host chip's rasteriser: the vertex queue that XYZ writes fill, the
// primitive kinds (points, lines and strips, triangles, strips and fans,
// sprites) and the pixel pipeline behind them (texture, fog, alpha test,
// destination alpha test, depth test, blending, masks) over local memory.
//
// Coordinates are the chip's 12.4 fixed point. A pixel (x, y) is covered when
// its sample point (x, y) * 16 lies inside the primitive, with left and top
// edges inside and right and bottom edges outside, so primitives that share
// an edge never draw a pixel twice. Colours, depth and fog are interpolated
// in integers (16 fraction bits, exact at every row start); S, T and Q, which
// the chip keeps as floats, in doubles.
#include <cstdint>

#include "platform/GsMemory.h"
#include "platform/GsPixelPipe.h"
#include "platform/GsTexture.h"

namespace platform {

class GsRasterizer {
public:
    GsRasterizer(const uint64_t* regs, GsMemory& memory, GsClutBuffer& clut, GsTextureCache& textures)
        : m_regs(regs), m_memory(memory), m_clut(clut), m_textures(textures) {}

    // PRIM written: the queue starts again, and the next vertex reads the
    // primitive's type anew.
    void ResetQueue() {
        m_count = 0;
        m_need = 0;
    }
    // Any drawing-state register written: the next primitive reads them anew.
    void StateChanged() { m_stateValid = false; }
    // A vertex; with kick it completes a primitive when the queue holds enough.
    void AddVertex(const GsVertex& v, bool kick);

    uint64_t PixelsWritten() const { return m_pipe.pixels; }

private:
    void Prepare();
    void DrawPoint(const GsVertex& v);
    void DrawLine(const GsVertex& a, const GsVertex& b);
    void DrawTriangle(const GsVertex& a, const GsVertex& b, const GsVertex& c);
    void DrawSprite(const GsVertex& a, const GsVertex& b);
    void Drawn(int minY, int maxY);
    // The blocks that rows minY to maxY of the frame and of the depth buffer
    // lie in.
    struct Blocks {
        uint32_t first, last, zFirst, zLast;
    };
    Blocks BlocksOf(int minY, int maxY) const;

    const uint64_t* m_regs;
    GsMemory& m_memory;
    GsClutBuffer& m_clut;
    GsTextureCache& m_textures;
    GsVertex m_queue[3];
    uint32_t m_count = 0;
    uint32_t m_type = 0;  // PRIM's type when m_need is set
    uint32_t m_need = 0;  // vertices a primitive takes; 0 until a vertex after PRIM reads it
    uint32_t m_fanFirst = 0;
    bool m_stateValid = false;
    uint32_t m_prim = 0;  // the attributes in force (PRIM or PRMODE) with PRIM's type
    // Whether drawing inside the scissor may reach a cached texture's blocks;
    // set with the drawing state, as only a new state caches textures.
    bool m_mayDrawOverTextures = true;
    GsPixelPipe m_pipe;
};

}  // namespace platform
