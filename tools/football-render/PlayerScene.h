#pragma once
// The "player" scene of football-render: a player posed on the player
// skeleton ("animation/PLAYER01_SKEL.hir", arms raised from the bind pose)
// dressed in the disc's character meshes ("characters/PLAYER_BODY.hsm2",
// "PLAYER_SHADOW.hsm2", "PLAYER_HEAD.ssm") through the skinned batches and
// their vector-unit programs, lit by the match's main light set by day
// ("defaultlightsets.xml"), whose casting light lays his shadow on the
// pitch. Kit colours are plain textures made here. The camera stands 4 m in
// front of him, looking at his chest; the ground is a green backdrop.
//
// The "kitplayers" scene (kits set): two players 1.2 m apart in the stats
// database's first two teams' first kits, composed on the disc's kit
// templates into the match's 128 x 128 8-bit textures, at full ambient light
// so that the screen shows the kits' own colours; the first team's on the
// camera's left.
//
// The "shirtback" scene (back set): the player of the "player" scene turned
// away from the camera, his shirt name ("MARSHALL", fitted as the match fits
// names) and back number (10) drawn with the player fonts into his name and
// number textures, white on his red shirt.
#include <string>

#include "render/DmaList.h"

namespace render_tool {

DmaList BuildPlayerScene(bool kits, bool back = false);
std::string DescribePlayerScene();
void ReleasePlayerScene();

}  // namespace render_tool
