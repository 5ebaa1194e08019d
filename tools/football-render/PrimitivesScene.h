#pragma once
// The "primitives" scene of football-render: a 640 x 448 frame with the disc's
// features picture as a textured backdrop (drawn in 64-pixel strips), every
// screen-space packet and both line kinds over it, in one draw list.
#include <cstdint>

class BitMap;
class DrawList;

namespace render_tool {

constexpr uint32_t kFrameWidth = 640;
constexpr uint32_t kFrameHeight = 448;
constexpr uint32_t kFramePage = 0;    // frame buffer: 32-bit, 640 wide
constexpr uint32_t kDepthPage = 140;  // depth buffer: Z32
constexpr uint32_t kBackdropPage = 280;
constexpr uint32_t kCheckerPage = 440;    // the 4-bit checker texture
constexpr uint32_t kCheckerClutPage = 441;

// Appends the scene to an open draw list. The backdrop's texels must stay in
// main memory until the list is sent.
void AppendPrimitivesScene(DrawList& list, const BitMap& backdrop);

}  // namespace render_tool
