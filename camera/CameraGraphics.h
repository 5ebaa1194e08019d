#pragma once
// The camera a viewport draws with: the viewport's size and offsets, three
// 4 x 4 matrices (world to clip space for drawing, the same for the clip
// test, and world to camera space), the unit view direction and the near
// distance. Made from the broadcast camera (camera/GameCamera.h) for a
// viewport of a given size.
//
// Camera space: x to the right of the picture, y down it, z along the view.
// Clip space: x / w and y / w run from -1 to 1 across the viewport, and
// z / w = near / depth, 1 at the near plane falling towards 0 far away, so a
// greater-or-equal depth test keeps the nearer surface.
#include <cstdint>

#include "core/Matrix44.h"
#include "core/Vector3.h"

class GameCamera;

class CameraGraphics {
public:
    enum Matrix { kWorldToClip = 0, kClipTest = 1, kWorldToCamera = 2 };

    CameraGraphics() = default;
    // The game camera seen through a viewport of width x height pixels.
    void SetFromGameCamera(const GameCamera& camera, uint32_t width, uint32_t height);

    // The clip-test transform for a guard rectangle of width x height pixels
    // centred on the viewport: out[0] = (width / 2, height / 2, near, 1), then
    // the four rows of a world-to-clip matrix scaled so that a point lies
    // inside the rectangle exactly when |x| <= w and |y| <= w. Called for the
    // viewport itself and for the chip's 4095 x 4095 guard band.
    static void BuildClipMatrix(const CameraGraphics& camera, float out[5][4], uint32_t width, uint32_t height);

    uint32_t viewportWidth = 640;
    uint32_t viewportHeight = 448;
    float offsetX = 0.0f, offsetY = 0.0f;  // super-sampling offsets (pixels)
    Matrix44 matrices[3];
    Vector3 viewDirection{0.0f, 0.0f, 1.0f, 0.0f};
    float nearDistance = 0.01f;
};

// The graphics camera's name in the drawing code.
using GraphicsCamera = CameraGraphics;
