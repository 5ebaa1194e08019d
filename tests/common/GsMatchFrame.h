#pragma once
// A generated match-like frame as GIF packets, for the graphics benchmark and
// for comparing the host chip with the reference on a busy picture: a
// 640 x 448 32-bit frame with a 24-bit depth buffer, cleared by a sprite; a
// textured pitch in perspective (bilinear, repeating); clusters of small
// textured Gouraud triangles with depth, where the players stand; blended
// textured sprites on top. Vertices use the usual 2048-centred coordinates
// with XYOFFSET. The same seed gives the same packets.
#include <cstdint>

#include "platform/DmaRecording.h"

namespace test {

struct MatchFrameOptions {
    uint32_t triangles = 40000;
    uint32_t sprites = 200;
    uint32_t seed = 1;
};

// Where the frame puts its buffers (pages for FRAME and ZBUF).
constexpr uint32_t kMatchFrameWidth = 640, kMatchFrameHeight = 448;
constexpr uint32_t kMatchFrameFbp = 0, kMatchFrameFbw = 10, kMatchFrameZbp = 140;

platform::DmaRecording BuildMatchFrame(const MatchFrameOptions& options);

}  // namespace test
