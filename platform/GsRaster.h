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
//
// With drawing threads (SetDrawThreads) the caller only sets primitives up
// for them: each thread owns bands of the frame's rows (platform/GsPixelPipe.h)
// and draws its rows of every primitive in the order they came, so the
// picture is the one drawing on the caller gives, bit for bit. The caller
// waits for them before it reads or writes local memory they may still
// touch, before texels they sample are let go of, and for a drawing state
// whose buffers' rows do not map to their own bytes (which it draws itself).
// A small picture's state (a texture drawn to be sampled) it draws itself
// too, waiting only for what they hold over its buffers.
#include <cstdint>
#include <memory>

#include "platform/GsMemory.h"
#include "platform/GsPixelPipe.h"
#include "platform/GsTexture.h"

namespace platform {

class GsRasterizer : GsMemoryFence {
public:
    GsRasterizer(const uint64_t* regs, GsMemory& memory, GsClutBuffer& clut, GsTextureCache& textures);
    ~GsRasterizer();
    GsRasterizer(const GsRasterizer&) = delete;
    GsRasterizer& operator=(const GsRasterizer&) = delete;

    // Primitives drawn by `threads` drawing threads from now on; 0 draws them
    // on the caller's thread.
    void SetDrawThreads(int threads);
    int DrawThreads() const;
    // Whether the common state's spans go eight pixels at a time where the
    // processor can (AVX2; the default); off, four at a time, as on other
    // processors. The pictures are the same either way.
    void SetWideSpans(bool wide);
    // Waits until the drawing threads have drawn every primitive given.
    void Finish() const;
    // The caller is about to read or write local memory blocks [first,
    // last]: waits for the drawing threads when a primitive they have not
    // drawn yet may touch them.
    void BeforeAccess(uint32_t first, uint32_t last) const;

    // PRIM written: the queue starts again, and the next vertex reads the
    // primitive's type anew.
    void ResetQueue() {
        m_count = 0;
        m_need = 0;
    }
    // Any drawing-state register written: the next primitive reads them anew.
    void StateChanged() { m_stateValid = false; }
    // A vertex in two steps: its place in the queue (null for a primitive
    // type that draws nothing), every field written there, then written;
    // with kick it completes a primitive when the queue holds enough. A
    // vertex put together a field at a time and then copied whole waited
    // for its fields' stores.
    GsVertex* VertexSlot();
    void VertexWritten(bool kick);

    uint64_t PixelsWritten() const;

    class Bands;

private:
    void Prepare();
    // The queued primitive drawn here (or handed to the drawing threads).
    void Draw(uint32_t type);
    void Drawn(int minY, int maxY);
    void BeforeRead(uint32_t first, uint32_t last) override { BeforeAccess(first, last); }
    void Release(GsSharedTexels texels) override;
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
    bool m_wideSpans = false;
    GsPixelPipe m_pipe;
    std::unique_ptr<Bands> m_bands;
    // With drawing threads: whether the drawing state in force is theirs to
    // draw.
    bool m_stateBanded = false;
    // With drawing threads: whether the drawing state in force is drawn here
    // with no wait for them, none of the primitives they hold drawing into
    // its buffers (a small picture, drawn to be sampled).
    bool m_stateCleared = false;
};

}  // namespace platform
