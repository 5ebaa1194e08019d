#pragma once
// The small value types of the menu graphics.
#include <cstdint>

class XmlNode;

// A point in display fractions: x in widths, y in heights (growing
// downwards), z the depth from 0 to 1; a graphic's position keeps w = 1.
struct NDCPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    // x and y from the node's POSITION child ("x,y" or "x,y,z"), the depth
    // kept. False, with the point unchanged, when the child is missing or
    // holds fewer than two numbers.
    bool Read(XmlNode* node);
    // The same from the named child of the node.
    bool Read(XmlNode* node, const char* child);
};

// Row-major 2x2 scale and rotation.
struct Matrix22 {
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;

    static Matrix22 Identity() { return {}; }
    Matrix22 operator*(const Matrix22& o) const {
        return {m00 * o.m00 + m01 * o.m10, m00 * o.m01 + m01 * o.m11, m10 * o.m00 + m11 * o.m10,
                m10 * o.m01 + m11 * o.m11};
    }
    bool operator==(const Matrix22&) const = default;
};

// A colour transform: per channel a multiplier (255 leaves it) and an
// addend (0 leaves it).
struct CXFORM {
    uint8_t aMul = 255, aAdd = 0, rMul = 255, rAdd = 0, gMul = 255, gAdd = 0, bMul = 255, bAdd = 0;

    static CXFORM Identity() { return {}; }
    bool operator==(const CXFORM&) const = default;
};

// Red, green, blue, alpha; alpha 128 is opaque (the graphics chip's scale).
struct RGBA32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    // Red in the low byte, then green, blue and alpha.
    uint32_t Packed() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    bool operator==(const RGBA32&) const = default;
};
