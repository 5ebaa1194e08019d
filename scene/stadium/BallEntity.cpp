/*
 * Carries the ball's state through three steps: a live Update pulls an AiBallState through
 * ms_source and converts it to centimetres, RecordState packs the pose into 32-bit words, and
 * PlaybackState overwrites the same members with a blend of two such records. Draw reads the
 * result through GetPositionMetres, because the drawing works in metres. The RecordWord offsets
 * are the contract between recording and playback, so both must change together. Building a ball
 * also makes it m_instance, through which the shadow finds it.
 */
#include "scene/stadium/BallEntity.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "camera/camera/CameraGraphics.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"
#include "scene/stadium/RecordWords.h"

namespace {

constexpr float kPi = 3.14159265f;
// Depth test greater-or-equal: the nearer surface wins.
constexpr uint64_t kDepthTestGreaterEqual = 0x50000;
// Below this dot product two orientations are far enough apart for the
// spherical weights.
constexpr float kSlerpLimit = 0.99999899f;

// The record's words (4 bytes each); words not named are not written.
enum RecordWord : int {
    kPositionWord = 0,
    kSpinWord = 8,
    kOrientationWord = 12,  // x, y, z, w
    kSpeedWord = 16,
    kHeldWord = 17,
    kVelocityWord = 20,
};

// Expects a unit quaternion: the shortened formula has no division by the squared length, so any
// other length would also scale the result.
Vector3 Rotate(const BallQuat& q, const Vector3& v) {
    // v + 2w (u x v) + 2 u x (u x v), u the quaternion's vector part.
    const Vector3 u(q.x, q.y, q.z);
    const Vector3 t = u.Cross(v) * 2.0f;
    return v + t * q.w + u.Cross(t);
}

using scene_record::GetVector;
using scene_record::PutVector;

// The record stores x, y, z, w, while BallQuat's braces take w first, so the members are filled by
// name here.
BallQuat GetQuat(const uint32_t* record) {
    BallQuat q;
    q.x = std::bit_cast<float>(record[kOrientationWord]);
    q.y = std::bit_cast<float>(record[kOrientationWord + 1]);
    q.z = std::bit_cast<float>(record[kOrientationWord + 2]);
    q.w = std::bit_cast<float>(record[kOrientationWord + 3]);
    return q;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

// Spherical interpolation along the shorter arc, not renormalised.
BallQuat Slerp(const BallQuat& a, BallQuat b, float t) {
    // The cosine of the angle between the two. A quaternion and its negative are the same
    // rotation, so a negative value means that flipping b gives the shorter way round.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f) {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    float wa = 1.0f - t, wb = t;
    // Near a dot product of 1 the sine goes to zero and the divisions below would blow up, and
    // rounding could even push d past acos's range. Such close orientations keep the linear
    // weights. Example: d = 0.5 and t = 0.5 give theta = 1.047 and both weights 0.5 / 0.866 =
    // 0.577.
    if (d < kSlerpLimit) {
        const float theta = std::acos(d), s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return {a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
}

}  // namespace

// Copies the AI ball straight away, without asking for the live flag, so the pose is usable before
// the first live Update.
BallEntity::BallEntity() : ZelEntity(0), ReplayRecordable(kRecordBytes) {
    m_instance = this;
    AiBallState ai;
    if (ms_source != nullptr && ms_source(ai)) UpdateFromAiBall(ai);
}

// A newer ball may already have taken over m_instance; destroying the older one must not clear it.
BallEntity::~BallEntity() {
    if (m_instance == this) m_instance = nullptr;
}

Vector3 BallEntity::GetPositionMetres() const {
    return Vector3(m_position.x / kCentimetresPerMetre, m_position.y / kCentimetresPerMetre,
                   m_position.z / kCentimetresPerMetre, 1.0f);
}

// Metres become centimetres, but spin and orientation are copied as they are. The heading is the
// direction of travel scaled to length 100, not a unit vector: a velocity of (3, 0, 4) m/s gives a
// speed of 500 and a heading of (60, 0, 80). A ball at rest gets a zero heading, which avoids
// dividing by zero.
void BallEntity::UpdateFromAiBall(const AiBallState& ai) {
    const float c = kCentimetresPerMetre;
    m_position = Vector3(ai.position.x * c, ai.position.y * c, ai.position.z * c, 1.0f);
    m_velocity = Vector3(ai.velocity.x * c, ai.velocity.y * c, ai.velocity.z * c, 0.0f);
    const float length = std::sqrt(ai.velocity.LengthSquared());
    m_speed = length * c;
    m_heading = length > 0.0f ? Vector3(ai.velocity.x / length * c, ai.velocity.y / length * c,
                                        ai.velocity.z / length * c, 0.0f)
                              : Vector3();
    m_orientation = ai.orientation;
    m_spin = ai.spin;
    m_held = ai.possessionState == kHeldPossession ? 1 : 0;
}

// The counter counts live calls, even those where the source has no ball to give; the pose then
// stays as it was.
void BallEntity::Update() {
    if (m_live != 1) return;
    ++m_updates;
    AiBallState ai;
    if (ms_source != nullptr && ms_source(ai)) UpdateFromAiBall(ai);
}

// Floats are stored by bit pattern, so playback gets back exactly the values recorded.
void BallEntity::RecordState(uint32_t* record) {
    PutVector(record, kPositionWord, m_position);
    PutVector(record, kSpinWord, m_spin);
    record[kOrientationWord] = std::bit_cast<uint32_t>(m_orientation.x);
    record[kOrientationWord + 1] = std::bit_cast<uint32_t>(m_orientation.y);
    record[kOrientationWord + 2] = std::bit_cast<uint32_t>(m_orientation.z);
    record[kOrientationWord + 3] = std::bit_cast<uint32_t>(m_orientation.w);
    record[kSpeedWord] = std::bit_cast<uint32_t>(m_speed);
    record[kHeldWord] = uint32_t(m_held);
    PutVector(record, kVelocityWord, m_velocity);
}

// A weight of 0 gives the earlier record's position, speed and velocity, 1 the later one's. The
// last argument is ignored: the spin is integrated over m_secondsPerFrame, which must therefore
// match the recorded frame's length.
void BallEntity::PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float) {
    const float t = weight;
    const Vector3 position = Lerp(GetVector(previous, kPositionWord), GetVector(next, kPositionWord), t);
    m_position = Vector3(position.x, position.y, position.z, 1.0f);
    const BallQuat a = GetQuat(previous), b = GetQuat(next);
    BallQuat q;
    // If the ball is held in either record, its orientation is blended between the two; only a
    // ball free in both is turned by its spin.
    if (previous[kHeldWord] != 0 || next[kHeldWord] != 0) {
        q = Slerp(a, b, t);
    } else {
        // The spin of the earlier frame carried over the part of a frame.
        const Vector3 spin = GetVector(previous, kSpinWord);
        // The rotation vector for this part of the frame: its length is the angle in radians, its
        // direction the axis. A spin of 6 rad/s at weight 0.5 and 1/60 s gives 0.05 rad. A zero
        // angle has no axis to divide out, hence the separate branch below.
        const Vector3 w = spin * (t * m_secondsPerFrame);
        const float angle = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        q = a;
        if (angle > 0.0f)
            q = QuatNormalised(QuatFromAxisAngle(BallVec(w.x / angle, w.y / angle, w.z / angle), angle) * a);
        else
            q = QuatNormalised(a);
    }
    m_orientation = q;
    const float speedA = std::bit_cast<float>(previous[kSpeedWord]), speedB = std::bit_cast<float>(next[kSpeedWord]);
    m_speed = speedA + (speedB - speedA) * t;
    m_velocity = Lerp(GetVector(previous, kVelocityWord), GetVector(next, kVelocityWord), t);
}

// Rain takes the night picture even by day.
const char* BallEntity::EnvmapName(int32_t weather, int32_t timeOfDay) {
    return weather == 2 || timeOfDay == 1 ? "_ball_env_night1.pim" : "_ball_env_day1.pim";
}

// Snow is tested first, so language 3 in snow gets its own snow skin; null means the default
// panels stay.
const char* BallEntity::SkinName(int32_t weather, int32_t language) {
    if (weather == 3) return language == 3 ? "ball_spanish_snow.pim" : "ballsnow.pim";
    return language == 3 ? "ball_spanish.pim" : nullptr;
}

// The result speaks only for the skin; a failed environment picture is not reported. The loader is
// called without a test, so it must not be null.
bool BallEntity::LoadEnvmapTexture(const char* directory, int32_t weather, int32_t timeOfDay, int32_t language,
                                   PictureLoader load) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/ball/%s", directory, EnvmapName(weather, timeOfDay));
    load(path, kEnvmapTexture);
    const char* skin = SkinName(weather, language);
    if (skin == nullptr) return false;
    std::snprintf(path, sizeof path, "%s/ball/%s", directory, skin);
    return load(path, kSkinTexture);
}

// Works in two passes: all points are projected and checked first, and only then is anything
// appended, so a refused ball leaves the list untouched.
bool BallEntity::Draw(const CameraGraphics& camera, DrawList& list) const {
    if (m_hidden != 0) return false;
    struct Point {
        uint32_t xy, depth;
        float q, s, t;
        Vector3 normal;
    };
    // One column more than there are slices: the last lies on the first but has s = 1 instead of
    // 0, so the texture closes without running backwards across the seam.
    constexpr int kColumns = kSlices + 1;
    Point points[(kStacks + 1) * kColumns];
    const Matrix44& toScreen = camera.matrices[CameraGraphics::kWorldToScreen];
    const Vector3 centre = GetPositionMetres();
    for (int i = 0; i <= kStacks; ++i)
        for (int j = 0; j < kColumns; ++j) {
            const float lat = kPi * float(i) / float(kStacks), lon = 2.0f * kPi * float(j) / float(kSlices);
            const Vector3 n = Rotate(m_orientation, Vector3(std::sin(lat) * std::cos(lon), std::cos(lat),
                                                            std::sin(lat) * std::sin(lon)));
            const Vector3 s = toScreen.Transform(
                Vector3(centre.x + kRadius * n.x, centre.y + kRadius * n.y, centre.z + kRadius * n.z, 1.0f));
            // Written as a negated comparison so that a NaN is refused as well.
            if (!(s.w >= camera.NearDistance())) return false;
            const float x = s.x / s.w, y = s.y / s.w;
            // The limit keeps each coordinate within 16 bits once multiplied by 16 (4095 * 16 =
            // 65520), so x cannot spill into y's half of the word.
            if (!(x >= 0.0f && x < 4095.0f && y >= 0.0f && y < 4095.0f)) return false;
            Point& p = points[i * kColumns + j];
            p.xy = uint32_t(x * 16.0f) | uint32_t(y * 16.0f) << 16;
            p.depth = uint32_t(std::clamp(s.z / s.w, 0.0f, camera.DepthRange()));
            p.q = 1.0f / s.w;
            p.s = float(j) / float(kSlices);
            p.t = float(i) / float(kStacks);
            p.normal = n;
        }
    // The faces that look at the camera, as triangles.
    const Vector3& eye = camera.GetPosition();
    const Vector3 toEye(eye.x - centre.x, eye.y - centre.y, eye.z - centre.z);
    int faces[kStacks * kSlices * 2][3];
    int count = 0;
    for (int i = 0; i < kStacks; ++i)
        for (int j = 0; j < kSlices; ++j) {
            const int a = i * kColumns + j, b = a + 1, c = a + kColumns, d = c + 1;
            // The sum of the corner normals points out of the panel; its length does not matter,
            // since only the sign of the dot product is used.
            const Vector3 n = points[a].normal + points[b].normal + points[c].normal + points[d].normal;
            if (n.Dot(toEye) <= 0.0f) continue;
            // In the top ring a and b are both the pole, and in the bottom ring c and d are, so
            // one triangle of each panel there would have no area and is left out.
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
    // Must equal the number of quads appended after the tag: two for the state, then three for
    // each of a triangle's three corners. 40 triangles make 362.
    const uint32_t loops = 2 + 3 * 3 * uint32_t(count);
    list.AppendQuad(loops | 0x8000u, 0x10000000u, 0xE, 0);
    list.AppendQuad(uint32_t(kDepthTestGreaterEqual), 0, platform::kGsRegTest_1, 0);
    const uint32_t textured = m_texture != nullptr ? platform::kGsPrimTme : 0;
    list.AppendQuad(platform::kGsTriangle | textured, 0, platform::kGsRegPrim, 0);
    for (int f = 0; f < count; ++f)
        for (int k = 0; k < 3; ++k) {
            const Point& p = points[faces[f][k]];
            // The texture coordinates go in multiplied by q, which the chip divides out again at
            // each pixel for correct perspective. The position comes last because writing it is
            // what submits the vertex.
            list.AppendQuad(std::bit_cast<uint32_t>(p.s * p.q), std::bit_cast<uint32_t>(p.t * p.q), platform::kGsRegSt, 0);
            list.AppendQuad(0x80808080u, std::bit_cast<uint32_t>(p.q), platform::kGsRegRgbaq, 0);
            list.AppendQuad(p.xy, p.depth, platform::kGsRegXyz2, 0);
        }
    list.CloseDirect();
    ++m_draws;
    return true;
}
