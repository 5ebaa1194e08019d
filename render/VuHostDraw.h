#pragma once
// What the host routines standing in for the effects' vector-unit-1 draw
// programs share: reading floats and matrices from the unit's data memory,
// the clip-volume test, and writing XYZ, colour and ST quadwords of a GIF
// packet.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Vector3.h"
#include "platform/ByteOrder.h"
#include "platform/Vu.h"

namespace vu_host {

using platform::ReadF32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;

inline float Fv(const platform::VuUnit& u, uint32_t q, int c) { return ReadF32LE(u.DataQuad(q) + 4 * c); }
inline Vector3 Quad(const platform::VuUnit& u, uint32_t q) {
    return {Fv(u, q, 0), Fv(u, q, 1), Fv(u, q, 2), Fv(u, q, 3)};
}

// A row-vector matrix of four quadwords.
struct Transform {
    float m[4][4];
    void Load(const platform::VuUnit& u, uint32_t q) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = Fv(u, q + r, c);
    }
    void Apply(const Vector3& p, float out[4]) const {
        for (int c = 0; c < 4; ++c) out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
    }
    void Apply(const float p[3], float out[4]) const {
        for (int c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    }
};

// Inside the clip volume (|x|, |y|, |z| within w, w positive).
inline bool Inside(const float c[4]) {
    return c[3] > 0.0f && std::fabs(c[0]) <= c[3] && std::fabs(c[1]) <= c[3] && c[2] >= -c[3] && c[2] <= c[3];
}

// A screen position after the divide, in the chip's 12.4 fixed point, and
// its 24-bit depth.
inline void PutXyz(uint8_t* q, const float s[4]) {
    const float w = s[3] != 0.0f ? s[3] : 1e-20f;
    const float x = std::clamp(s[0] / w, 0.0f, 4095.9375f), y = std::clamp(s[1] / w, 0.0f, 4095.9375f);
    const float z = std::clamp(s[2] / w, 0.0f, 16777215.0f);
    WriteU32LE(q, uint32_t(x * 16.0f + 0.5f) & 0xFFFF);
    WriteU32LE(q + 4, uint32_t(y * 16.0f + 0.5f) & 0xFFFF);
    WriteU32LE(q + 8, (uint32_t(z) & 0xFFFFFF) << 4);
    WriteU32LE(q + 12, 0);
}

inline void PutColour(uint8_t* q, const float c[4]) {
    for (int k = 0; k < 4; ++k) WriteU32LE(q + 4 * k, uint32_t(std::clamp(c[k], 0.0f, 255.0f) + 0.5f));
}

inline void PutSt(uint8_t* q, float s, float t) {
    WriteF32LE(q, s);
    WriteF32LE(q + 4, t);
    WriteF32LE(q + 8, 1.0f);
    WriteF32LE(q + 12, 0.0f);
}

}  // namespace vu_host
