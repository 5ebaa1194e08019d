#pragma once
// The level-of-detail side of a skinned, skeleton-animated character: its
// levels (each with the descriptor that says which type of level it is and
// at what distances it may be shown), the minimum level, the distance
// measure written when it is submitted, the visible flag of its last cull
// (also whether its level counts against the type's budget), the hidden
// flag the cut-scenes set, and whether its models are ready to draw.
// AiAnimEntity derives from it; the level the LOD manager chose this frame
// is kept for the drawing.
//
// Its skeleton half: the main skeleton (from the hierarchy cache, its scale
// mapping scene centimetres to skeleton units), and each level's skeleton
// parts: small skeletons (a head, a hand) hung on a joint of the main one,
// some of whose joints copy main joints, optionally posed by face or hand
// curves. The parts are evaluated after the main skeleton in the entity's
// update, while its joints of this frame are the current ones.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Matrix44.h"
#include "core/Vector3.h"

class AnimCurveFrameCard;
class AnimCurvePlayer;
class CharacterModels;
class CutsceneActor;
class IAL0_AnimatedSkeleton;
class LightSet;
class Shader;
class XmlNode;
struct SkeletonAttachment;
struct SkeletonHierarchy;

// One row of the descriptor table: the LOD type (the manager's budget
// index) and the distance range, in squared scene centimetres times the
// camera's zoom squared, both ends inclusive.
struct LodDescriptor {
    int32_t type;
    float greatest;
    float least;
};

class AnimEntity;

// A small skeleton hung on a joint of the entity's main skeleton.
struct SkeletonPart {
    // The part's root in scene centimetres, and that with its axes scaled
    // down to centimetres too (what a model on the part is drawn with).
    Matrix44 partMatrix;
    Matrix44 partRootMatrix;
    IAL0_AnimatedSkeleton* skeleton = nullptr;
    SkeletonAttachment* attachment = nullptr;
    AnimEntity* owner = nullptr;
    // Face or hand curves and the card that hands them to the skeleton; null
    // without curves.
    AnimCurvePlayer* curves = nullptr;
    AnimCurveFrameCard* curveCard = nullptr;
    int32_t id = 0;
    uint8_t enabled = 1;
    // Evaluated by this frame's update: a model on a part not posed this
    // frame (a hand of a level not drawn last frame) would show a stale
    // pose, so it is not drawn.
    uint8_t posed = 0;
    // The meshes drawn on the part (disc paths: ".ssm" soft, else hard).
    std::vector<std::string> meshes;
};

struct AnimLodLevel {
    AnimEntity* owner = nullptr;
    const LodDescriptor* descriptor = nullptr;
    // The level's parts, in the order added; the entity owns them.
    std::vector<SkeletonPart*> parts;
};

class AnimEntity {
public:
    // By the LOD element's ID; any other ID takes the last row.
    static constexpr LodDescriptor kLodDescriptors[4] = {
        {0, 490000.0f, 0.0f},     // 700 cm
        {1, 6250000.0f, 0.0f},    // 2500 cm
        {2, 56250000.0f, 0.0f},   // 7500 cm
        {3, 1.0e10f, 0.0f},
    };
    static const LodDescriptor& DescriptorForId(int32_t id);
    // A character's four levels, most detailed first.
    static constexpr int32_t kCharacterLodIds[4] = {0, 1, 2, 3};
    // Below this camera height (cm) a camera nearer than kLowCameraReach on
    // the ground sees through the body: the body is not drawn.
    static constexpr float kLowCameraHeight = 200.0f;
    static constexpr float kLowCameraReach = 80.0f;

    // The skeleton a description without "SKELETON" takes.
    static constexpr const char* kDefaultSkeleton = "PLAYER01_SKEL.hir";
    // Part ids: the hands and the head (cut-scenes' hands use 0 to 5).
    enum PartId : int32_t { kLeftHandPart = 2, kRightHandPart = 5, kHeadPart = 6 };

    // One level per ID, in order.
    explicit AnimEntity(const std::vector<int32_t>& lodIds);
    // One level per "LOD" element of the description, by its "ID"; null
    // gives a character's four levels. With a hierarchy (and the animation
    // layer's pools) the entity owns a main skeleton on it and takes its
    // scale; without, it has none.
    explicit AnimEntity(const XmlNode* description, SkeletonHierarchy* hierarchy = nullptr);
    // Leaves the LOD manager's users when it goes between its submission
    // and the frame's levels; deletes its parts, then its skeleton.
    virtual ~AnimEntity();

    // The description's skeleton file name ("SKELETON", else the default),
    // and its hierarchy from the cache (a bare name is looked for under
    // "animation/").
    static const char* SkeletonNameOf(const XmlNode* description);
    static SkeletonHierarchy* HierarchyOf(const XmlNode* description);

    IAL0_AnimatedSkeleton* GetSkeleton() const { return m_pSkeleton; }
    // Skeleton units per scene centimetre (0 until a hierarchy gave it) and
    // its inverse.
    float GetScale() const { return m_scale; }
    float GetInverseScale() const { return m_inverseScale; }
    // The main skeleton's world matrix with its axes and translation in
    // scene centimetres, written by the update.
    const Matrix44& GetRootMatrix() const { return m_rootMatrix; }

    // A part on the hierarchy (from the cache by path, or given) hung on
    // main joint `mainJoint`: child joints 1 to 3 (a head, id 6) or 1 to 2
    // copy main joints mainJoint to mainJoint + 2. Null without a main
    // skeleton, a hierarchy or a level of that index.
    SkeletonPart* AddSkeletonPart(int32_t level, const char* hierarchyPath, int32_t mainJoint, int32_t partId);
    SkeletonPart* AddSkeletonPart(int32_t level, SkeletonHierarchy* hierarchy, int32_t mainJoint, int32_t partId);
    // The first part of the level with the id, or null.
    SkeletonPart* FindSkeletonPart(int32_t level, int32_t partId) const;
    // The curves of the first part with the id at any level (a cut-scene
    // script's hand or face: the mid hands hang at level 1 only); null
    // without one.
    AnimCurvePlayer* FindPartCurves(int32_t partId) const;
    // Deletes the first part of the level with the id; nothing when absent.
    void RemoveSkeletonPart(int32_t level, int32_t partId);
    // The curve channels a part's id takes: 12 for the high hands (0, 3),
    // 4 for the mid hands (1, 4), 17 for a head (6), none otherwise.
    static int32_t CurveChannelsForPart(int32_t partId);
    // Face or hand curves from the whole-file cache (loaded when not cached)
    // played on the part's skeleton; false, with nothing attached, for a
    // part id that takes none. A bad curve file stops naming it.
    bool AddAnimCurvesToPart(SkeletonPart* part, const char* path);
    // A mesh drawn on the part (a disc path: ".ssm" soft, else hard); the
    // models are dressed again. Nothing for a null part or a mesh it has.
    void AddMeshToPart(SkeletonPart* part, const std::string& path);
    // Takes the mesh off the part; false when it had none of that path.
    bool RemoveMeshFromPart(SkeletonPart* part, const std::string& path);
    // Counts the changes of the parts' meshes: the models are dressed again
    // when it moves.
    int32_t GetPartMeshChanges() const { return m_partMeshChanges; }
    // Before a character is built again: the levels' models are forgotten
    // and parts 0 to 6 removed, from the last level to the first.
    void ReleaseLevels();

    // The cut-scene actor driving the entity; none also drops the main
    // skeleton's card.
    void SetActor(CutsceneActor* actor);
    CutsceneActor* GetActor() const { return m_pActor; }
    // The light set the entity's models are lit by.
    void SetLightSet(const LightSet* lights) { m_pLightSet = lights; }
    const LightSet* GetLightSet() const { return m_pLightSet; }

    // The characters' three shaders ("PlayerShader", "PlayerSemiTrans",
    // "PlayerShadow"), looked up once a match; null when not loaded.
    static void ResolveShaders();
    static Shader* GetPlayerShader() { return ms_pPlayerShader; }
    static Shader* GetPlayerSemiTransShader() { return ms_pPlayerSemiTrans; }
    static Shader* GetPlayerShadowShader() { return ms_pPlayerShadow; }
    AnimEntity(const AnimEntity&) = delete;
    AnimEntity& operator=(const AnimEntity&) = delete;

    int32_t GetLodCount() const { return int32_t(m_levels.size()); }
    const AnimLodLevel& GetLodLevel(int32_t level) const { return m_levels[size_t(level)]; }
    // A level's descriptor by its LOD id (DescriptorForId); a level out of
    // range is left.
    void SetLevelDescriptor(int32_t level, int32_t id) {
        if (level >= 0 && level < GetLodCount()) m_levels[size_t(level)].descriptor = &DescriptorForId(id);
    }
    // -1: the manager chooses by distance; n >= 0: it starts at level n and
    // ignores distances.
    int32_t GetMinimumLodLevel() const { return m_minimumLodLevel; }
    void SetMinimumLodLevel(int32_t level) { m_minimumLodLevel = level; }
    float GetLodDistance() const { return m_lodDistance; }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }

    // Cut-scenes hide an entity: it is neither updated nor drawn.
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
    bool IsHiddenFlagSet() const { return m_hidden != 0; }

    // The models are ready: the entity may be submitted. A mesh added (or a
    // new dressing) clears it until InitialiseModels runs again.
    void InitialiseModels() { m_modelsInitialised = 1; }
    void MeshAdded() { m_modelsInitialised = 0; }
    bool AreModelsInitialised() const { return m_modelsInitialised != 0; }
    // The models the entity is drawn in (null: not dressed); the entity
    // takes them and deletes the last ones, before its skeleton (they read
    // its joints). Dressed, its models are ready; undressed, they are not.
    void Dress(CharacterModels* models);
    CharacterModels* GetModels() const { return m_pModels; }

    // Only with its models ready: the distance measure from the camera
    // (scene centimetres, zoom factor), the low-camera rule (the body is
    // not drawn), then the entity registers with the LOD manager. The level
    // of the last frame is forgotten first.
    void SubmitRenderInstances(const Vector3& cameraCm, float zoom);
    // The manager's choice for this frame: the level's enabled parts place
    // their matrices.
    virtual void DrawLevel(int32_t level);
    // The level given this frame; -1 when none (not submitted, or no level
    // had room).
    int32_t GetDrawnLevel() const { return m_drawnLevel; }
    void ForgetLevel() { m_drawnLevel = -1; }

    // The manager's order: the greater minimum level first, then the smaller
    // distance.
    static bool CompareForLod(const AnimEntity* a, const AnimEntity* b);

protected:
    // Where the entity stands, in scene centimetres.
    virtual Vector3 GetScenePositionCm() const = 0;
    // After the main skeleton's evaluation: the root matrix, then every
    // enabled part of every level: its curves played, its skeleton
    // evaluated on the main one's joints of this frame.
    void UpdateSkeletonParts();
    // Deletes the main skeleton (not when the layer's pools, which held it,
    // are gone already).
    void ReleaseSkeleton();
    // The main skeleton stands upright at the place (skeleton units), its
    // forward (+z) turned to the heading (0 along +z, pi/2 along +x).
    void PlaceSkeleton(const Vector3& units, float heading);
    // Whether the layer still holds this skeleton (its pools not gone).
    static bool IsSkeletonLive(const IAL0_AnimatedSkeleton* skeleton);

private:
    void DeletePart(SkeletonPart* part);
    void DrawSkeletonPart(SkeletonPart& part);

    static inline Shader* ms_pPlayerShader = nullptr;
    static inline Shader* ms_pPlayerSemiTrans = nullptr;
    static inline Shader* ms_pPlayerShadow = nullptr;

    IAL0_AnimatedSkeleton* m_pSkeleton = nullptr;
    CharacterModels* m_pModels = nullptr;
    CutsceneActor* m_pActor = nullptr;
    const LightSet* m_pLightSet = nullptr;
    Matrix44 m_rootMatrix;
    float m_scale = 0.0f;
    float m_inverseScale = 0.0f;
    std::vector<AnimLodLevel> m_levels;
    int32_t m_minimumLodLevel = -1;
    float m_lodDistance = 0.0f;
    int32_t m_visible = 1;
    int32_t m_drawnLevel = -1;
    uint8_t m_hidden = 0;
    uint8_t m_modelsInitialised = 0;
    int32_t m_partMeshChanges = 0;
};
