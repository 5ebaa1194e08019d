/*
 * Draws a small map of the pitch with a dot for each character on it and one for the ball. Draw
 * first asks Shown, then has Place lay the map out, sends the blend and depth settings, the
 * picture and last the dots, so that they come out over it. Place and PitchPoint work in pixels
 * from the screen's centre; the hardware's origin is added only when a vertex or sprite is made.
 * The constructor looks the picture up or loads it, and the destructor gives back only what was
 * loaded here.
 */
#include "screens/OsdRadar.h"

#include <new>

#include "ai/framework/AiInterface.h"
#include "app/GameSettings.h"
#include "camera/CameraDirector.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FileSystem.h"
#include "gfx/OverlaySprite.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "scene/character/AiAnimEntity.h"
#include "scene/PlayerEntity.h"
#include "screens/OsdResources.h"

namespace {

// Put-away characters and a ball off the pitch stand this far out.
constexpr float kPutAway = 1.0e20f;
constexpr float kPictureAlpha = 64.0f;  // half the opaque 128

// GS vertex coordinates count sixteenths of a pixel, hence the 16: 10.5 pixels adds 168 to the
// origin. The cast drops what is left below a sixteenth.
GsValue Gs(float pixels) { return static_cast<GsValue>(int32_t(float(gs::kOrigin.x) + pixels * 16.0f)); }
GsValue GsY(float pixels) { return static_cast<GsValue>(int32_t(float(gs::kOrigin.y) + pixels * 16.0f)); }

}  // namespace

// Vertical measures follow lineScale while widths stay fixed. With 448 lines the scale is 0.875,
// so a lying map has its centre at -224 + 393.75 = 169.75 and is 86.625 high, still 128 wide.
OsdRadar::Placement OsdRadar::Place(bool upright, uint32_t frameWidth, uint32_t displayWidth, uint32_t displayHeight) {
    Placement p;
    p.upright = upright;
    p.lineScale = float(displayHeight) / 512.0f;
    p.centreX = float(frameWidth) * 0.5f - float(displayWidth) * 0.5f;
    p.centreY = -float(displayHeight) * 0.5f + (upright ? 430.0f : 450.0f) * p.lineScale;
    p.width = upright ? 99.0f : 128.0f;
    p.height = (upright ? 128.0f : 99.0f) * p.lineScale;
    return p;
}

// The pitch's centre is the origin, so x runs to half of pitchX either way: with 10500, x = 5250
// gives 61 pixels. Point and extent must share a unit. An extent of 0 puts the point on the middle
// line instead of dividing by zero.
void OsdRadar::PitchPoint(const Placement& place, float x, float z, float pitchX, float pitchZ, float* screenX,
                          float* screenY) {
    // The picture's inner 122 x 93 pixels are the pitch.
    const float alongX = pitchX > 0.0f ? x * 122.0f / pitchX : 0.0f;
    const float acrossZ = pitchZ > 0.0f ? z * 93.0f / pitchZ : 0.0f;
    // Upright, x runs up the screen, so it is subtracted because y points down, and z runs to the
    // right. The line scale goes with whichever axis is vertical.
    if (!place.upright) {
        *screenX = place.centreX + alongX;
        *screenY = place.centreY + acrossZ * place.lineScale;
    } else {
        *screenX = place.centreX + acrossZ;
        *screenY = place.centreY - alongX * place.lineScale;
    }
}

bool OsdRadar::Shows(int32_t gameState, bool playCamera, int32_t setting, int32_t panelsUp) {
    return gameState == kOpenPlayState && playCamera && setting == 1 && panelsUp == 0;
}

bool OsdRadar::Shown() {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    return ai != nullptr &&
           Shows(ai->GetStateId(), CameraDirector::IsPlayState(), KzGameSettings::m_Radar, OsdPanelsOnScreen());
}

OsdRadar::OsdRadar() {
    m_texture = TexManager::GetTexId(kTextureFile);
    // A match built without the disc's pictures (the harness) has no radar
    // picture; the dots still draw.
    if (m_texture < 0 && FileSystem::FileExists(kTextureFile)) {
        // Only a load made here sets m_ownsTexture; a picture found by GetTexId belongs to someone
        // else and must outlive this object's destructor.
        m_texture = TexManager::LoadTexture(kTextureFile, Texture::kPath3, Texture::kPath3, nullptr, 0);
        m_ownsTexture = m_texture >= 0;
    }
}

OsdRadar::~OsdRadar() {
    // The id is looked up again, since the manager may have dropped the texture in the meantime.
    if (m_ownsTexture && TexManager::GetTexture(m_texture) != nullptr) TexManager::RemoveTex(m_texture);
}

int32_t OsdRadar::Draw(DrawList& list) {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    // Shown is false without an Ai::Interface, so ai is not null below this line.
    if (!Shown()) return 0;
    const DisplaySettings& display = GetDisplaySettings();
    const Placement place = Place(KzGameSettings::m_RadarOrientation == 1, display.gsDrawWidth * 2u / 16u,
                                  display.displayWidth, display.displayHeight);
    list.OpenDirect();
    // One tag and two register writes of 16 bytes each; the count given to PutAdTag must match the
    // writes that follow.
    uint8_t* p = list.Reserve(3 * 16);
    gsword::PutAdTag(p, 2);
    gsword::PutAd(p + 16, platform::kGsRegTest_1, 0x30000);   // depth always
    gsword::PutAd(p + 32, platform::kGsRegAlpha_1, 0x44);     // (Cs - Cd) x As + Cd
    list.CloseDirect();
    if (Texture* texture = TexManager::GetTexture(m_texture)) {
        texture->Draw(list);
        const float l = place.centreX - place.width * 0.5f, r = place.centreX + place.width * 0.5f;
        const float t = place.centreY - place.height * 0.5f, b = place.centreY + place.height * 0.5f;
        const GsPoint tl(Gs(l), GsY(t)), tr(Gs(r), GsY(t)), bl(Gs(l), GsY(b)), br(Gs(r), GsY(b));
        const uint32_t colour = 128u | 128u << 8 | 128u << 16 | uint32_t(kPictureAlpha) << 24;
        list.OpenDirect();
        // Upright, the picture's top (the far touch line) turns to the left
        // and its left goal to the foot.
        if (!place.upright)
            new (list.Reserve(sizeof(TexturedQuad))) TexturedQuad(platform::kGsPrimAbe, colour, tl, tr, bl, br, 0xFFFFFF);
        else
            new (list.Reserve(sizeof(TexturedQuad))) TexturedQuad(platform::kGsPrimAbe, colour, bl, tl, br, tr, 0xFFFFFF);
        list.CloseDirect();
    }
    float pitchZ = 0.0f, pitchX = 0.0f;
    ai->GetPitchDimensions(pitchZ, pitchX);
    const CameraGraphics screen;
    const uint32_t dotColour = 230u | 230u << 8 | 230u << 16 | 128u << 24;
    int32_t dots = 0;
    // x and z come in centimetres. Only the vertical half size takes the line scale, as the map
    // does: at 448 lines a half of 2 becomes 1.75.
    auto dot = [&](uint8_t slot, float x, float z, float half) {
        float sx = 0.0f, sy = 0.0f;
        PitchPoint(place, x, z, pitchX, pitchZ, &sx, &sy);
        const OverlaySprite sprite(dotColour, slot, OverlaySprite::kScreen, 2048.0f + sx, 2048.0f + sy, 0.0f, half,
                                   half * place.lineScale);
        dots += DrawOverlaySprite(sprite, list, screen) ? 1 : 0;
    };
    for (int32_t team = 0; team < 2; ++team)
        for (int32_t i = 0;; ++i) {
            // The first null entity ends the team, so characters must fill the indices from 0
            // without a gap.
            const PlayerEntity* entity = ai->GetCharacterEntity(team, i);
            if (entity == nullptr) break;
            const Vector3& at = entity->GetPosition();
            // This test must come before the casts below, because a put-away coordinate would not
            // fit an int32_t.
            if (at.x >= kPutAway) continue;
            // Metres become whole centimetres, cut toward zero: 12.347 gives 1234.
            dot(team == 0 ? kFirstTeamDot : kSecondTeamDot, float(int32_t(at.x * 100.0f)),
                float(int32_t(at.z * 100.0f)), 26.0f / 16.0f);
        }
    const Vector3 ball = ai->GetBallPosition();
    if (ball.x < kPutAway) dot(kBallDot, ball.x * 100.0f, ball.z * 100.0f, 2.0f);
    // Counts the frames in which the radar was shown; a hidden one returns before this.
    ++m_draws;
    return dots;
}
