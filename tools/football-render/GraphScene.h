#pragma once
// The "graph" scene of football-render: the sample stadium's scene
// ("stadiums/millbrook/Entity.xml": scenery drawn as lit boxes) culled from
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

namespace render_tool {

DmaList BuildGraphScene();
// What the scene filed and drew, for the tool's line.
std::string DescribeGraphScene();
void ReleaseGraphScene();

}  // namespace render_tool
