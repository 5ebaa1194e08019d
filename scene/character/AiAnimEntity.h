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
//
// Its state: an entity follows its character (0), is driven by a cut-scene
// (1: also an entity no character was ever bound to, such as an official
// without an AI object), or stands frozen off the pitch (2: a player sent
// off when he was bound). The character holds the back link (binding sets
// both ends); when the AI destroys the character, Shutdown puts the entity
// on the deferred list until the match restarts or ends.
#include <cstdint>

#include "core/Vector3.h"
#include "scene/character/AiAnimEntityRecorder.h"
#include "scene/character/AnimEntity.h"

class CharacterModels;
struct GenericHeadInfo;
class GameCamera;
class PlayerEntity;
class XmlNode;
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
        // A player already sent off: his entity is bound frozen.
        virtual bool IsSentOff() const { return false; }
        // The AI is paused: what the character plays is not read.
        virtual bool IsAiPaused() const { return false; }

    protected:
        ~Subject() = default;
    };

    // Makes the skeleton on the hierarchy when one is given and the animation
    // layer's pools exist; without either the entity has no skeleton. The
    // description's "LOD" elements give its levels (none: a character's
    // four).
    explicit AiAnimEntity(SkeletonHierarchy* hierarchy, const XmlNode* description = nullptr);
    virtual ~AiAnimEntity();
    AiAnimEntity(const AiAnimEntity&) = delete;
    AiAnimEntity& operator=(const AiAnimEntity&) = delete;

    enum AiState : int32_t { kAiDriven = 0, kCutsceneDriven = 1, kOffPitch = 2 };

    // What the match's set-up reads of the AI's line-ups: groups 0 (home)
    // and 1 (away) of players, group 2 the officials. The AI gives it; the
    // scene makes, binds, keeps and deletes the entities through it.
    class Roster {
    public:
        static constexpr int32_t kOfficials = 2;
        static constexpr int32_t kOfficialCount = 3;
        // Members of a group (the officials' three even when the match has
        // none: their members are then absent).
        virtual int32_t GetCount(int32_t group) const = 0;
        // Whether the member has an AI object (a match without officials
        // has no official members).
        virtual bool HasMember(int32_t group, int32_t index) const = 0;
        // A player's id; an official's index.
        virtual int32_t GetIdentity(int32_t group, int32_t index) const = 0;
        virtual bool IsKeeper(int32_t group, int32_t index) const = 0;
        virtual PlayerEntity* GetEntity(int32_t group, int32_t index) const = 0;
        // Binds both ends: the member holds the entity, the entity follows
        // the member from where he stands.
        virtual void Bind(int32_t group, int32_t index, PlayerEntity* entity) = 0;

    protected:
        ~Roster() = default;
    };

    // The match's set-up, once its AI characters exist: a player entity for
    // each home player, then each away player, then the three officials'
    // (each bound to its member; an official without one stays cut-scene
    // driven, put away at x = 9e20). Members that have an entity keep it.
    // Returns the entities made.
    static int32_t MakeMatchEntities(Roster& roster);
    // The restart, once the AI has been shut down and started again: each
    // entity the old characters left on the deferred list goes back to the
    // new character of the same side and player id (the keeper's kit put on
    // or off as he now plays), an official's to the official of its index;
    // an entity nobody takes is deleted; the players left without one get
    // new ones. Returns the entities made.
    static int32_t Restart(Roster& roster);
    // The match's end: the entities the set-up made and those the AI left
    // on the deferred list are deleted, and the list emptied.
    static void DeleteMatchEntities();
    // Whether the match's set-up made the entity (it deletes it).
    bool IsMatchEntity() const { return m_matchEntity != 0; }

    // Binding: a character makes the entity follow him (frozen when he is
    // sent off already); none leaves the state as it is. A change of subject
    // drops the skeleton's cards (they were the old subject's).
    void SetSubject(const Subject* subject);
    const Subject* GetSubject() const { return m_pSubject; }
    int32_t GetAiState() const { return m_aiState; }
    void SetAiState(int32_t state) { m_aiState = state; }

    // The AI destroys the bound character: the entity lives on, unbound, on
    // the deferred list (it leaves the list when it is deleted).
    void Shutdown();
    bool IsOnDeferredList() const { return m_deferred != 0; }
    static int32_t GetDeferredCount();
    // The match's resources, before its characters are made: the three
    // chunk files of the characters' pictures ("genericheadtextures",
    // "playertextures", "sharedheadtextures", each when the disc holds it),
    // the officials' resources (their description, the collar style from
    // `random`, their kit pictures of the match's colour) and the players'
    // (PlayerEntity::LoadPlayerResources). Logged as one line; returns the
    // officials' kit pictures registered now.
    static int32_t LoadResources(uint32_t random);
    // Once every character exists: the generic heads' chunk and the
    // officials' description are let go.
    static void Initialise();
    // The match's end: the deferred list emptied, the other chunk files and
    // the players' resources freed.
    static void Destroy();
    static constexpr const char* kChunkFiles[3] = {"genericheadtextures", "playertextures", "sharedheadtextures"};
    // Whether a chunk file of the three is held now.
    static bool IsChunkLoaded(int32_t index);

    // Whether the character's current motion plays mirrored: false unbound
    // or while the AI is paused.
    bool IsPlayingMirroredAnim() const;
    // A head number with its own head on the disc: above 0 and
    // "resources/head/unique/files/<n>e.hsm2" exists.
    static bool HasUniqueHead(int32_t headNumber);
    static constexpr const char* kUniqueHeadDirectory = "resources/head/unique/files/";

    // The generic head's parts: the head skeletons hung on the neck at
    // levels 0 and 1 (part 6), the face curves on the first. A level that
    // has its head part, or whose skeleton or curves the disc lacks, gets
    // none. With a generic head the parts carry its head-shape and hair
    // meshes (level 0 the soft "HIGH4n" ones, level 1 the hard "MID" ones,
    // under "resources/head/generic/"); a mesh the disc lacks is left off
    // (the log names it), and without a head mesh the box head on the
    // body's skeleton stands in.
    void InitHeadModel(const GenericHeadInfo* info = nullptr);
    static constexpr const char* kGenericHeadDirectory = "resources/head/generic/";
    static constexpr const char* kHighHeadSkeleton = "animation/HIGH_HEAD_SKEL.hir";
    static constexpr const char* kMidHeadSkeleton = "animation/MID_HEAD_SKEL.hir";
    static constexpr const char* kFaceCurves = "characters/curves/FACE.fcv3";
    static constexpr int32_t kNeckJoint = 4;
    // The hands' parts: "HIGH_HAND_SKEL.hir" on each hand at level 0 with the
    // detailed hand's curves (parts 0 left, 3 right: 12 expressions),
    // "MID_HAND_SKEL.hir" at level 1 with the mid hand's (parts 1 and 4: 4
    // expressions); a level that has them, or whose skeleton or curves the
    // disc lacks, gets none. Each carries the fingers and thumb of its
    // level ("characters/HAND_HIGH.ssm", "characters/HAND_MID.hsm2") when
    // the disc has them.
    void InitHandModels();
    static constexpr const char* kHighHandMesh = "characters/HAND_HIGH.ssm";
    static constexpr const char* kMidHandMesh = "characters/HAND_MID.hsm2";
    static constexpr const char* kHighHandSkeleton = "animation/HIGH_HAND_SKEL.hir";
    static constexpr const char* kMidHandSkeleton = "animation/MID_HAND_SKEL.hir";
    static constexpr const char* kHighHandCurves = "characters/curves/HAND_HIGH.fcv3";
    static constexpr const char* kMidHandCurves = "characters/curves/HAND_MID.fcv3";
    static constexpr int32_t kLeftHandJoint = 10;
    static constexpr int32_t kRightHandJoint = 16;

    const Vector3& GetPosition() const { return m_position; }
    void SetPosition(const Vector3& position) { m_position = position; }
    void Hide() { m_position.x = kHiddenX; }
    // Put away at x = 9e20, or hidden by a cut-scene.
    bool IsHidden() const { return m_position.x >= kHiddenX || IsHiddenFlagSet(); }


    // The frame's update, only while AI-driven: takes the character's position, writes the world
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

    // Joint 1's height in the last evaluated pose (skeleton units; 0
    // without a pose).
    float GetRootJointHeight() const;
    // The pose recorder replays read.
    AiAnimEntityRecorder& GetRecorder() { return m_recorder; }
    // The heading of the world matrix: the angle of the skeleton's forward
    // (+z) about up, 0 along +z, pi/2 along +x.
    float GetHeading() const;
    // A replay's pose: the entity at the ground place (metres) turned to the
    // heading; the card tree, when one is given, is pushed as this frame's
    // override (the entity takes it); the skeleton is evaluated and every
    // joint from 1 on shifted up or down so joint 1 stands at the root
    // height (skeleton units); joint 6 takes the rotation when given.
    void PlayRecordedPose(const Vector3& position, float heading, IAL0_FrameCard* card, float rootHeight,
                          const float* rotation);
    // Playback is over: the replay's card override goes.
    void EndRecordedPose();
    // A cut-scene's pose: the entity at the ground place (metres) turned to
    // the heading, the skeleton playing the actor's card (the actor keeps
    // it; null holds the last pose) with its head and hands. The AI's own
    // update does not run while a cut-scene drives the entity.
    void PlayCutscenePose(const Vector3& position, float heading, IAL0_FrameCard* card);
    // The actor is done: its card leaves the skeleton.
    void EndCutscenePose(const IAL0_FrameCard* card);

    // The look the track asked for in the last update (flag 0: none).
    int32_t GetLookFlag() const { return m_lookFlag; }
    const Vector3& GetLookTarget() const { return m_lookTarget; }

    // The motion unit's event for a character's entity: logged.
    static void OnMotionUnitEvent(const MotionUnit::SMotionUnitEvent& event);
    static int32_t GetMotionUnitEventCount();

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
    // The skeleton's override and card dropped: it holds its last pose.
    void DropSkeletonCards();
    // Once a second the log checks every bound entity against its
    // character: how many stand at the character's place x 100 (scene
    // centimetres). Returns that count; `bound` gets the bound ones.
    static int32_t CountAtCharacters(int32_t& bound);
    static int32_t GetLiveCount();
    // Whether the entity is one of the live ones (not deleted).
    static bool IsLive(const AiAnimEntity* entity);
    // The live entities in order of creation.
    static AiAnimEntity* First();
    AiAnimEntity* Next() const { return m_pNext; }
    // Live entities that own a skeleton.
    static int32_t GetSkeletonCount();
    // Skeleton evaluations made by replays playing characters back from
    // their records (the match's per-frame figure leaves them out).
    static uint64_t GetPlaybackEvaluations();

    static constexpr int32_t kReachJoints[5] = {10, 16, 22, 26, 5};
    // The joint whose rotation a record may carry.
    static constexpr int32_t kRecordedJoint = 6;
    static constexpr float kMinReachSq = 0.13f;

    // The close-up detail a camera close-up asks of the entity it shows: 0
    // while shown, -1 (none) otherwise.
    int32_t GetCloseUpDetail() const { return m_closeUpDetail; }
    void SetCloseUpDetail(int32_t detail) { m_closeUpDetail = detail; }

protected:
    Vector3 GetScenePositionCm() const override;

private:
    void LeaveDeferredList();
    // Destroy's half for the resources LoadResources took.
    static void FreeResources();
    // An entity for every player without one, bound to him.
    static int32_t MakePlayerEntities(Roster& roster);
    // Pops the last override, sets the card, limits the tree and evaluates.
    void EvaluatePose(IAL0_FrameCard* card);

    AiAnimEntityRecorder m_recorder{this};
    const Subject* m_pSubject = nullptr;
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    // The buffer the last evaluation wrote (-1 none yet): the frame's end
    // flips the skeleton's own index, the pose stays where it was written.
    int32_t m_poseBuffer = -1;
    int32_t m_lookFlag = 0;
    int32_t m_aiState = kCutsceneDriven;
    uint8_t m_mirrored = 0;
    uint8_t m_deferred = 0;
    uint8_t m_matchEntity = 0;
    Vector3 m_lookTarget{0.0f, 0.0f, 0.0f, 1.0f};
    AiAnimEntity* m_pNext = nullptr;
    AiAnimEntity* m_pPrevious = nullptr;
    int32_t m_closeUpDetail = -1;
};
