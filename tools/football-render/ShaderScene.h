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
#include "render/DmaList.h"

namespace render_tool {

DmaList BuildShaderScene();
void ReleaseShaderScene();

}  // namespace render_tool
