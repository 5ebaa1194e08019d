#pragma once
// What the match's display draws on and over the pitch: the sprite recipes
// of its markers (rings under the controlled players, pass icons over the
// set-piece targets, zone markers, the aim arrow, the landing ring, the
// two-column power gauge), the arrows at the picture's edge toward players
// out of view, and the resource holders that draw each frame's recorded
// markers by kind. Sprite slots are those of gfx/OverlaySprite.h.
#include <cstdint>

#include "core/Vector3.h"
#include "gfx/OverlaySprite.h"

class CameraGraphics;
class DrawList;

namespace OsdMarkers {

// RGB with the alpha on top (128 opaque), red in the low byte.
constexpr uint32_t Colour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// The recipes; positions in metres, sprites in centimetres.
// A ring on the ground, turning 3 degrees a frame: slot 1, or with the
// flag 2 (second flag) or 0.
OverlaySprite RingSprite(const Vector3& at, uint8_t r, uint8_t g, uint8_t b, bool flag, bool second, uint32_t frame);
OverlaySprite TargetRingSprite(const Vector3& at, uint8_t alpha);
// The zone's dark ground and its mark by type (1 to 3, other); the size by
// the size code (26: 250, 25: 300, else 200).
void AreaSprites(const Vector3& at, int32_t type, int32_t sizeCode, OverlaySprite out[2]);
// The backing and the icon (0 cross, 1 circle, 2 square, 3 triangle) raised
// above the point by height / 100 + 1.4 metres, facing the camera.
void HeadIconSprites(int32_t icon, const Vector3& at, float height, float lineScale, OverlaySprite out[2]);
// The aim: an arrow on the ground turned by the angle (radians), its band
// under its outline.
void ArrowSprites(const Vector3& at, float angle, OverlaySprite out[2]);
// One segment (0 to 15) of a gauge column (0 red, 1 blue) at x (pixels from
// the screen's centre), `height` the match's gauge value.
OverlaySprite GaugeSegment(int32_t column, float x, float height, int32_t segment);

// The drawing forms: each draws what its recipe makes into the list.
int32_t Ring(DrawList& list, const CameraGraphics& camera, const Vector3& at, uint8_t r, uint8_t g, uint8_t b,
             bool flag, bool second);
int32_t TargetRing(DrawList& list, const CameraGraphics& camera, const Vector3& at, uint8_t alpha);
int32_t Area(DrawList& list, const CameraGraphics& camera, const Vector3& at, int32_t type, int32_t sizeCode);
int32_t HeadIcon(int32_t icon, DrawList& list, const CameraGraphics& camera, const Vector3& at, float height);
int32_t Arrow(float angle, DrawList& list, const CameraGraphics& camera, const Vector3& at);
int32_t Gauge(DrawList& list, const CameraGraphics& camera, float x0, float x1, float height);

}  // namespace OsdMarkers

// Arrows at the picture's edge toward points out of view: the frame is
// built once per camera by `Begin`; each edge takes a limited number.
class OsdIndicators {
public:
    enum Edge : int32_t { kLeft, kRight, kTop, kBottom, kEdges };

    // False (draw none) when the point looked at is nearer than 1.5 m in
    // front of the camera. Sets the per-edge limit to 8.
    static bool Begin(const CameraGraphics& camera, const Vector3& centre);
    static void ResetFour();
    static void ResetEight();
    // One arrow toward the target (metres) in its colour; false when the
    // target crosses no edge or its edge is full. `edge` gets the edge.
    static bool Draw(DrawList* list, const CameraGraphics& camera, const Vector3& target, uint8_t r, uint8_t g,
                     uint8_t b, bool alternateSize, int32_t* edge = nullptr, OverlaySprite* sprite = nullptr);
    static int32_t EdgeCount(int32_t edge);

private:
    struct Frame;
    static Frame& TheFrame();
};

// A numbered marker holder: each frame it draws the display's recorded
// markers of its kind (1 the controlled players, with arrows toward those
// out of view; 2 and 3 the set-piece targets taken and free; 4 the aim;
// 5 the landing point; 6 the power gauge, from the display's charging
// bars). The in-match overlay makes kinds 1 to 6 and the scene draws them
// all after its passes.
class OsdResourceHolder {
public:
    static constexpr int32_t kKinds = 6;
    // The power gauge's holder: the charging bars' height, not recorded marks.
    static constexpr int32_t kGaugeKind = 6;
    explicit OsdResourceHolder(int32_t kind);
    ~OsdResourceHolder();
    OsdResourceHolder(const OsdResourceHolder&) = delete;
    OsdResourceHolder& operator=(const OsdResourceHolder&) = delete;

    int32_t Kind() const { return m_kind; }
    // The sprites drawn.
    int32_t Draw(DrawList& list, const CameraGraphics& camera) const;
    // Every holder in kind order; the sprites drawn.
    static int32_t DrawAll(DrawList& list, const CameraGraphics& camera);
    static int32_t Count();

private:
    int32_t m_kind;
    OsdResourceHolder* m_next = nullptr;
};

// The penalty's two pictures, owned for the match ("penalty.pim",
// "penaltybox.pim"); nothing drawn of their own.
class OsdPenaltyTextures {
public:
    static constexpr const char* kSpotFile = "/Resources/General_Textures/penalty.pim";
    static constexpr const char* kBoxFile = "/Resources/General_Textures/penaltybox.pim";
    OsdPenaltyTextures();
    ~OsdPenaltyTextures();
    OsdPenaltyTextures(const OsdPenaltyTextures&) = delete;
    OsdPenaltyTextures& operator=(const OsdPenaltyTextures&) = delete;
    int32_t SpotTexture() const { return m_ids[0]; }
    int32_t BoxTexture() const { return m_ids[1]; }

private:
    int32_t m_ids[2] = {-1, -1};
    bool m_owned[2] = {false, false};
};
