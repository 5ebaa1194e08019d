/*
 * Turns a ball by its spin each frame and draws it as a textured sphere. SetMotion stores the spin
 * and frame time, Update turns the orientation by them, and Draw rotates a grid of sphere points
 * by that orientation, projects them and writes the camera-facing triangles to the draw list. Draw
 * changes no motion state, and each of its refusals comes before anything is written to the list.
 */
#include "scene/BallEntity.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "camera/camera/CameraGraphics.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"

namespace {

constexpr float kPi = 3.14159265f;
// Spins below this (radians a second) leave the ball as it is.
constexpr float kStill = 1e-4f;
// Depth test greater-or-equal: the nearer surface wins.
constexpr uint64_t kDepthTestGreaterEqual = 0x50000;

// Expects a unit quaternion; another length would scale the result. A quarter turn about y takes
// (1, 0, 0) to (0, 0, -1).
Vector3 Rotate(const BallQuat& q, const Vector3& v) {
    // v + 2w (u x v) + 2 u x (u x v), u the quaternion's vector part.
    const Vector3 u(q.x, q.y, q.z);
    const Vector3 t = u.Cross(v) * 2.0f;
    return v + t * q.w + u.Cross(t);
}

}  // namespace

void BallEntity::SetMotion(const Vector3& velocity, const Vector3& angularVelocity, bool onGround,
                           float secondsPerFrame) {
    m_secondsPerFrame = secondsPerFrame;
    m_spin = angularVelocity;
    // A ball on the ground with no spin of its own is made to roll: up x velocity over the radius
    // gives (vz, 0, -vx) / kRadius, the spin at which the point touching the ground stands still.
    // The vertical velocity is left out.
    if (onGround && m_spin.LengthSquared() < kStill * kStill)
        m_spin = Vector3(0.0f, 1.0f, 0.0f).Cross(Vector3(velocity.x, 0.0f, velocity.z)) * (1.0f / kRadius);
}

void BallEntity::Update() {
    ++m_updates;
    const float rate = std::sqrt(m_spin.LengthSquared());
    // Keeps the division below away from a zero rate; the negated form also stops a NaN spin from
    // reaching the orientation.
    if (!(rate > kStill)) return;
    const BallVec axis(m_spin.x / rate, m_spin.y / rate, m_spin.z / rate);
    // The frame's turn is rate times seconds: 10 radians a second over 0.02 s turns the ball 0.2
    // radians. Normalising each time keeps rounding errors from building up over many frames.
    m_orientation = QuatNormalised(QuatFromAxisAngle(axis, rate * m_secondsPerFrame) * m_orientation);
}

bool BallEntity::Draw(const CameraGraphics& camera, DrawList& list) const {
    struct Point {
        uint32_t xy, depth;
        float q, s, t;
        Vector3 normal;
    };
    // The extra column repeats the first one's positions with s = 1 instead of 0, so the last
    // slice does not run the texture backwards across the seam.
    constexpr int kColumns = kSlices + 1;
    Point points[(kStacks + 1) * kColumns];
    const Matrix44& toScreen = camera.matrices[CameraGraphics::kWorldToScreen];
    for (int i = 0; i <= kStacks; ++i)
        for (int j = 0; j < kColumns; ++j) {
            const float lat = kPi * float(i) / float(kStacks), lon = 2.0f * kPi * float(j) / float(kSlices);
            const Vector3 n = Rotate(m_orientation, Vector3(std::sin(lat) * std::cos(lon), std::cos(lat),
                                                            std::sin(lat) * std::sin(lon)));
            const Vector3 s = toScreen.Transform(Vector3(m_position.x + kRadius * n.x, m_position.y + kRadius * n.y,
                                                         m_position.z + kRadius * n.z, 1.0f));
            // Triangles are not clipped here, so a single point nearer than the near distance, or
            // off the coordinate range tested below, drops the whole ball for this frame.
            if (!(s.w >= camera.NearDistance())) return false;
            const float x = s.x / s.w, y = s.y / s.w;
            if (!(x >= 0.0f && x < 4095.0f && y >= 0.0f && y < 4095.0f)) return false;
            Point& p = points[i * kColumns + j];
            // Positions carry four fraction bits: 100.5 becomes 1608. The limit of 4095 keeps x
            // below 65520, so it cannot spill into y's upper half.
            p.xy = uint32_t(x * 16.0f) | uint32_t(y * 16.0f) << 16;
            p.depth = uint32_t(std::clamp(s.z / s.w, 0.0f, camera.DepthRange()));
            p.q = 1.0f / s.w;
            p.s = float(j) / float(kSlices);
            p.t = float(i) / float(kStacks);
            p.normal = n;
        }
    // The faces that look at the camera, as triangles.
    const Vector3& eye = camera.GetPosition();
    const Vector3 toEye(eye.x - m_position.x, eye.y - m_position.y, eye.z - m_position.z);
    int faces[kStacks * kSlices * 2][3];
    int count = 0;
    for (int i = 0; i < kStacks; ++i)
        for (int j = 0; j < kSlices; ++j) {
            const int a = i * kColumns + j, b = a + 1, c = a + kColumns, d = c + 1;
            const Vector3 n = points[a].normal + points[b].normal + points[c].normal + points[d].normal;
            // The four normals' sum stands for the whole patch, so both its triangles are kept or
            // dropped together. The direction runs from the ball's centre, which selects the half
            // facing the eye.
            if (n.Dot(toEye) <= 0.0f) continue;
            // In the top row a and b meet at the pole, and in the bottom row c and d do, so the
            // triangle holding both would have no area.
            if (i > 0) {
                faces[count][0] = a, faces[count][1] = b, faces[count][2] = c;
                ++count;
            }
            if (i < kStacks - 1) {
                faces[count][0] = b, faces[count][1] = d, faces[count][2] = c;
                ++count;
            }
        }
    if (count == 0) return false;
    if (m_texture != nullptr) m_texture->Draw(list);
    list.OpenDirect();
    // Two register writes for the depth test and primitive, then three for each of a triangle's
    // three vertices: 100 triangles make 902. The total must stay below 0x8000, the flag bit
    // joined to it in the next line.
    const uint32_t loops = 2 + 3 * 3 * uint32_t(count);
    list.AppendQuad(loops | 0x8000u, 0x10000000u, 0xE, 0);
    list.AppendQuad(uint32_t(kDepthTestGreaterEqual), 0, platform::kGsRegTest_1, 0);
    const uint32_t textured = m_texture != nullptr ? platform::kGsPrimTme : 0;
    list.AppendQuad(platform::kGsTriangle | textured, 0, platform::kGsRegPrim, 0);
    for (int f = 0; f < count; ++f)
        for (int k = 0; k < 3; ++k) {
            const Point& p = points[faces[f][k]];
            // Texture coordinates are sent multiplied by q, and the chip divides by q at each
            // pixel, which keeps the texture in perspective.
            list.AppendQuad(std::bit_cast<uint32_t>(p.s * p.q), std::bit_cast<uint32_t>(p.t * p.q), platform::kGsRegSt, 0);
            list.AppendQuad(0x80808080u, std::bit_cast<uint32_t>(p.q), platform::kGsRegRgbaq, 0);
            // Writing the position submits the vertex with the current ST and colour, so it has to
            // come last of the three.
            list.AppendQuad(p.xy, p.depth, platform::kGsRegXyz2, 0);
        }
    list.CloseDirect();
    ++m_draws;
    return true;
}
