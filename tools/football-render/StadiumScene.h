#pragma once
// The "stadium" scene of football-render: the sample stadium's meshes
// ("stadiums/millbrook/pitch.prim", "stands.prim" and "goals.prim", built
// by mkprim) read straight from the disc, each sub-mesh drawn by a mesh
// renderer through vector unit 1's mesh programs from the broadcast camera
// turned towards the west goal:
// textured sub-meshes with the match's "PreLit_Tex_NoSphereCulling" shader
// over their own texture, the others with "PreLit" (the shader document's
// shaders that are always loaded). The meshes are in
// centimetres, drawn through a world matrix of 0.01. The screen is the
// view's first buffer with 24-bit depth, cleared to a sky blue. The "grass"
// scene is the same with the pitch's grass layers.
#include <string>

#include "render/DmaList.h"

namespace render_tool {

// With `grass`, the pitch's grass block also gets its grass layers (the
// settings of "resources/grassconfig.xml", "GrassLayersShader").
DmaList BuildStadiumScene(bool grass = false);
// The "banner" scene: the stadium's vertex-animated banner ("banner.vam",
// made by mkvam) three times, one over the other, at the start, a third
// and two thirds of the way through its key frames.
DmaList BuildBannerScene();
// "net": the track-side view of the west goal after a shot at 25 m/s
// into the middle of its net's back: the net's model (scene/GoalNetEntity.h)
// fed the ball's path for 60 frames, its nodes written into the goals' mesh,
// drawn with the pitch's grass through the mesh programs.
DmaList BuildNetScene();
// The meshes, batches and renderers drawn, for the tool's line.
std::string DescribeStadiumScene();
void ReleaseStadiumScene();

}  // namespace render_tool
