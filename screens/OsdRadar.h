#pragma once
// The radar: a small, half-transparent picture of the pitch at the foot of
// the screen with a dot for every player (red for the first team, blue for
// the second) and the ball. It shows only in open play with the camera on
// play, while no information panel is up and the radar setting is on;
// the orientation setting stands the pitch upright.
#include <cstdint>

class DrawList;

class OsdRadar {
public:
    static constexpr const char* kTextureFile = "/Resources/General_Textures/radar_pitch.pim";
    // The game state of open play, the only one the radar shows in.
    static constexpr int32_t kOpenPlayState = 12;
    // Sprite slots of the dots.
    static constexpr uint8_t kFirstTeamDot = 9, kSecondTeamDot = 10, kBallDot = 11;

    // Where the radar lies, in pixels from the screen's centre (y down):
    // its centre and its picture's size; the line scale is the display's
    // height over the 512 lines the layout was drawn for.
    struct Placement {
        bool upright = false;
        float lineScale = 1.0f;
        float centreX = 0.0f, centreY = 0.0f;
        float width = 0.0f, height = 0.0f;
    };
    static Placement Place(bool upright, uint32_t frameWidth, uint32_t displayWidth, uint32_t displayHeight);
    // Where a point of the pitch falls (centimetres; x along the length,
    // z across), with the pitch's extent along x and z: the dot's centre.
    static void PitchPoint(const Placement& place, float x, float z, float pitchX, float pitchZ, float* screenX,
                           float* screenY);
    // The radar shows in open play with the camera on play, the setting 1
    // and no information panel up.
    static bool Shows(int32_t gameState, bool playCamera, int32_t setting, int32_t panelsUp);
    // The same asked of the running match.
    static bool Shown();

    // Loads the pitch's picture (streamed) unless it is already known.
    OsdRadar();
    ~OsdRadar();
    OsdRadar(const OsdRadar&) = delete;
    OsdRadar& operator=(const OsdRadar&) = delete;

    // The pitch and the dots into the list when the radar shows; the dots
    // drawn (0 when hidden).
    int32_t Draw(DrawList& list);
    int32_t GetDraws() const { return m_draws; }
    int32_t TextureId() const { return m_texture; }

private:
    int32_t m_texture = -1;
    bool m_ownsTexture = false;
    int32_t m_draws = 0;
};
