#pragma once
// The "graph" scene of football-render: the sample stadium's scene
// ("stadiums/millbrook/BoxEntity.xml": scenery drawn as lit boxes) culled from
// the broadcast camera, turned towards the west goal, into the match's render graphs
// ("resources/rendergraph.xml" and "SpecialRenderGraph.xml"), lit with the
// clear-day light set of "resources/defaultlightsets.xml", and drawn in the
// graphs' two passes; three translucent panels in front of the west stand
// (alpha 0x40, drawn in the depth-masked pass over what the first pass
// left) show the second pass. The screen is the view's first buffer, 24-bit
// depth, cleared to a dusk blue.
#include <cstdint>
#include <string>

#include "render/DmaList.h"

class DrawList;

namespace render_tool {

// The screen's state for a scene of the match's drawing: PRMODECONT,
// colour clamp, no dither, the default blend, the frame (the view's first
// buffer), its depth buffer (written, the list's ZBUF), the drawing offset
// that puts the screen's centre on (2048, 2048), the scissor, and a clear
// of colour (RGBA) and depth 0, the far end of a greater-or-equal test.
void AppendScreenSetUp(DrawList& list, uint64_t frame, uint32_t clearRgba);

DmaList BuildGraphScene();
// What the scene filed and drew, for the tool's line.
std::string DescribeGraphScene();
void ReleaseGraphScene();

}  // namespace render_tool
