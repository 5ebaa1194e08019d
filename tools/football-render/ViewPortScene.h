#pragma once
// The "viewports" scene of football-render: a 640 x 448 screen with a depth
// buffer and three viewports drawn as the view draws them, each with its
// environment packets and the lists queued on it. The screen's viewport is
// cleared dark; the left one is cleared green and holds a sprite far larger
// than itself, cut to its rectangle by its scissor; the right one is cleared
// blue, draws a red sprite through a sub-rectangle scissor and a white one
// after the scissor is reset, and ends with a masked clear that writes only
// the green channel (the white sprite turns magenta).
#include "render/DmaList.h"

namespace render_tool {

constexpr uint32_t kViewPortSceneWidth = 640;
constexpr uint32_t kViewPortSceneHeight = 448;

// The whole frame's chain on the packet heap, the target's register packet
// first.
DmaList BuildViewPortScene();

}  // namespace render_tool
