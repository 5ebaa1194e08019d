#pragma once
// The "shaders" scene of football-render: the match's shader document
// ("resources/globalshaders.xml", filter "InGame") loaded from the disc, and
// one strip per compiled shader, in sort-id order, over a backdrop of
// vertical stripes (alternately opaque and faint in alpha, so destination
// alpha tests show). Each strip is four flat sprites of alpha 0x20, 0x50,
// 0x70 and 0x80, drawn with every pass of the shader's current stage as a
// renderer draws them: the pass's test state, its texture, the geometry
// (the pass's texture, blend and UV flags; no fog), its fog state, then the
// stage's restore pass. The screen is the view's first buffer.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "render/DmaList.h"

class DrawList;

namespace render_tool {

// The view over the scenes' screen with the given depth format, texture
// memory in mode 1 (two small rings; the rest for permanent textures) and
// the match's shaders loaded from the disc with their ids.
void StartShadedView(uint8_t depthPsm);

// One GIF packet of A+D writes {register, value} on path 2.
void Registers(DrawList& list, std::initializer_list<std::pair<uint64_t, uint64_t>> writes);

DmaList BuildShaderScene();
void ReleaseShaderScene();

}  // namespace render_tool
