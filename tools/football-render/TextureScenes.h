#pragma once
// The texture scenes of football-render, each a 640 x 448 32-bit screen at
// page 0 with texture memory above it (the texture manager's rings carved as
// at start-up):
// - "streamed": 120 textures of 32 x 32 texels (a page each, 32 to a ring
//   half) drawn as a 12 x 10 grid of sprites and the first row again, so
//   that placement crosses the middle of ring 0 again and again and every
//   texture of the half left is uploaded anew when next drawn;
// - "rendered": a 128 x 128 rendered texture with two mip levels, drawn by
//   its callback (four coloured quadrants and a white centre), shown at full
//   size and sampled from each level by variants whose K picks the level;
// - "mipfloor": a floor texture whose four levels each have their own
//   colour, drawn in bands with the texture manager's level-of-detail bias
//   changed before each band.
#include <string>

#include "render/DmaList.h"

namespace render_tool {

constexpr uint32_t kTextureSceneWidth = 640;
constexpr uint32_t kTextureSceneHeight = 448;

bool IsTextureScene(const std::string& name);
// The whole frame's chain on the packet heap; the textures stay registered
// until ReleaseTextureScene.
DmaList BuildTextureScene(const std::string& name);
void ReleaseTextureScene();

}  // namespace render_tool
