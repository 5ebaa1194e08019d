#pragma once
// Shader state at draw time: what a renderer appends around the geometry it
// draws with a shader pass. Before: the pass's register packet (by
// reference), the frame mask and the TEST/ZBUF values the pass asks for;
// after: the global fog colour, the unmasked frame register and the list's
// own TEST/ZBUF. After a stage's last pass, the restore pass's packet.
//
// TEST and ZBUF are composed from the pass and from the list's current
// two-pass settings (m_test, m_zbuf, m_depthMasked): a shader that is both
// opaque and semi-transparent is drawn in both of the render graph's passes
// and splits its texels at alpha 0x60 there.
//
// The "ToVu" forms place the same state in vector-unit memory (STCYCL 1,1
// and UNPACK V4-32 at a VU address) for the mesh program to send; they
// return the bytes placed.
#include <cstdint>

class DrawList;
class ShaderPass;

void AddShaderTestState(const ShaderPass& pass, DrawList& list);
void AddShaderFogState(const ShaderPass& pass, DrawList& list);
void AddShaderRegisterBlock(const ShaderPass& pass, DrawList& list);
// One GIF A+D tag with TEST_1 and ZBUF_1; returns 48.
uint32_t AddShaderTestRegisters(const ShaderPass& pass, DrawList& list);
// One GIF A+D tag with FOGCOL from the fog state's colour; returns 32.
uint32_t AddGlobalFogColour(DrawList& list);
uint32_t AddShaderTestStateToVu(const ShaderPass& pass, DrawList& list, uint32_t vuAddress, bool last);
uint32_t AddShaderFogStateToVu(const ShaderPass& pass, DrawList& list, uint32_t vuAddress, bool last);

// The TEST and ZBUF values AddShaderTestRegisters writes.
struct ShaderTestValues {
    uint64_t test;
    uint64_t zbuf;
};
ShaderTestValues ComposeShaderTest(const ShaderPass& pass, const DrawList& list);
