#pragma once
// A game camera: an id and a name, the dynamics read from its definition
// (where it stands, how it is turned and its focal length, worked out each
// frame from the camera target), and the render-side camera it updates.
//
// The rest of the match reads the current camera's view in metres in the
// pitch's axes (y up): its position, its view direction (which turns the
// AI's camera-relative sticks), its field of view and five clip planes
// (which tell the scene who is on screen); the scene draws from them. A
// camera read from a definition works in centimetres and keeps this view in
// step after each Update and Snap. The built-in camera (no definition) is
// the broadcast view: high on the main stand at halfway looking at the
// centre spot, aimed with LookAt.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraDynamics.h"
#include "core/Vector3.h"

class CameraGraphics;
class XmlNode;

// The render context a camera draws for: its size and depth-buffer format.
struct CameraContext {
    uint32_t width = 640, height = 448;
    bool hasDepthBuffer = true;
    uint8_t depthFormat = 49;  // 24-bit depth
};

class GameCamera {
public:
    // The current game camera, or null when none exists.
    static GameCamera* GetCurrent();
    // Replaces the current camera (null: none); tests use it.
    static void SetCurrent(GameCamera* camera);

    // Where the broadcast camera stands, in metres in the pitch's axes (y up).
    static constexpr Vector3 kBroadcastPosition{0.0f, 18.0f, -58.0f, 1.0f};
    // The default graphics settings: focal length and view plane (cm).
    static constexpr float kFocalLength = 3.5f;
    static constexpr float kViewPlaneWidth = 1.257f * 2.54f;
    static constexpr float kViewPlaneHeight = 0.945f * 2.54f;
    // The near distance of the view in metres (1 scene centimetre).
    static constexpr float kNear = 0.01f;
    // A camera without a name attribute.
    static constexpr int32_t kDefaultId = 54;
    static constexpr int kMaxName = 31;

    // The built-in camera ("internal cam"): the broadcast view looking at the
    // centre spot, no dynamics, the default graphics settings.
    GameCamera();
    explicit GameCamera(const CameraContext& context);
    // The broadcast camera's position looking along a direction.
    explicit GameCamera(const Vector3& viewDirection);
    ~GameCamera();
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    // A camera from its definition (a Camera element), named `name`.
    static std::unique_ptr<GameCamera> Read(const CameraContext& context, const XmlNode& element, const char* name);

    // ---- the view the match reads (metres) ----
    const Vector3& GetPosition() const { return m_position; }
    const Vector3& GetLookPoint() const { return m_lookPoint; }
    // Places the camera and aims it; a look point on the position is refused
    // (the camera stays as it was).
    void LookAt(const Vector3& position, const Vector3& lookPoint);
    // The viewing direction in the pitch's axes (y up); not normalised.
    Vector3 GetViewDirection() const { return m_lookPoint - m_position; }
    void SetViewDirection(const Vector3& direction) { LookAt(m_position, m_position + direction); }
    // The vertical field of view (radians) and the width-to-height ratio.
    float GetFieldOfView() const { return m_fieldOfView; }
    float GetAspect() const { return m_aspect; }
    // Non-positive or non-finite values are refused (the view stays).
    void SetFieldOfView(float fieldOfView, float aspect);
    // How fast the built-in view's look point closes on the ball (per
    // second); the lag keeps the picture from jerking with every touch.
    static constexpr float kFollowRate = 4.0f;
    // One frame of the built-in view following the ball: the look point moves
    // towards it by the frame's share of the follow rate; the first frame
    // after construction or Reset aims straight at it. (The match's cameras
    // follow the camera target instead.)
    void Follow(const Vector3& ball, float seconds);
    // The built-in view again: the broadcast position looking at the centre
    // spot, the next Follow aiming straight at the ball.
    void Reset();
    // Whether any part of the world box [low, high] may be in view: false only
    // when all its eight corners lie outside one of the five clip planes (the
    // near plane and the four sides). Points on a plane are in view.
    bool IsBoxInView(const Vector3& low, const Vector3& high) const;
    bool IsPointInView(const Vector3& point) const { return IsBoxInView(point, point); }

    // ---- the camera's own work ----
    // Once a frame: the target's frame record, the dynamics, the graphics.
    void Update();
    // Re-aims at once (a camera becoming current): the dynamics' shot from
    // the present target. Without a target only the dynamics are reset.
    void Snap();
    void ResetDynamics();
    // The text shown for the camera in the replay panel.
    int32_t GetReplayNameText() const;

    int32_t GetId() const { return m_id; }
    int32_t GetReplayId() const { return m_replayId; }
    const char* GetName() const { return m_name; }
    bool IsOverhead() const { return m_overhead; }
    bool IsManualReplay() const { return m_manualReplay; }
    uint32_t GetComponentMask() const { return m_componentMask; }
    void AddComponentFlags(uint32_t flags) { m_componentMask |= flags & 7u; }
    CameraDynamics* GetDynamics() const { return m_dynamics.get(); }
    CameraGraphics& GetGraphics() { return *m_graphics; }
    const CameraGraphics& GetGraphics() const { return *m_graphics; }
    // What the graphics camera shows: its position (centimetres), pitch, yaw
    // and roll (degrees) and focal length.
    Vector3 GetShownPosition() const;
    Vector3 GetShownRotation() const;
    float GetShownFocalLength() const;
    float GetViewPlaneWidth() const;
    float GetViewPlaneHeight() const;
    // The names of the camera states whose rings list the camera.
    const std::vector<std::string>& GetInGameStates() const { return m_inGameStates; }

    // A mirrored camera shows its shots turned about the pitch's centre line
    // (x = 0): its position's x and its turn and roll negated, as a
    // cut-scene part played for the team on the other side has it.
    void SetMirrored(bool mirrored) { m_mirrored = mirrored; }
    bool IsMirrored() const { return m_mirrored; }

private:
    struct Plane {
        Vector3 normal;
        float offset;
        float Distance(const Vector3& p) const { return normal.Dot(p) + offset; }
    };
    // The five clip planes from the position, look point and field of view.
    void BuildPlanes();
    // The output into the graphics camera, then the view in metres.
    void Apply(const CameraOutput& out);
    void SyncView();

    // The view the match reads.
    Vector3 m_position = kBroadcastPosition;
    Vector3 m_lookPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fieldOfView;
    float m_aspect;
    Plane m_planes[5];
    bool m_following = false;
    // Read from a definition: the view follows the graphics camera.
    bool m_defined = false;

    // The camera's own state.
    std::unique_ptr<CameraGraphics> m_graphics;
    std::unique_ptr<CameraDynamics> m_dynamics;
    uint32_t m_componentMask = 0;
    int32_t m_id = kDefaultId;
    int32_t m_replayId = 0;
    bool m_manualReplay = false;
    bool m_overhead = false;
    bool m_mirrored = false;
    char m_name[kMaxName + 1] = "internal cam";
    std::vector<std::string> m_inGameStates;
};
