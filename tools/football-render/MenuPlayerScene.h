#pragma once
// The "menuplayer" scene of football-render: a front-end 3D player as the
// menus make one (a MenuPlayer on the disc's player skeleton, body and head
// meshes in the invented home kit, lit by the front end's player light set,
// posed by the menu pack's animation "0500" and turning 25 degrees towards
// his left), rendered into the target "menuplayer1" and shown on the
// screen through its soft bitmap. The target itself is written beside the
// picture ("NAME-target.png").
#include <string>

#include "render/DmaList.h"

namespace render_tool {

DmaList BuildMenuPlayerScene();
// The target's 256 x 256 texels as a PNG; false with the reason.
bool WriteMenuPlayerTarget(const char* path, std::string* error);
std::string DescribeMenuPlayerScene();
void ReleaseMenuPlayerScene();

}  // namespace render_tool
