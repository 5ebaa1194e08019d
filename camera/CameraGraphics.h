#pragma once
// The camera a viewport draws with: the viewport's size and offsets, three
// 4 x 4 matrices (world to screen for drawing, world to clip space for the
// clip test, and world to camera space), the unit view direction, the near
// distance, and the graphics camera's position and focal length. Made from
// the broadcast camera (camera/GameCamera.h), which frames the ball from the
// stand, for a viewport of a given size.
//
// Camera space: x to the right of the picture, y down it, z along the view.
// Clip space: x / w and y / w run from -1 to 1 across the viewport, and
// z / w = near / depth, 1 at the near plane falling towards 0 far away.
// Screen: x / w and y / w are pixels about the chip's (2048, 2048) centre
// (plus the super-sampling offsets) and z / w = depthScale x near / depth,
// growing towards the camera, so a greater-or-equal depth test keeps the
// nearer surface.
#include <cstdint>

#include "core/Matrix44.h"
#include "core/Vector3.h"

class GameCamera;

class CameraGraphics {
public:
    enum Matrix { kWorldToScreen = 0, kClipTest = 1, kWorldToCamera = 2 };
    // The chip's primitive centre, and the depth of the near plane (a 24-bit
    // buffer's top).
    static constexpr float kScreenCentre = 2048.0f;
    static constexpr float kDefaultDepthScale = 16777215.0f;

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
    float depthScale = kDefaultDepthScale;
    Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    float focalLength = 3.5f;
};

// The graphics camera's name in the drawing code.
using GraphicsCamera = CameraGraphics;
