#pragma once
// The animated scene entity of an AI character (a player or an official): it
// owns the character's skeleton on the player hierarchy and, once a match
// frame, places it where the character stands and evaluates its joints. The
// world matrix is in skeleton units (1/10000 m), so a joint's world
// translation x 0.0001 is metres, as the AI and the ball read it. Without a
// card from the motion unit the skeleton holds the bind pose.
// The entity owns the skinned models it is dressed in (scene/
// CharacterModels.h; the match's wardrobe dresses it). Every live entity
// sits in one list that the match frame updates in order of creation.
// Its levels of detail are a character's four (scene/character/
// AnimEntity.h): the cull submits a seen entity to the LOD manager.
#include <cstdint>

#include "core/Vector3.h"
#include "scene/character/AnimEntity.h"

class CharacterModels;
class GameCamera;
class IAL0_AnimatedSkeleton;
class IAL0_FrameCard;
struct SkeletonHierarchy;

namespace MotionUnit {
class CMotionTrack;
struct SMotionUnitEvent;
}  // namespace MotionUnit

class AiAnimEntity : public AnimEntity {
public:
    static constexpr float kHiddenX = 9e20f;
    // Skeleton units per metre.
    static constexpr float kUnitsPerMetre = 10000.0f;

    // What the entity reads of the AI character it shows.
    class Subject {
    public:
        virtual Vector3 GetPosition() const = 0;
        // The facing; its ground direction turns the skeleton's forward (+z).
        virtual Vector3 GetOrientation() const = 0;
        // The motion track of the character's current plan; null without one.
        virtual MotionUnit::CMotionTrack* GetMotionTrack() const { return nullptr; }
        // Ground speed in metres a second (the cameras lead a running subject).
        virtual float GetSpeed() const { return 0.0f; }

    protected:
        ~Subject() = default;
    };

    // Makes the skeleton on the hierarchy when one is given and the animation
    // layer's pools exist; without either the entity has no skeleton.
    explicit AiAnimEntity(SkeletonHierarchy* hierarchy);
    virtual ~AiAnimEntity();
    AiAnimEntity(const AiAnimEntity&) = delete;
    AiAnimEntity& operator=(const AiAnimEntity&) = delete;

    void SetSubject(const Subject* subject) { m_pSubject = subject; }
    const Subject* GetSubject() const { return m_pSubject; }

    const Vector3& GetPosition() const { return m_position; }
    void SetPosition(const Vector3& position) { m_position = position; }
    void Hide() { m_position.x = kHiddenX; }
    // Put away at x = 9e20, or hidden by a cut-scene.
    bool IsHidden() const { return m_position.x >= kHiddenX || IsHiddenFlagSet(); }

    IAL0_AnimatedSkeleton* GetSkeleton() const { return m_pSkeleton; }

    // The models the character is drawn in (null: not dressed); the entity
    // takes them and deletes the last ones. Dressed, its models are ready
    // for the LOD manager.
    void Dress(CharacterModels* models);
    CharacterModels* GetModels() const { return m_pModels; }

    // The frame's update: takes the character's position, writes the world
    // matrix from it and the facing, takes the card tree of the track's
    // running selection and its body scale, evaluates the skeleton with
    // stage 2, lets the track bring a contact to its height and copies the
    // look target. A hidden entity, or one without a character, stands still.
    virtual void Update();

    // The culling volume of a character's body about his position (metres):
    // a standing player with his arms out, or one lying down, fits in it.
    static constexpr Vector3 kBodyLow{-1.0f, 0.0f, -1.0f, 0.0f};
    static constexpr Vector3 kBodyHigh{1.0f, 2.0f, 1.0f, 0.0f};
    // The scene's cull against the camera: on screen when the body's volume
    // may be in the camera's view; a hidden entity never is. An entity on
    // screen is submitted to the LOD manager (in centimetres, no zoom).
    void CullTest(const GameCamera& camera);
    // The last cull's answer, after the low-camera rule. An entity never
    // culled (no scene pass has run) counts as on screen.
    bool IsOnScreen() const { return IsVisible(); }

    // The look the track asked for in the last update (flag 0: none).
    int32_t GetLookFlag() const { return m_lookFlag; }
    const Vector3& GetLookTarget() const { return m_lookTarget; }

    // The motion unit's event for a character's entity: logged.
    static void OnMotionUnitEvent(const MotionUnit::SMotionUnitEvent& event);
    static int32_t GetMotionUnitEventCount();

    // Whether the last evaluated pose plays its animation mirrored.
    bool IsPlayingMirroredAnim() const { return m_mirrored != 0; }
    // Whether the skeleton holds a pose (it was evaluated at least once).
    bool HasPose() const { return m_poseBuffer >= 0; }
    // A joint's world position in metres from the last evaluated pose (the
    // body as it stands: a mirrored motion's left foot is joint 22 still).
    // False without a pose or for a joint the skeleton does not have.
    bool GetJointPosition(int32_t joint, Vector3& out) const;
    // The squared ground distance from the root to the farthest of the hands
    // (10, 16), the feet (22, 26) and the head (5) in the last pose, at least
    // 0.13; -1 without a pose.
    float GetReachRadiusSq() const;

    // Every live entity's update, in order of creation (the scene's frame).
    static void UpdateAll();
    // Every live entity's cull against the camera and the submission of
    // those on screen; the LOD manager's frame follows.
    static void CullAll(const GameCamera& camera);
    // The match restart: every entity's card is dropped (the skeleton holds
    // the bind pose until the motion unit hands it a new one).
    static void Restart();
    static int32_t GetLiveCount();
    // The live entities in order of creation.
    static AiAnimEntity* First();
    AiAnimEntity* Next() const { return m_pNext; }
    // Live entities that own a skeleton.
    static int32_t GetSkeletonCount();

    static constexpr int32_t kReachJoints[5] = {10, 16, 22, 26, 5};
    static constexpr float kMinReachSq = 0.13f;

protected:
    Vector3 GetScenePositionCm() const override;

private:
    void ReleaseSkeleton();
    // Pops the last override, sets the card, limits the tree and evaluates.
    void EvaluatePose(IAL0_FrameCard* card);

    IAL0_AnimatedSkeleton* m_pSkeleton = nullptr;
    CharacterModels* m_pModels = nullptr;
    const Subject* m_pSubject = nullptr;
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    // The buffer the last evaluation wrote (-1 none yet): the frame's end
    // flips the skeleton's own index, the pose stays where it was written.
    int32_t m_poseBuffer = -1;
    int32_t m_lookFlag = 0;
    uint8_t m_mirrored = 0;
    Vector3 m_lookTarget{0.0f, 0.0f, 0.0f, 1.0f};
    AiAnimEntity* m_pNext = nullptr;
    AiAnimEntity* m_pPrevious = nullptr;
};
