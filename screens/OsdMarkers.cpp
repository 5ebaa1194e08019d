/*
 * Draws the match's overlay marks: rings, zones, icons, arrows and a gauge, with arrows at the
 * picture's edge for players out of view. Holders link themselves into one list by kind; DrawAll
 * sets the drawing state and calls them in turn, and a holder picks the marks of its kind from
 * OSD. Sprite makers turn positions in metres into centimetre sprites without drawing, and small
 * functions beside them draw the result. Edge arrows share one static frame, which
 * OsdIndicators::Begin must fill before Draw gives anything. The penalty textures stand apart,
 * with their own loading and removal.
 */
#include "screens/OsdMarkers.h"

#include <cmath>

#include "ai/framework/AiInterface.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FileSystem.h"
#include "core/FrameCount.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "screens/OnScreenDisplay.h"

namespace {

constexpr float kDegreesPerRadian = 57.2958f;
// Marks are placed in metres, overlay sprites in centimetres.
constexpr float kCm = 100.0f;
constexpr uint8_t kIconBacking = 7, kOffscreenArrow = 13, kArrowBand = 15, kArrowOutline = 16;
constexpr uint8_t kAreaGround = 21, kTargetRingSlot = 22, kGaugeSlot = 23;
// Indexed by icon number, and not in slot order: icon 1 is slot 6.
constexpr uint8_t kIconSlots[4] = {3, 6, 5, 4};

// The display's vertical scale against the 512 lines the sizes were set for.
float LineScale() { return float(GetDisplaySettings().displayHeight) / 512.0f; }

// Draws in array order, so a backing must come before what lies on it. The result counts the
// sprites DrawOverlaySprite reported as drawn.
int32_t DrawSprites(DrawList& list, const CameraGraphics& camera, const OverlaySprite* sprites, int32_t count) {
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i) drawn += DrawOverlaySprite(sprites[i], list, camera) ? 1 : 0;
    return drawn;
}

}  // namespace

namespace OsdMarkers {

OverlaySprite RingSprite(const Vector3& at, uint8_t r, uint8_t g, uint8_t b, bool flag, bool second, uint32_t frame) {
    // Without the flag the slot is 1 and second is ignored; with it, second chooses between 2 and
    // 0.
    const uint8_t slot = !flag ? 1 : second ? 2 : 0;
    OverlaySprite s(Colour(r, g, b, 128), slot, OverlaySprite::kGround, at.x * kCm, 0.0f, at.z * kCm, 75.0f, 75.0f);
    // Three degrees a frame, a full turn in 120 frames: frame 50 gives 150 degrees, and frame 130
    // gives 30.
    s.rotation = float((frame * 3u) % 360u);
    return s;
}

OverlaySprite TargetRingSprite(const Vector3& at, uint8_t alpha) {
    return OverlaySprite(Colour(64, 127, 64, alpha), kTargetRingSlot, OverlaySprite::kGround, at.x * kCm, 0.0f,
                         at.z * kCm, 75.0f, 75.0f);
}

void AreaSprites(const Vector3& at, int32_t type, int32_t sizeCode, OverlaySprite out[2]) {
    // Half sizes in centimetres: code 26 makes a zone 5 metres across, 25 one of 6 metres, and
    // other codes one of 4.
    const float size = sizeCode == 26 ? 250.0f : sizeCode == 25 ? 300.0f : 200.0f;
    // Types 1 to 3 count down from slot 20; any other type, 4 included, takes 17.
    const uint8_t mark = type == 1 ? 20 : type == 2 ? 19 : type == 3 ? 18 : 17;
    out[0] = OverlaySprite(Colour(32, 32, 32, 48), kAreaGround, OverlaySprite::kGround, at.x * kCm, 0.0f, at.z * kCm,
                           size, size);
    out[1] = OverlaySprite(Colour(128, 128, 128, 128), mark, OverlaySprite::kGround, at.x * kCm, 0.0f, at.z * kCm,
                           size, size);
}

// Makes the backing and the icon at the same spot, backing first. The vertical sizes follow
// lineScale, so a display of 256 lines halves them.
void HeadIconSprites(int32_t icon, const Vector3& at, float height, float lineScale, OverlaySprite out[2]) {
    // The height is in centimetres and goes 1.4 metres further up: 80 puts the icon 2.2 metres
    // above the given position.
    const float y = (height / 100.0f + 1.4f) * kCm + at.y * kCm;
    // An icon outside 0 to 3 falls back to the first one's slot.
    const uint8_t slot = icon >= 0 && icon < 4 ? kIconSlots[icon] : kIconSlots[0];
    for (int32_t i = 0; i < 2; ++i)
        out[i] = OverlaySprite(Colour(128, 128, 128, 128), i == 0 ? kIconBacking : slot, OverlaySprite::kCameraFacing,
                               at.x * kCm, y, at.z * kCm, 70.0f, 140.0f * lineScale, 14.0f, 28.0f * lineScale,
                               48.0f, 96.0f * lineScale);
}

void ArrowSprites(const Vector3& at, float angle, OverlaySprite out[2]) {
    // 300 long and 80 wide, starting a metre ahead of the ball.
    const float ahead = 100.0f + 150.0f;
    // The sprite is placed by its middle, 250 ahead, and its half length of 150 makes it run from
    // 100 to 400. Angle 0 points along x, a quarter turn along z.
    const float x = at.x * kCm + std::cos(angle) * ahead, z = at.z * kCm + std::sin(angle) * ahead;
    out[0] = OverlaySprite(Colour(128, 200, 200, 128), kArrowBand, OverlaySprite::kGround, x, 0.0f, z, 150.0f, 40.0f);
    out[1] = OverlaySprite(Colour(128, 128, 128, 255), kArrowOutline, OverlaySprite::kGround, x, 0.0f, z, 150.0f, 40.0f);
    for (int32_t i = 0; i < 2; ++i) out[i].rotation = angle * kDegreesPerRadian;
}

// The gauge is 100 units tall for a height of 1 and centred on the picture's middle, 2048. Its 16
// segments are then 6.25 tall; segment 0 has its middle at -46.875 and segment 15 at +46.875.
OverlaySprite GaugeSegment(int32_t column, float x, float height, int32_t segment) {
    const float total = 100.0f * height, step = total / 16.0f;
    const float top = -total * 0.5f + step * float(segment);
    OverlaySprite s(column == 0 ? Colour(127, 0, 0, 127) : Colour(0, 0, 127, 127), kGaugeSlot, OverlaySprite::kScreen,
                    2048.0f + x, 2048.0f + top + step * 0.5f, 0.0f, 10.0f, step * 0.5f);
    // The texture's outer twentieths show just at the column's two ends. Inner segments run from
    // 0.05 to 0.95, so the joints do not repeat the end pieces.
    s.t0 = segment == 0 ? 0.0f : 0.05f;
    s.t1 = segment == 15 ? 1.0f : 0.95f;
    return s;
}

int32_t Ring(DrawList& list, const CameraGraphics& camera, const Vector3& at, uint8_t r, uint8_t g, uint8_t b,
             bool flag, bool second) {
    const OverlaySprite s = RingSprite(at, r, g, b, flag, second, gFrameNum);
    return DrawSprites(list, camera, &s, 1);
}

int32_t TargetRing(DrawList& list, const CameraGraphics& camera, const Vector3& at, uint8_t alpha) {
    const OverlaySprite s = TargetRingSprite(at, alpha);
    return DrawSprites(list, camera, &s, 1);
}

int32_t Area(DrawList& list, const CameraGraphics& camera, const Vector3& at, int32_t type, int32_t sizeCode) {
    OverlaySprite s[2];
    AreaSprites(at, type, sizeCode, s);
    return DrawSprites(list, camera, s, 2);
}

int32_t HeadIcon(int32_t icon, DrawList& list, const CameraGraphics& camera, const Vector3& at, float height) {
    OverlaySprite s[2];
    HeadIconSprites(icon, at, height, LineScale(), s);
    return DrawSprites(list, camera, s, 2);
}

int32_t Arrow(float angle, DrawList& list, const CameraGraphics& camera, const Vector3& at) {
    OverlaySprite s[2];
    ArrowSprites(at, angle, s);
    return DrawSprites(list, camera, s, 2);
}

int32_t Gauge(DrawList& list, const CameraGraphics& camera, float x0, float x1, float height) {
    // Written as a negation so that a NaN is turned away along with zero and negative heights.
    if (!(height > 0.0f)) return 0;
    int32_t drawn = 0;
    for (int32_t column = 0; column < 2; ++column)
        for (int32_t segment = 0; segment < 16; ++segment) {
            const OverlaySprite s = GaugeSegment(column, column == 0 ? x0 : x1, height, segment);
            drawn += DrawSprites(list, camera, &s, 1);
        }
    return drawn;
}

}  // namespace OsdMarkers

// ---- Off-screen indicators ----

struct OsdIndicators::Frame {
    // On the ground, with w at 1 so that the matrix and the planes can be applied to it as it
    // stands.
    Vector3 centre;
    Vector3 edgePlanes[kEdges];  // over (x, y, z, 1) in metres: positive inside
    // Arrows accepted at each edge since the last reset; Draw refuses more once limit is reached.
    int32_t counts[kEdges] = {};
    int32_t limit = 8;
    bool usable = false;
};

// One frame serves all callers, so a new Begin replaces the planes and counts of the one before.
OsdIndicators::Frame& OsdIndicators::TheFrame() {
    static Frame frame;
    return frame;
}

bool OsdIndicators::Begin(const CameraGraphics& camera, const Vector3& centre) {
    Frame& f = TheFrame();
    // Cleared first, so that after a failed Begin Draw refuses instead of using old planes.
    f.usable = false;
    const Matrix44& m = camera.matrices[CameraGraphics::kWorldToScreen];
    const Vector3 c(centre.x, 0.0f, centre.z, 1.0f);
    const Vector3 projected = m.Transform(c);
    // Too near the camera (w in metres) to point from.
    if (!(projected.w * kCm >= 150.0f)) return false;
    const DisplaySettings& display = GetDisplaySettings();
    // Keeps 31/32 of the picture: a width of 640 gives a half width of 310, with edges at 1738 and
    // 2358 around the middle, 2048.
    const float halfWidth = float(display.displayWidth) * 0.96875f * 0.5f;
    const float halfHeight = float(display.displayHeight) * 0.96875f * 0.5f;
    // The world plane through an edge line of the picture: screen x = e is
    // column 0 - e x column 3 of the (row-vector) matrix.
    auto plane = [&](int32_t axis, float edge, float sign) {
        return Vector3(sign * (m.m[0][axis] - edge * m.m[0][3]), sign * (m.m[1][axis] - edge * m.m[1][3]),
                       sign * (m.m[2][axis] - edge * m.m[2][3]), sign * (m.m[3][axis] - edge * m.m[3][3]));
    };
    // With w positive, screen x >= e means column 0 - e x column 3 gives at least 0. The right and
    // bottom edges keep the smaller side instead, hence the negative sign.
    f.edgePlanes[kLeft] = plane(0, 2048.0f - halfWidth, 1.0f);
    f.edgePlanes[kRight] = plane(0, 2048.0f + halfWidth, -1.0f);
    f.edgePlanes[kTop] = plane(1, 2048.0f - halfHeight, 1.0f);
    f.edgePlanes[kBottom] = plane(1, 2048.0f + halfHeight, -1.0f);
    f.centre = c;
    f.usable = true;
    // Each successful Begin starts again with empty counts and room for eight arrows an edge.
    ResetEight();
    return true;
}

void OsdIndicators::ResetFour() {
    Frame& f = TheFrame();
    f.limit = 4;
    for (int32_t& count : f.counts) count = 0;
}

void OsdIndicators::ResetEight() {
    // ResetFour clears the counts but also sets the limit to 4, so the limit is raised after it.
    ResetFour();
    TheFrame().limit = 8;
}

int32_t OsdIndicators::EdgeCount(int32_t edge) { return edge >= 0 && edge < kEdges ? TheFrame().counts[edge] : 0; }

// Follows the ground line from the frame's centre to the target and puts an arrow where it first
// leaves the picture. The camera must be the one given to Begin, since the planes come from its
// matrix. False means no arrow: target in view, edge full or nothing to point at. The list may be
// null to get the sprite without drawing it.
bool OsdIndicators::Draw(DrawList* list, const CameraGraphics& camera, const Vector3& target, uint8_t r, uint8_t g,
                         uint8_t b, bool alternateSize, int32_t* edgeOut, OverlaySprite* spriteOut) {
    Frame& f = TheFrame();
    if (!f.usable) return false;
    const Vector3 to(target.x - f.centre.x, 0.0f, target.z - f.centre.z, 0.0f);
    const float distance = std::sqrt(to.x * to.x + to.z * to.z);
    // A target on the centre itself gives no direction, and dividing by its distance would fail.
    if (!(distance > 0.0f)) return false;
    const Vector3 d(to.x / distance, 0.0f, to.z / distance, 0.0f);
    // Starting from the target's distance leaves out edges crossed beyond it. If none lies nearer,
    // edge stays -1 and the target needs no arrow.
    float best = distance;
    int32_t edge = -1;
    for (int32_t e = 0; e < kEdges; ++e) {
        const Vector3& p = f.edgePlanes[e];
        const float denominator = p.x * d.x + p.y * d.y + p.z * d.z;
        // The line runs parallel to this edge and never crosses it.
        if (denominator == 0.0f) continue;
        const float t = -(p.x * f.centre.x + p.y * f.centre.y + p.z * f.centre.z + p.w) / denominator;
        // Negative t lies behind the centre. With a target 30 metres off and edges crossed at 12
        // and 20, the one at 12 wins.
        if (t > 0.0f && t < best) {
            best = t;
            edge = e;
        }
    }
    if (edge < 0 || f.counts[edge] >= f.limit) return false;
    ++f.counts[edge];
    if (edgeOut != nullptr) *edgeOut = edge;
    const Matrix44& m = camera.matrices[CameraGraphics::kWorldToScreen];
    const Vector3 crossing = m.Transform(Vector3(f.centre.x + d.x * best, 0.0f, f.centre.z + d.z * best, 1.0f));
    const Vector3 from = m.Transform(f.centre);
    // Dividing by a w of zero or less would give a meaningless screen position.
    if (!(crossing.w > 0.0f) || !(from.w > 0.0f)) return false;
    const float cx = crossing.x / crossing.w, cy = crossing.y / crossing.w;
    float dx = cx - from.x / from.w, dy = cy - from.y / from.w;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) dx /= length, dy /= length;
    // Centimetres past the edge become the alpha, up to 128, which is full strength in the GS's
    // blending. Half a metre outside gives 50, and from 1.28 metres on the arrow is solid, so it
    // fades in as the target leaves.
    const float beyond = (distance - best) * kCm;
    const uint32_t alpha = beyond > 128.0f ? 128u : uint32_t(beyond);
    // A constant size on screen: 40 (50) units at the picture's scale.
    const float size = (alternateSize ? 50.0f : 40.0f) * 512.0f / 1496.0f;
    OverlaySprite s(OsdMarkers::Colour(r >> 1, g >> 1, b >> 1, alpha), kOffscreenArrow, OverlaySprite::kScreen,
                    cx - dx * size, cy - dy * size, 0.0f, size * 0.5f, size * 0.5f);
    // The sprite's middle was set back by its full size toward the centre, which keeps it inside
    // the edge. The turn is taken on the screen, not on the ground.
    s.rotation = std::atan2(dy, dx) * kDegreesPerRadian;
    if (spriteOut != nullptr) *spriteOut = s;
    if (list != nullptr) DrawOverlaySprite(s, *list, camera);
    return true;
}

// ---- The holders ----

namespace {
// Head of a list linked through the holders themselves; it does not own them.
OsdResourceHolder* gHolders = nullptr;
}  // namespace

OsdResourceHolder::OsdResourceHolder(int32_t kind) : m_kind(kind) {
    // Kept in kind order.
    OsdResourceHolder** at = &gHolders;
    while (*at != nullptr && (*at)->m_kind <= kind) at = &(*at)->m_next;
    // The walk passes equal kinds, so holders of one kind stay in the order they were made: adding
    // 2 to 1, 2, 3 puts it after the old 2.
    m_next = *at;
    *at = this;
}

OsdResourceHolder::~OsdResourceHolder() {
    for (OsdResourceHolder** at = &gHolders; *at != nullptr; at = &(*at)->m_next)
        if (*at == this) {
            *at = m_next;
            // The link now points past this holder and may be null, so the loop must not step on
            // from it.
            break;
        }
}

int32_t OsdResourceHolder::Count() {
    int32_t count = 0;
    for (const OsdResourceHolder* h = gHolders; h != nullptr; h = h->m_next) ++count;
    return count;
}

int32_t OsdResourceHolder::DrawAll(DrawList& list, const CameraGraphics& camera) {
    int32_t drawn = 0;
    bool stateSet = false;
    for (const OsdResourceHolder* h = gHolders; h != nullptr; h = h->m_next) {
        // The state is set once, ahead of the first holder; with no holders nothing is added to
        // the list.
        if (!stateSet) {
            list.OpenDirect();
            // One tag and three register writes of 16 bytes each. The tag's count of 3 must match
            // the writes that follow.
            uint8_t* p = list.Reserve(4 * 16);
            gsword::PutAdTag(p, 3);
            gsword::PutAd(p + 16, platform::kGsRegTest_1, 0x30000);  // depth always: over the pitch
            gsword::PutAd(p + 32, platform::kGsRegAlpha_1, 0x44);    // source over the frame
            gsword::PutAd(p + 48, platform::kGsRegTexflush, 0);
            // Closed before any holder adds its sprites.
            list.CloseDirect();
            stateSet = true;
        }
        drawn += h->Draw(list, camera);
    }
    return drawn;
}

int32_t OsdResourceHolder::Draw(DrawList& list, const CameraGraphics& camera) const {
    const OSD& display = OSD::Instance();
    // The gauge has no marks: its height comes from OSD directly.
    if (m_kind == kGaugeKind)
        return OsdMarkers::Gauge(list, camera, OSD::kGaugeColumns[0], OSD::kGaugeColumns[1], OSD::GaugeHeight());
    int32_t drawn = 0;
    // Counts this kind's target marks in this call, so icons and zones go round in fours: the
    // fifth looks like the first.
    int32_t targets = 0;
    bool indicators = false;
    for (int32_t i = 0; i < display.GetFrameMarkCount(); ++i) {
        const OSD::Mark& mark = display.GetFrameMark(i);
        if (mark.kind != m_kind) continue;
        switch (mark.type) {
        case OSD::kPlayerMark: {
            drawn += OsdMarkers::Ring(list, camera, mark.position, mark.red, mark.green, mark.blue, mark.value != 0,
                                      false);
            // And an arrow at the picture's edge when he is out of view.
            if (!indicators) {
                // Begun at the first player mark and kept for the rest, because another Begin
                // would clear the edge counts. If it fails, the ring is still drawn and the next
                // player mark tries again.
                indicators = OsdIndicators::Begin(camera, Ai::Interface::GetLastFocusPoint());
                if (!indicators) break;
            }
            drawn += OsdIndicators::Draw(&list, camera, mark.position, mark.red, mark.green, mark.blue, mark.value != 0)
                         ? 1
                         : 0;
            break;
        }
        case OSD::kSmallMark:
            drawn += OsdMarkers::Ring(list, camera, mark.position, mark.red, mark.green, mark.blue, true, true);
            break;
        case OSD::kTargetMark:
            // Taken targets wear their button's icon, free ones mark a zone.
            if (mark.value == 0)
                drawn += OsdMarkers::HeadIcon(targets % 4, list, camera, mark.position, 80.0f);
            else
                drawn += OsdMarkers::Area(list, camera, mark.position, targets % 4 + 1, 0);
            ++targets;
            break;
        case OSD::kAimMark: drawn += OsdMarkers::Arrow(mark.angle, list, camera, mark.position); break;
        case OSD::kLandingMark: {
            // Fading in as the ball comes down.
            const int32_t left = mark.value < 0 ? 0 : mark.value > 80 ? 80 : mark.value;
            // Landing marks come in centimetres, unlike the others, and the ring maker multiplies
            // by 100 again.
            const Vector3 metres(mark.position.x / kCm, 0.0f, mark.position.z / kCm, 1.0f);
            drawn += OsdMarkers::TargetRing(list, camera, metres, uint8_t(128 - left));
            break;
        }
        default: break;
        }
    }
    return drawn;
}

// ---- The penalty's pictures ----

OsdPenaltyTextures::OsdPenaltyTextures() {
    const char* const files[2] = {kSpotFile, kBoxFile};
    for (int32_t i = 0; i < 2; ++i) {
        // A texture that is already loaded is used as it is and not owned. With neither texture
        // nor file the id stays negative.
        m_ids[i] = TexManager::GetTexId(files[i]);
        if (m_ids[i] < 0 && FileSystem::FileExists(files[i])) {
            m_ids[i] = TexManager::LoadTexture(files[i], Texture::kPath3, Texture::kPath3, nullptr, 0);
            // Ownership is taken just for a load that worked; the destructor goes by this flag.
            m_owned[i] = m_ids[i] >= 0;
        }
    }
}

// Removes what this object loaded itself and leaves shared textures alone. The lookup first makes
// sure the texture is still there, in case it has been removed already.
OsdPenaltyTextures::~OsdPenaltyTextures() {
    for (int32_t i = 0; i < 2; ++i)
        if (m_owned[i] && TexManager::GetTexture(m_ids[i]) != nullptr) TexManager::RemoveTex(m_ids[i]);
}
