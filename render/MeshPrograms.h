#pragma once
// Vector unit 1's mesh programs as host routines: what the mesh renderers'
// chains (render/Rsm.h) call for their pass renderers 1 to 14, the grass
// program (entries 24 and 25, render/LayeredGrass.h) and the
// vertex-animation program (entry 43, render/VertexAnimMesh.h).
//
// A batch arrives in the current double buffer: at its address 0 the GIF
// tag the chain wrote (NLOOP the vertex count, PRIM the pass's flags, NREG
// the stream count), from address 1 the vertices a cycle apart (the cycle is
// the stream count, at least 3 when textured and 2 when not): positions,
// then colours (prelit) or normals (lit), then texture coordinates; one-pass
// chains put the batch's bounding sphere behind the vertices.
//
// A batch program
// - drops the whole batch when its sphere lies outside the view or behind
//   the near plane, and skips every per-triangle test when it lies wholly
//   inside the guard band;
// - transforms by VU1 5-8 (screen) and 9-12 (clip), fogs from the vector at
//   13 (F = clamp((end - depth) x, y, z)), lights lit passes from 27-35;
// - writes the strip over the buffer as ST, RGBAQ, XYZF2 (RGBAQ, XYZF2
//   untextured) and kicks it, with the no-kick bit on every triangle that
//   lies behind the near plane or outside the guard band, that faces away
//   (the back-face renderer), or that crosses an edge; a crossing triangle is
//   clipped to the near plane and the guard band and sent as a fan of its
//   own.
// Two-pass chains run entry 1 (start), 0 and 2 (arm the batch routine, which
// MSCNT then continues per batch): each batch is drawn twice, each pass
// behind its GS state from VU memory, the second pass with its own texture
// coordinates (environment, reflection, light space or the mesh's own).
#include <cstdint>

// The grass program stacks each strip "NumLayers" times (at most 32), and
// the vertex-animation program blends each strip's two frames; both then
// draw as a batch program does.
//
// Registers the routines with vector unit 1's library; registering again
// replaces them. The library must exist (MakeVuMicroCodeLibraries).
void RegisterMeshPrograms();

// Where the programs build a clipped triangle's fan: above every buffer and
// GS state block.
constexpr uint32_t kMeshFanScratch = 996;
// How far outside the viewport a screen coordinate may lie (pixels) before
// the chip's range would wrap it.
constexpr float kMeshGuardPixels = 2000.0f;
