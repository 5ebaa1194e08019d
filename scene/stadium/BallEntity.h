#pragma once
// The match ball's scene entity. Each match frame it copies the AI ball's
// physical state (metres) into its pose in centimetres, records that pose
// for replays and, in a replay, rebuilds it between two recorded frames.
// Drawn, it is a textured sphere of the ball's radius, its panels turning
// with it, depth-tested against the scene drawn before it.
//
// Only the match frame updates it: the frame clears the live flag early,
// sets it just before the ball's Update, and any other Update finds it
// clear and does nothing.
#include <cstdint>

#include "ball/BallVec.h"
#include "camera/replay/ReplayRecordable.h"
#include "core/Vector3.h"
#include "scene/entity/ZelEntity.h"

class CameraGraphics;
class DrawList;
class Texture;

class BallEntity : public ZelEntity, public ReplayRecordable {
public:
    static inline BallEntity* m_instance = nullptr;
    static constexpr float kRadius = 0.108f;  // metres
    static constexpr float kCentimetresPerMetre = 100.0f;
    // The sphere: rings of latitude and slices of longitude.
    static constexpr int kStacks = 6, kSlices = 10;
    static constexpr uint32_t kRecordBytes = 288;
    // The AI's possession state of a held ball.
    static constexpr int32_t kHeldPossession = 2;
    // The default panels' picture, registered by the match.
    static constexpr const char* kPanelsTexture = "_match_ball.pim";

    // The AI ball as the entity copies it: metres and seconds.
    struct AiBallState {
        Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
        Vector3 velocity;
        Vector3 spin;
        BallQuat orientation;
        int32_t possessionState = 0;
    };
    // Fills the AI ball's state; false when there is no AI ball.
    using AiBallSource = bool (*)(AiBallState& state);
    static void SetAiBallSource(AiBallSource source) { ms_source = source; }

    // Becomes the instance and copies the AI ball once (when there is one).
    BallEntity();
    ~BallEntity() override;

    void UpdateFromAiBall(const AiBallState& ai);
    // While live: the AI ball's state, then the shadow's place.
    void Update() override;
    void UpdateCachedValues() override {}
    void SetLive(bool live) { m_live = live ? 1 : 0; }
    bool IsLive() const { return m_live != 0; }
    int32_t GetUpdateCount() const { return m_updates; }

    // Centimetres.
    const Vector3& GetPosition() const { return m_position; }
    Vector3 GetPositionMetres() const;
    const Vector3& GetVelocity() const { return m_velocity; }
    const Vector3& GetHeading() const { return m_heading; }
    float GetSpeed() const { return m_speed; }
    const Vector3& GetSpin() const { return m_spin; }
    const BallQuat& GetOrientation() const { return m_orientation; }
    bool IsHeld() const { return m_held != 0; }
    // The frame's length that playback integrates the spin over.
    void SetSecondsPerFrame(float seconds) { m_secondsPerFrame = seconds; }

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;

    // The environment picture and the replacement skin of a weather (2 rain,
    // 3 snow), time of day (1 night) and game language; no skin: null.
    static const char* EnvmapName(int32_t weather, int32_t timeOfDay);
    static const char* SkinName(int32_t weather, int32_t language);
    static constexpr const char* kEnvmapTexture = "ball_envmap.pim";
    static constexpr const char* kSkinTexture = "ball.pim";
    // Loads a picture of the disc under a texture name; false when it could
    // not.
    using PictureLoader = bool (*)(const char* path, const char* textureName);
    // Loads "DIR/ball/<picture>" as kEnvmapTexture and a chosen skin as
    // kSkinTexture. Returns whether a skin replaced the default one.
    static bool LoadEnvmapTexture(const char* directory, int32_t weather, int32_t timeOfDay, int32_t language,
                                  PictureLoader load);

    // The panels' texture (null: the sphere drawn white).
    void SetTexture(Texture* texture) { m_texture = texture; }
    // Appends the sphere's faces that look at the camera; nothing when a
    // point of it reaches behind the near plane or off the drawing area.
    // Returns whether it drew.
    bool Draw(const CameraGraphics& camera, DrawList& list) const;
    int32_t GetDrawCount() const { return m_draws; }
    // A hidden ball (while a cut-scene plays: its own prop stands for it)
    // draws nothing; it still follows the AI ball.
    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }

private:
    static inline AiBallSource ms_source = nullptr;

    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_heading;
    Vector3 m_spin;
    BallQuat m_orientation;
    Vector3 m_velocity;
    float m_speed = 0.0f;
    int32_t m_live = 0;
    int32_t m_held = 0;
    int32_t m_hidden = 0;
    float m_secondsPerFrame = 1.0f / 60.0f;
    Texture* m_texture = nullptr;
    int32_t m_updates = 0;
    mutable int32_t m_draws = 0;
};
