#pragma once
// The "depthcopy" scene of football-render: a 640 x 448 screen with a 24-bit
// depth buffer, cleared, with three overlapping sprites drawn at three depths
// under the greater-or-equal depth test; then the depth buffer is copied into
// the colour buffer (FrameBuffer::AddDepthCopy: every second group of eight
// columns takes the top byte of the depth eight columns to its left, over
// twice the rows read as 16-bit pixels, which lands the depth's middle byte
// in the alpha bytes of the 32-bit buffer), and the screen is read back into
// main memory. The picture shows the read back's alpha bytes as grey: a
// depth image, the nearer sprite lighter.
#include <cstdint>
#include <vector>

#include "render/DmaList.h"

namespace render_tool {

DmaList BuildDepthCopyScene();
// After the chain has been sent: the read back's alpha bytes as grey RGBA
// rows (the middle 408; the margins black).
void ReadBackDepthCopyScene(std::vector<uint8_t>& rgba);

}  // namespace render_tool
